// The current-controlled switch W.
#include "engine/devices/controlled/source_output.h"
#include "engine/devices/switches/switch_model.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Used when levels are asked for but ion is missing. With ioff missing too, the transition runs
// from 0 to 1 mA, centred at 0.5 mA.
constexpr Real kDefaultOnCurrent = 1e-3;

struct CurrentSwitch : SwitchInstance {
  // Name of the instance whose branch current controls the switch; setup resolves it into
  // controlBranch.
  std::string control;
  Equation controlBranch = kGround;
  // Holds the last decision, which DecideState needs to keep the switch as it is between the lower
  // and the upper threshold.
  StateSlot<bool> on;
  Real conductance = 0;  // Of the last load.
};

using CurrentSwitchModels = ModelList<SwitchModel, CurrentSwitch>;

const ParamTable<CurrentSwitch> kCurrentSwitchParams = {{"control", &CurrentSwitch::control, ParamType::kInstanceName}};

// Giving any of iswitch, ion and ioff replaces it and ih by a smooth transition between two
// levels. Without roff, the off conductance comes from gmin.
const ParamTable<SwitchModel> kCurrentSwitchModelParams = {
    {"csw", ParamType::kFlag},        {"iswitch", &SwitchModel::byLevels}, {"it", &SwitchModel::threshold},
    {"ih", &SwitchModel::hysteresis}, {"ion", &SwitchModel::onLevel},      {"ioff", &SwitchModel::offLevel},
    {"ron", &SwitchModel::ron},       {"roff", &SwitchModel::roff},
};

void CurrentSwitchSetup(CurrentSwitchModels& models, SimCircuit& circuit) {
  // This must precede the first load, which relies on the derived sign of halfWidth to tell smooth
  // switches from those with hysteresis.
  for (SwitchModel& model : models.models) SetUpSwitchModel(model, "Current", kDefaultOnCurrent, circuit.options.gmin);
  ForEachInstance(models, [&](const SwitchModel&, CurrentSwitch& sw) {
    sw.controlBranch = FindControllingBranch(sw, sw.control, circuit);
    sw.stamp.Bind(circuit, sw.nodes[0], sw.nodes[1]);
    circuit.topology.RecordNodePair(sw.nodes[0], sw.nodes[1]);
    circuit.states.Allocate(sw.on);
  });
}

void CurrentSwitchLoad(CurrentSwitchModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const SwitchModel& model, CurrentSwitch& sw) {
    const Real control = circuit.solution[sw.controlBranch];
    // In the two initial modes a smooth switch also takes its on or off conductance from the
    // instance flags, through DecideState.
    if (model.IsSmooth() && !circuit.InMode(kModeInitJunction | kModeInitFix)) {
      sw.conductance = model.SmoothConductance(control - model.centre);
    } else {
      bool& on = circuit.states[sw.on];
      // The old state is passed by value and then overwritten, so a change can be noticed and
      // reported as non-convergence.
      on = DecideState(model, sw, control, on, circuit, worker);
      sw.conductance = model.Conductance(on);
    }
    // The conductance is held at the control current of the solution just read, and follows that
    // current from one iteration to the next.
    sw.stamp.Add(worker, sw.conductance);
  });
}

void CurrentSwitchAcLoad(CurrentSwitchModels& models, SimCircuit&) {
  // Uses the conductance left by the last load, so the operating point must have been loaded
  // before.
  ForEachInstance(models, [](const SwitchModel&, const CurrentSwitch& sw) { sw.stamp.AddAc(sw.conductance); });
}

void CurrentSwitchNoise(CurrentSwitchModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const SwitchModel&, const CurrentSwitch& sw) {
    noise.AddSource(sw, noise.ThermalNoiseDensity(sw.nodes[0], sw.nodes[1], sw.conductance, circuit.temperature));
  });
}

Real CurrentSwitchCurrent(const CurrentSwitch& sw, const SimCircuit& circuit) {
  // Counts from the first terminal to the second, so there is no change of sign as there is for S.
  return sw.conductance * sw.stamp.Voltage(circuit);
}

Complex CurrentSwitchAcCurrent(const CurrentSwitch& sw, const SimCircuit& circuit) {
  return sw.conductance * sw.stamp.AcVoltage(circuit);
}

}  // namespace

// The device counts as nonlinear even with hysteresis, because its conductance depends on the
// solution. The shared flags "on" and "off" are appended to its own parameter, and probe and
// dissipation use the same direction for voltage and current.
DeviceType CurrentSwitchType() {
  return {
      .kind = DeviceKind::kCurrentSwitch,
      .makeList = CurrentSwitchModels::Make,
      .instanceParams = kCurrentSwitchParams + SwitchInstanceParams(),
      .modelParams = kCurrentSwitchModelParams,
      .setup = CurrentSwitchSetup,
      .isNonlinear = AlwaysNonlinear,
      .load = CurrentSwitchLoad,
      .clearOffFlags = SwitchClearOnFlags<CurrentSwitchModels>,
      .acLoad = CurrentSwitchAcLoad,
      .noise = CurrentSwitchNoise,
      .probes = {{"I", CurrentSwitchCurrent, CurrentSwitchAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{CurrentSwitchCurrent, TerminalVoltage<1, 2>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
