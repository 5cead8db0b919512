/*
 * Turns switch parameters into conductances and thresholds, and evaluates them during loads.
 * SetUpSwitchModel must run first: the sign of the halfWidth it derives selects either the smooth
 * curve of SmoothConductance and LogSlope or the hysteresis that DecideState applies.
 */
#include "engine/devices/switches/switch_model.h"

namespace orvane::ORVANE_PRECISION {
namespace {

bool SetOff(SwitchInstance& instance, ParamValue& value, RunLog&) {
  // Writes the same field as "on", so off=0 starts the switch on.
  instance.startsOn = value.integer == 0;
  return true;
}

}  // namespace

Real SwitchModel::SmoothConductance(Real overdrive) const {
  const Real x = overdrive / -halfWidth;
  // Past the ends the cubic would turn back: at x=2 its exponent is 0 again. Inside, x=0 gives the
  // geometric mean, 1e-3 S between 1e-6 and 1 S. Callers need a negative halfWidth, as zero would
  // divide by zero.
  if (std::abs(x) >= 1) return Conductance(x > 0);
  return offConductance * std::pow(onConductance / offConductance, (2 + 3 * x - x * x * x) / 4);
}

Real SwitchModel::LogSlope(Real overdrive) const {
  const Real x = overdrive / -halfWidth;
  // The derivative of ln g by the control; multiplied by g it gives that of the conductance.
  return std::abs(x) >= 1 ? 0 : std::log(onConductance / offConductance) * 3 * (1 - x * x) / (4 * -halfWidth);
}

ParamTable<SwitchInstance> SwitchInstanceParams() {
  return {{"on", &SwitchInstance::startsOn}, {"off", ParamType::kFlag, SetOff}};
}

void RefuseZeroResistance(const DeviceModel& model, const char* control, Real ron, Real roff) {
  if (ron != 0 && roff != 0) return;
  FatalError("%s Controlled switch model \"%s\" cannot have zero %s resistance.", control, model.DisplayName(),
             ron == 0 ? "on" : "off");
}

void SetUpSwitchModel(SwitchModel& model, const char* control, Real defaultOnLevel, Real gmin) {
  // A missing roff is no error, so 1 stands in for the check.
  RefuseZeroResistance(model, control, model.ron, model.roff.value_or(1));
  model.onConductance = 1 / model.ron;
  // The logarithm of a smooth switch needs some conductance, even with gmin=0.
  model.offConductance = model.roff ? 1 / *model.roff : Max(gmin, 1e-30);
  model.centre = model.threshold;
  model.halfWidth = model.hysteresis;
  if (model.byLevels || model.onLevel || model.offLevel) {
    const Real on = model.onLevel.value_or(defaultOnLevel);
    const Real off = model.offLevel.value_or(0);
    model.centre = (on + off) / 2;
    // Levels 3 and 1 give centre 2 and halfWidth -1. Equal levels give no width, and the model
    // then switches hard at the centre.
    model.halfWidth = -std::abs(on - off) / 2;
    // From here on, onConductance is the one reached above the centre.
    if (off > on) std::swap(model.onConductance, model.offConductance);
  }
  model.lower = model.centre - std::abs(model.halfWidth);
  model.upper = model.centre + std::abs(model.halfWidth);
}

bool DecideState(const SwitchModel& model, const SwitchInstance& instance, Real control, bool wasOn,
                 const SimCircuit& circuit, WorkerThreadRecord& worker) {
  if (circuit.InMode(kModeInitJunction | kModeInitFix)) return instance.startsOn;
  // Keeps the state found at the operating point while the circuit is linearised.
  if (circuit.InMode(kModeInitSmallSignal)) return wasOn;
  const bool on = model.IsOn(control, wasOn);
  if (on != wasOn) worker.ReportNonConvergence();
  return on;
}

}  // namespace orvane::ORVANE_PRECISION
