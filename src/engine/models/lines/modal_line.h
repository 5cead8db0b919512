// What TXL and CPL lines share. Each mode of such a line carries a wave, and in a transient its current at one end is
//
//     I = admittance * V − propagation * (admittance * V′ + I′),
//
// where * convolves, and V′ and I′ are those of the other end one delay ago. At DC a mode is a resistance.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "engine/models/lines/recursive_convolution.h"
#include "engine/models/lines/two_port.h"

namespace orvane::ORVANE_PRECISION {

template <class T>
using AtBothEnds = std::array<T, 2>;  // The near one first.

class LineMode {
 public:
  // The rows of `currents` are the mode's equations.
  LineMode(SimCircuit& circuit, const LineWave& wave, AtBothEnds<Equation> voltages, AtBothEnds<Equation> currents);

  Real Delay() const { return delay_; }
  void LoadTransient(const SimCircuit& circuit, WorkerThreadRecord& worker);
  void Accept(SimCircuit& circuit);

 private:
  struct Sample {
    Real time;
    LineState state;
  };

  void LookBack(Real now);
  void BeginStep(Real now);

  Real delay_;
  AtBothEnds<Equation> voltages_;
  AtBothEnds<Equation> currents_;
  RecursiveConvolution admittance_;
  // Of the other end's voltage and current.
  RecursiveConvolution transfers_;
  AtBothEnds<ElementStamp> ownVoltage_;
  AtBothEnds<ElementStamp> otherVoltage_;
  AtBothEnds<ElementStamp> otherCurrent_;

  std::deque<Sample> history_;
  std::vector<RecursiveConvolution::Stretch> stretches_;
  // The state one delay ago. When that lies within the present step, it is this plus a share of the one being solved
  // for.
  LineState delayed_;
  Real presentShare_ = 0;
  AtBothEnds<Real> sources_{};
  CornerRelay corners_;
};

class ModalLine : public DeviceInstance {
 public:
  // Set-up.
  void AddFactor(SimCircuit& circuit, Equation row, Equation column, Real atDc, Real inTransient);
  // The branches are the currents into the line at the nodes.
  void AddConductor(SimCircuit& circuit, AtBothEnds<Equation> nodes, AtBothEnds<Equation> branches);
  // At DC the mode is the resistance and leakage of the whole line, spread along it.
  void AddMode(SimCircuit& circuit, const LineWave& wave, Real resistance, Real leakage, AtBothEnds<Equation> voltages,
               AtBothEnds<Equation> currents);

  // In whole picoseconds, and at least one.
  Real ShortestDelay() const;
  void Load(const SimCircuit& circuit, WorkerThreadRecord& worker);
  void Accept(SimCircuit& circuit);
  // There is no small-signal model: this ends the run unless the frequency is 0.
  void AcLoad(const SimCircuit& circuit) const;

 private:
  struct Factor {
    ElementStamp element;
    Real atDc;
    Real inTransient;
  };

  std::vector<Factor> factors_;
  std::vector<LineMode> modes_;
};

// The operations of a kind whose instances are modal lines.

template <class Models>
void LoadModalLines(Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, ModalLine& line) { line.Load(circuit, worker); });
}

template <class Models>
void AcceptModalLines(Models& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, ModalLine& line) { line.Accept(circuit); });
}

template <class Models>
void AcLoadModalLines(Models& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, const ModalLine& line) { line.AcLoad(circuit); });
}

template <class Models>
void LimitModalLines(Models& models, SimCircuit& circuit, TransientLimits& limits, const char* kindName) {
  Real shortest = kInfinity;
  ForEachInstance(models,
                  [&](const DeviceModel&, const ModalLine& line) { shortest = Min(shortest, line.ShortestDelay()); });
  if (shortest >= limits.maxStep) return;
  circuit.log.Printf("Reducing max time step to %g for the %s line(s).\n", shortest, kindName);
  limits.maxStep = shortest;
}

}  // namespace orvane::ORVANE_PRECISION
