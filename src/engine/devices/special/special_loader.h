// One special-function device in one load: the evaluation of its type, which sets the states of its two outputs, and
// the output stage that stamps them. The logic types and the output stage lie in special_load.cpp, the analog types
// and converters in special_analog.cpp, the controllers of switching regulators in special_controllers.cpp.
#pragma once

#include "engine/devices/special/special_function.h"

namespace orvane::ORVANE_PRECISION {

class SpecialFunctionLoader {
 public:
  SpecialFunctionLoader(SpecialFunctionInstance& a, SimCircuit& circuit, WorkerThreadRecord& worker)
      : a_(a), c_(circuit), w_(worker), st_(circuit.states[a.state]), type_(a.Type()) {}

  void Run();

 private:
  static int LogicOf(Real value) { return value > 0.5 ? 1 : 0; }

  // Modes.
  bool InOperatingPoint() const { return c_.InMode(kModeDcOp | kModeTransientOp | kModeInitJunction); }
  bool StartingUp() const { return c_.InMode(kModeInitTransient | kModeInitJunction | kModeInitFix); }
  bool FirstIterationOfPoint() const {
    return c_.InMode(kModeTransient) && c_.InMode(kModeInitPredictor | kModeInitTransient);
  }
  bool Floating() const { return c_.InMode(kModeInitFloat); }
  Real Now() const { return c_.InMode(kModeTransient) ? c_.time : 0; }
  Real Td() const { return a_.td.value_or(0); }
  Real High() const { return a_.vhigh.value_or(1); }
  Real Low() const { return a_.vlow.value_or(0); }

  // Inputs.
  Real V(int terminal) const { return a_.V(c_, terminal); }
  bool IsHigh(int terminal) const { return !a_.Tied(terminal) && V(terminal) >= a_.ref.value_or(0); }
  // Without the exception for a terminal tied to terminal 8.
  bool AtOrAbove(int terminal) const { return V(terminal) >= a_.ref.value_or(0); }
  bool DacEnabled() const { return a_.Tied(4) || IsHigh(4); }

  void InjectInto(int terminal, Real current) {
    if (!a_.Tied(terminal)) w_.AddCurrent(a_.T(8), a_.T(terminal), a_.m * current);
  }

  // Edges and latches.
  void ResetToIc();
  void HoldAtIc();
  void ResolvePendingEdge();
  // The delayed logic value.
  int DelayEdge(int logic);
  // A logic change is accepted only while what caused it lasts through the iterations of the time point.
  int Latch(int logic, unsigned reason);
  void SetLogicOutputs(int logic);

  void Evaluate();

  // Logic types.
  int All() const;
  int Any() const;
  int Count() const;
  void Gate(int logic);
  void Schmitt();
  void SrFlop();
  void DFlop();
  void Switchyard();

  // Analog types and converters.
  void Amp();
  void OtaInputs(Real& x1, Real& x2);
  void Ota();
  void Varistor();
  void SampleHold();
  void Modulator();
  void PhaseDetector();
  void Counter();
  void Dac5();
  // The serial DACs take their clock edges at accepted points (SerialDacAccept); here they only drive.
  void SpiDac();
  void SmbusDac();

  // Controllers.
  // Sets the slot to 1 above vt + vh and to 0 below vt − vh; the flag swaps them.
  void Hysteresis(Real& slot, int terminal, Real vt, Real vh, bool inverted);
  Real OffTime() const;
  void Timer();
  void Oscillator();
  void Cycle();

  // The output stage of one output with state s, which runs from 0 low to 1 high.
  void StampOutput(int terminal, Real s, bool sided, Real high, Real low, Real& total, Real& clampSlot);

  SpecialFunctionInstance& a_;
  SimCircuit& c_;
  WorkerThreadRecord& w_;
  SpecialFunctionState& st_;
  const unsigned type_;
  int previous_ = 0;
  Real varistorLevel_ = 0;
};

}  // namespace orvane::ORVANE_PRECISION
