// The voltage-controlled switch S of level 1, with a series inductance, a series voltage and a current limit.
#include "engine/devices/switches/controlled_conductance.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kLargestControlStep = 0.3;  // Of a smooth transition's half-width, in one iteration.
constexpr Real kControlDamping = 0.99;

struct VoltageSwitchModel : SwitchModel {
  Real seriesInductance = 0;
  Real seriesVoltage = 0;
  Real currentLimit = 0;         // 0: none.
  Real controlTolerance = 0.05;  // V: how closely a switching instant is located,
  Real timeTolerance = 1e-7;     // s: unless the step is as short as this.
  bool noiseless = false;
};

struct VoltageSwitchState {
  Charge flux;
  SwitchCompanion companion;
  Real control;  // Smooth: after limiting. Else: the last one that the present state did not bring about itself.
  bool on;
};

struct VoltageSwitch : VoltageControlledSwitch {
  StateSlot<VoltageSwitchState> state;
};

using VoltageSwitchModels = ModelList<VoltageSwitchModel, VoltageSwitch>;

const ParamTable<VoltageSwitchModel> kVoltageSwitchModelParams = {
    {"sw", ParamType::kFlag},
    {"vswitch", &VoltageSwitchModel::byLevels},
    {"vt", &VoltageSwitchModel::threshold},
    {"vh", &VoltageSwitchModel::hysteresis},
    {"von", &VoltageSwitchModel::onLevel},
    {"voff", &VoltageSwitchModel::offLevel},
    {"ron", &VoltageSwitchModel::ron},
    {"roff", &VoltageSwitchModel::roff},
    {"lser", &VoltageSwitchModel::seriesInductance},
    {"vser", &VoltageSwitchModel::seriesVoltage},
    {"vtol", &VoltageSwitchModel::controlTolerance},
    {"ttol", &VoltageSwitchModel::timeTolerance},
    {"ilimit", &VoltageSwitchModel::currentLimit},
    {"noiseless", &VoltageSwitchModel::noiseless},
};

// A control that rests at 0 V must not sit on a threshold.
void MoveThresholdsOffZero(VoltageSwitchModel& model, Real vntol) {
  for (Real* level : {&model.lower, &model.upper}) {
    if (std::abs(*level) < 2 * vntol) *level = model.centre > 0 ? 2 * vntol : -2 * vntol;
  }
}

void SwitchSetup(VoltageSwitchModels& models, SimCircuit& circuit) {
  for (VoltageSwitchModel& model : models.models) {
    SetUpSwitchModel(model, "Voltage", 1, circuit.options.gmin);
    if (model.halfWidth > 0) MoveThresholdsOffZero(model, circuit.options.vntol);
  }
  ForEachInstance(models, [&](const VoltageSwitchModel& model, VoltageSwitch& sw) {
    sw.Bind(circuit, model.IsSmooth());
    circuit.states.Allocate(sw.state);
  });
}

// Newton's method crosses the transition in small steps. Outside it nothing changes, so there any step will do.
Real LimitControl(const VoltageSwitchModel& model, Real control, Real before) {
  const Real from = Clamp(before, model.lower, model.upper);
  const Real to = Clamp(control, model.lower, model.upper);
  const Real largest = kLargestControlStep * -model.halfWidth;
  return std::abs(to - from) > largest ? from + std::copysign(largest, to - from) : control;
}

struct Channel {
  Real conductance;
  Real logSlope = 0;  // Of the conductance, by the control.
};

Channel SmoothChannel(const VoltageSwitchModel& model, const VoltageSwitch& sw, SimCircuit& circuit,
                      WorkerThreadRecord& worker) {
  Real& control = circuit.states[sw.state].control;
  const Real wanted = sw.Control(circuit);
  control = circuit.InMode(kModeInitFloat | kModeInitPredictor) ? LimitControl(model, wanted, control) : wanted;
  if (control != wanted) worker.ReportNonConvergence();
  // A series voltage is a threshold, and drives no current of its own.
  if (model.seriesVoltage * (sw.stamp.Voltage(circuit) + model.seriesVoltage) > 0) return {model.offConductance};
  return {model.SmoothConductance(control - model.centre), model.LogSlope(control - model.centre)};
}

Channel AbruptChannel(const VoltageSwitchModel& model, const VoltageSwitch& sw, SimCircuit& circuit,
                      WorkerThreadRecord& worker) {
  VoltageSwitchState& state = circuit.states[sw.state];
  if (!circuit.InMode(kModeTransient) || state.on == circuit.states.Previous(state).on)
    state.control = sw.Control(circuit);
  state.on = DecideState(model, sw, sw.Control(circuit), state.on, circuit, worker);
  return {model.Conductance(state.on)};
}

void SwitchLoad(VoltageSwitchModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const Real addedConductance = circuit.settings.latestConvergenceHacks ? circuit.gmin : 0;
  ForEachInstance(models, worker, [&](const VoltageSwitchModel& model, VoltageSwitch& sw) {
    VoltageSwitchState& state = circuit.states[sw.state];
    const Real drive = sw.stamp.Voltage(circuit) + model.seriesVoltage;
    Channel channel =
        model.IsSmooth() ? SmoothChannel(model, sw, circuit, worker) : AbruptChannel(model, sw, circuit, worker);
    if (model.currentLimit != 0 && std::abs(channel.conductance * drive) > std::abs(model.currentLimit)) {
      channel = {std::abs(model.currentLimit / drive)};
    }
    sw.noisyConductance = channel.conductance + addedConductance;

    Norton winding;  // Its members are a resistance and a voltage.
    if (model.seriesInductance != 0) {
      const Real current = sw.ForwardCurrent(state.companion, circuit);
      winding = ChargeCompanion(circuit, state.flux, model.seriesInductance * current, model.seriesInductance, current);
    }
    const Real channelShare = 1 / (1 + winding.conductance * sw.noisyConductance);
    const Real total = sw.noisyConductance * channelShare;
    const Real transconductance =
        kControlDamping * channel.logSlope * channel.conductance * Square(channelShare) * (drive - winding.current);
    const Real current = total * (model.seriesVoltage - winding.current) - transconductance * state.control;
    sw.companion = state.companion = {total, transconductance, current};
    sw.Stamp(worker);
  });
}

// A step in which the switch changes is repeated until the control is near the threshold at both of its ends.
void SwitchTruncError(VoltageSwitchModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const Real step = circuit.integrator.step;
  ForEachInstance(models, worker, [&](const VoltageSwitchModel& model, const VoltageSwitch& sw) {
    const VoltageSwitchState& now = circuit.states[sw.state];
    const VoltageSwitchState& before = circuit.states.Previous(now);
    if (now.on == before.on) return;
    if (step <= model.timeTolerance) return worker.ReportAbruptChange();
    const Real threshold = now.on ? model.upper : model.lower;
    const Real ahead = std::abs(threshold - before.control);
    const Real beyond = std::abs(now.control - threshold);
    const Real tolerance = model.controlTolerance;
    if (ahead <= tolerance && beyond <= tolerance) return worker.ReportAbruptChange();
    const Real aim = ahead > tolerance ? ahead - tolerance / 4 : ahead + tolerance / 4;
    worker.LimitStep(Min(Max(step * aim / (ahead + beyond), model.timeTolerance), Real{0.75} * step));
  });
}

Real SwitchInstancePower(const VoltageSwitch& sw, const SimCircuit& circuit) {
  return ModelOf<VoltageSwitchModel>(sw).seriesInductance * Square(SwitchCurrent(sw, circuit)) / 2;
}

}  // namespace

DeviceType SwitchType() {
  return {
      .kind = DeviceKind::kSwitch,
      .makeList = VoltageSwitchModels::Make,
      .instanceParams = SwitchInstanceParams(),
      .modelParams = kVoltageSwitchModelParams,
      .setup = SwitchSetup,
      .isNonlinear = AlwaysNonlinear,
      .load = SwitchLoad,
      .clearOffFlags = SwitchClearOnFlags<VoltageSwitchModels>,
      .truncError = SwitchTruncError,
      .acLoad = SwitchAcLoad<VoltageSwitchModels>,
      .noise = SwitchNoise<VoltageSwitchModels>,
      .probes = {{"I", SwitchCurrent, SwitchAcCurrent, "V", TerminalVoltage<2, 1>}},
      .terminalCurrents = kReversedTerminalCurrents,
      .dissipation = {{SwitchCurrent, TerminalVoltage<2, 1>}},
      .instancePower = SwitchInstancePower,
  };
}

}  // namespace orvane::ORVANE_PRECISION
