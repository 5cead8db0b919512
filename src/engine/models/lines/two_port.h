// What the lossless and the lossy line share: two ports with a current each, their equations, probes and initial
// values.
#pragma once

#include <array>
#include <optional>

#include "engine/core/device.h"

namespace orvane::ORVANE_PRECISION {

// A voltage and the current that enters at the port's positive terminal; or the factors of the two.
template <class T>
struct PortPair {
  T voltage = 0;
  T current = 0;
};
using PortState = PortPair<Real>;
using LineState = std::array<PortState, 2>;

// The factors of the equation of one port. A line is symmetric, so both ports usually have the same.
template <class T>
struct PortEquation {
  PortPair<T> own;
  PortPair<T> other;
};

constexpr int OtherPort(int port) { return 1 - port; }

inline bool StartsTimePoint(const SimCircuit& circuit) {
  return circuit.InMode(kModeInitTransient | kModeInitPredictor);
}

struct TwoPortLine : DeviceInstance {
  // How one port's unknowns enter one port's equation.
  struct Coupling {
    ElementStamp positive;
    ElementStamp negative;
    ElementStamp current;
  };

  void Setup(SimCircuit& circuit);
  // Enters the port currents at the terminals.
  void LoadTerminals(WorkerThreadRecord& worker) const;
  void LoadEquation(WorkerThreadRecord& worker, int port, const PortEquation<Real>& equation) const;
  void LoadSources(WorkerThreadRecord& worker) const;
  // The terminals and both equations.
  void AcLoad(const std::array<PortEquation<Complex>, 2>& equations) const;

  LineState State(const SimCircuit& circuit) const;
  // With "uic" the values of the card, else the operating point.
  LineState StartingState(const SimCircuit& circuit) const;

  std::array<Equation, 2> branches{};
  std::array<Real, 2> sources{};                     // The right-hand sides of this time point.
  std::array<std::array<Coupling, 2>, 2> couplings;  // By equation, then by port.
  std::array<ElementStamp, 4> terminals;
  Real v1 = 0;
  Real i1 = 0;
  Real v2 = 0;
  Real i2 = 0;
};

ParamTable<TwoPortLine> TwoPortInitialConditions();
std::vector<PowerProbe> TwoPortProbes();
inline constexpr TerminalCurrentTerm kTwoPortCurrents[] = {{0, 0, 1}, {1, 0, -1}, {2, 1, 1}, {3, 1, -1}};

// Keeps the maximum step within half of a delay that matters on the scale of the run.
void LimitStepByDelay(const SimCircuit& circuit, Real delay, TransientLimits& limits);
// Whether a delay is too short against the run to bound the step.
bool DelayIsNegligible(const SimCircuit& circuit, Real delay);

// Sends a corner of the quantities at a line's ends on to where it arrives, one delay later, as a breakpoint, so that
// the steps meet it there and nothing that is stored smooths the wave over it. Corners are looked for at breakpoints,
// which is where the sources and the arrivals of other corners have them, and judged once the step after is known.
class CornerRelay {
 public:
  // At every accepted time, with the port voltages and currents.
  void Accept(SimCircuit& circuit, Real delay, const LineState& state);

 private:
  struct Sample {
    Real time = 0;
    LineState state{};
  };

  bool Bends(const SimCircuit& circuit, const LineState& after) const;

  Sample previous_;
  // A breakpoint at which the quantities may have a corner, and the sample before it.
  std::optional<Sample> corner_;
  Sample beforeCorner_;
};

// Whether a wave that had `earlierSlope` and now has `slope` has a corner.
inline bool WaveBends(Real slope, Real earlierSlope, Real relativeTolerance, Real absoluteTolerance) {
  return std::abs(slope - earlierSlope) >= relativeTolerance * MaxMagnitude(slope, earlierSlope) + absoluteTolerance;
}

// The weights of samples at three distinct times in the parabola's value at `t`.
std::array<Real, 3> ParabolaWeights(Real t, Real t1, Real t2, Real t3);

}  // namespace orvane::ORVANE_PRECISION
