// The independent voltage source. With Rser it is its Norton equivalent and needs no unknown of its own, unless another
// element asks for its branch.
//
//     + ──┬── Rser ── V ──┬── −
//         └───── Cpar ────┘
#include "engine/devices/sources/voltage_source.h"

#include "engine/devices/controlled/source_output.h"
#include "engine/devices/sources/independent_source.h"
#include "engine/devices/sources/source_trigger.h"
#include "foundation/text.h"

namespace orvane::ORVANE_PRECISION {
namespace {

struct VoltageSourceInstance : IndependentSource {
  Equation branch = kGround;  // kGround in the Norton form.
  Real value = 0;             // Of the last load.
  BranchStamp incidence;
  ElementStamp branchDiagonal;
  ConductanceStamp terminals;
  Norton capacitor;  // Of the last load.
  StateSlot<Charge> charge;

  // Of one of the m.
  std::optional<Real> rser;
  Real cpar = 0;
  // Set on the card, or by the set-up for a triggered source. The truncation pass then bounds the
  // steps at the corners of a pulse, in place of breakpoints asked for at accepted points.
  bool noBreakpoints = false;
  std::unique_ptr<SourceTrigger> trigger;

  // Of all m.
  Real Resistance() const { return rser.value_or(0) / m; }
  // With m = 2, rser = 10 and cpar = 1n the whole is 5 ohms beside 2 nF. Without a series
  // resistance the result is 0, and the load, truncation and AC code then leave the capacitor out.
  Real Capacitance() const { return rser.value_or(0) != 0 ? m * cpar : 0; }
  // Holds for a source that has not been set up yet as well, so before VoltageSourceSetup it tells
  // nothing about the final form.
  bool IsNorton() const { return branch == kGround; }
};

using VoltageSourceModels = ModelList<DeviceModel, VoltageSourceInstance>;

// Takes the expression out of the parsed value; the set-up binds it to the circuit later.
bool SetTrigger(VoltageSourceInstance& source, ParamValue& value, RunLog&) {
  source.trigger = std::make_unique<SourceTrigger>(std::move(value.expression));
  return true;
}

const ParamTable<VoltageSourceInstance> kVoltageSourceParams = {
    {"rser", &VoltageSourceInstance::rser},
    {"cpar", &VoltageSourceInstance::cpar},
    {"nobrkpnts", &VoltageSourceInstance::noBreakpoints},
    {"trigger", ParamType::kExpression, SetTrigger},
};

// Once it has been set up in the Norton form it is too late for a branch.
Equation FindSourceBranch(VoltageSourceInstance& source, SimCircuit& circuit) {
  // Another element may ask before this source is set up, and SetUpBranch asks again: the second
  // call finds the branch and makes no other. A source already bound in the Norton form gives
  // kGround, so a caller must be ready for that answer.
  if (source.IsNorton() && !source.terminals.IsBound()) source.branch = circuit.unknowns.MakeBranchEquation(source);
  return source.branch;
}

// The resistance in the branch equation of a transient or operating point. SetUpBranch binds the
// diagonal where this is not 0, and the fixed load adds its negative there, so both have to ask
// this one function.
Real BranchResistance(const VoltageSourceInstance& source, const RunOptions& options) {
  return source.Resistance() != 0 ? source.Resistance() : TheveninLimit(source, options);
}

void SetUpBranch(VoltageSourceInstance& source, SimCircuit& circuit) {
  const Equation branch = FindSourceBranch(source, circuit);
  source.incidence.Bind(circuit, source.nodes[0], source.nodes[1], branch);
  if (BranchResistance(source, circuit.options) != 0) source.branchDiagonal.Bind(circuit, branch, branch);
  // What follows concerns ideal sources. With a resistance in the branch, even equal nodes leave
  // an equation that has a solution: 0 − R·I = value.
  if (source.Resistance() != 0) return;
  if (source.nodes[0] == source.nodes[1]) FatalError("Shorted voltage source: %s", source.DisplayName());
  circuit.topology.RecordVoltageBranch(source.name, source.nodes[0], source.nodes[1]);
}

// The branch has to be settled before the terminals are bound: FindSourceBranch makes none
// afterwards, and IsNorton() decides here whether they are needed. So a source with an Rser whose
// branch was asked for earlier keeps the branch form, and binds its terminals just for a Cpar.
void VoltageSourceSetup(VoltageSourceModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, VoltageSourceInstance& source) {
    SetUpWaveform(source, circuit);
    if (source.trigger) {
      source.trigger->Bind(source, circuit);
      // The corners of a triggered function count from a start that is not known beforehand, so
      // they cannot be asked for as times of the circuit.
      source.noBreakpoints = true;
    }
    if (!source.dc && !source.HasAcValue() && !source.waveform) {
      circuit.log.Printf("%s: Missing value, assumed 0V @ DC\n", source.DisplayName());
    }
    if (source.Resistance() == 0 || !source.IsNorton()) SetUpBranch(source, circuit);
    if (source.IsNorton() || source.Capacitance() != 0)
      source.terminals.Bind(circuit, source.nodes[0], source.nodes[1]);
    if (source.Capacitance() != 0) circuit.states.Allocate(source.charge);
    circuit.topology.RecordNodePair(source.nodes[0], source.nodes[1]);
  });
}

// Adds the matrix entries that depend on neither time nor the source's value; VoltageSourceLoad
// supplies the right-hand side that goes with them.
void VoltageSourceFixedLoad(VoltageSourceModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, const VoltageSourceInstance& source) {
    if (source.IsNorton()) return source.terminals.Add(worker, 1 / source.Resistance());
    source.incidence.Add(worker);
    if (source.branchDiagonal.IsBound()) source.branchDiagonal.Add(worker, -BranchResistance(source, circuit.options));
  });
}

// The time that the source's function is at.
Real WaveformTime(const VoltageSourceInstance& source, const SimCircuit& circuit) {
  // A trigger that is off gives 0, so the source then rests at the value its function has at time
  // 0.
  return source.trigger ? source.trigger->Elapsed(circuit) : SourceTime(circuit);
}

// A trigger can flip from one iteration to the next, so a circuit that has one must be iterated.
// The same answer also turns the serial load on.
bool VoltageSourceIsNonlinear(VoltageSourceModels& models) {
  return AnyInstance(models,
                     [](const DeviceModel&, const VoltageSourceInstance& source) { return source.trigger != nullptr; });
}

// Only the charge of a parallel capacitance is a state; the source's value is worked out again by the next load.
bool VoltageSourceKeepsStates(VoltageSourceModels& models) {
  return AnyInstance(models,
                     [](const DeviceModel&, const VoltageSourceInstance& source) { return source.Capacitance() != 0; });
}

// Must come before VoltageSourceLoad, which reads the trigger through WaveformTime. A flip since
// the load before counts as non-convergence, so that no point is taken while the trigger is still
// changing.
void VoltageSourceUpdateTriggers(VoltageSourceModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, VoltageSourceInstance& source) {
    if (source.trigger && source.trigger->Update(circuit)) worker.ReportNonConvergence();
  });
}

// The start-up factor scales the DC value alone: 5 V at a factor of 0.4 gives 2 V, while a time
// function passes unscaled. The source is not const because WaveformValue keeps its last result in
// it.
Real PresentValue(VoltageSourceInstance& source, const SimCircuit& circuit) {
  if (source.FollowsWaveform(circuit)) return source.WaveformValue(WaveformTime(source, circuit));
  return source.dc.value_or(0) * source.StartupFactor(circuit);
}

// At the first transient load with initial conditions the voltage comes from `value`, as if no
// current flowed in Rser, and not from the solution. VoltageSourceLoad must therefore have set
// `value` before it calls this.
void LoadCapacitor(VoltageSourceInstance& source, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const bool startsCharged = circuit.InAllModes(kModeInitTransient | kModeUseIc);
  const Real voltage = startsCharged ? source.value : source.terminals.Voltage(circuit);
  const Real capacitance = source.Capacitance();
  source.capacitor =
      ChargeCompanion(circuit, circuit.states[source.charge], capacitance * voltage, capacitance, voltage);
  source.terminals.AddNorton(worker, source.capacitor.conductance, source.capacitor.current);
}

void VoltageSourceLoad(VoltageSourceModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, VoltageSourceInstance& source) {
    // Kept with the factor applied, since the current probe has to subtract the same value that
    // was loaded.
    source.value = PresentValue(source, circuit) * circuit.sourceFactor;
    if (source.IsNorton()) {
      // Driven through the source from − to +, so that open terminals settle at the full value: 5
      // V behind 10 ohms feeds 0.5 A into the positive node.
      worker.AddCurrent(source.nodes[1], source.nodes[0], source.value / source.Resistance());
    } else {
      worker.AddRhs(source.branch, source.value);
    }
    if (source.Capacitance() != 0) LoadCapacitor(source, circuit, worker);
  });
}

void VoltageSourceLimitTransient(VoltageSourceModels& models, SimCircuit&, TransientLimits& limits) {
  ForEachInstance(models, [&](const DeviceModel&, const VoltageSourceInstance& source) {
    LimitTransientByWaveform(source, limits);
  });
}

// Without breakpoints, the steps themselves must not pass over the corners of a pulse.
void StepToNextCorner(const VoltageSourceInstance& source, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  // std::get_if gives null for a null pointer as well as for another kind, so a source without a
  // time function ends here too.
  const auto* pulse = std::get_if<PulseWave>(source.waveform.get());
  if (!pulse || (source.trigger && !source.trigger->IsOn())) return;
  const Real time = WaveformTime(source, circuit);
  // A corner closer than this counts as reached. Otherwise rounding could leave one a hair ahead
  // and shrink the step to almost nothing. At 1 ms the relative part is 1 ps, and minBreak takes
  // over where it is larger.
  const Real tooClose = Max(1e-9 * circuit.time, circuit.minBreak);
  worker.LimitNextStep(pulse->NextCorner(time + tooClose) - time);
}

// A triggered PWL starts and stops within a small part of its first segment, and then takes many steps.
void ResolveTriggeredPwl(const VoltageSourceInstance& source, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  constexpr Real kLongestShare = 0.05;
  const auto* pwl = std::get_if<PwlWave>(source.waveform.get());
  if (!pwl || pwl->SecondTime() <= 0) return;
  const SourceTrigger& trigger = *source.trigger;
  // The change is tested first because a trigger that has just come on would pass the second test
  // too. If SecondTime() is 1 ms and LastTime() 10 ms, the limit is 50 us at a change and 500 us
  // while the function runs.
  if (trigger.ChangesInThisStep()) {
    worker.LimitStep(kLongestShare * pwl->SecondTime());
  } else if (trigger.IsOn() && trigger.Elapsed(circuit) < pwl->LastTime()) {
    worker.LimitStep(kLongestShare * pwl->LastTime());
  }
}

// Has to see the trigger before VoltageSourceAccept does: ChangesInThisStep() compares it with the
// last accepted point, and accepting makes the two equal.
void VoltageSourceTruncError(VoltageSourceModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, const VoltageSourceInstance& source) {
    if (source.Capacitance() != 0) TruncationTimestep(circuit.states[source.charge], circuit, worker);
    SourceWaveformStepLimit(source, WaveformTime(source, circuit), circuit, worker);
    if (source.noBreakpoints) StepToNextCorner(source, circuit, worker);
    if (source.trigger) ResolveTriggeredPwl(source, circuit, worker);
  });
}

// Only a parallel capacitance has an error; the corners of a pulse without breakpoints and a trigger bound steps too.
bool VoltageSourceLimitsStepsBelow(VoltageSourceModels& models, Real longest) {
  return AnyInstance(models, [&](const DeviceModel&, const VoltageSourceInstance& source) {
    return source.Capacitance() != 0 || source.noBreakpoints || source.trigger ||
           WaveformLimitsStepsBelow(source, longest);
  });
}

// The start-up ramp asks for its breakpoint at every point; a waveform that has asked for no corner after the first
// point asks for none at a later one.
bool VoltageSourceAcceptsLater(VoltageSourceModels& models, const SimCircuit& circuit) {
  // One trigger is enough to keep this true, as its state has to be recorded at later accepted
  // points.
  return circuit.InMode(kModeStartup) ||
         AnyInstance(models, [&](const DeviceModel&, const VoltageSourceInstance& source) {
           return source.trigger || (!source.noBreakpoints && source.waveform && source.nextCorner != kInfinity);
         });
}

void VoltageSourceAccept(VoltageSourceModels& models, SimCircuit& circuit) {
  SetStartupBreakpoint(circuit);
  ForEachInstance(models, [&](const DeviceModel&, VoltageSourceInstance& source) {
    // Until a trigger that is on has been accepted, each update moves its start to the present
    // time. The function thus begins at 0 at the point where the trigger came on, and runs from
    // there once this call has recorded it.
    if (source.trigger) source.trigger->Accept(circuit);
    if (!source.noBreakpoints) SourceWaveformBreakpoints(source, circuit);
  });
}

void VoltageSourceAcLoad(VoltageSourceModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, const VoltageSourceInstance& source) {
    // Comes ahead of the early return below, because the capacitor lies across the nodes in both
    // forms.
    if (source.Capacitance() != 0) source.terminals.AddAc({0, circuit.omega * source.Capacitance()});
    if (source.IsNorton()) {
      source.terminals.AddAc(1 / source.Resistance());
      circuit.acRhs.AddCurrent(source.nodes[1], source.nodes[0], source.AcValue() / source.Resistance());
      return;
    }
    source.incidence.AddAc();
    if (source.branchDiagonal.IsBound()) {
      source.branchDiagonal.AddAc(-source.Resistance() - TheveninLimit(source, circuit.options));
    }
    circuit.acRhs.Add(source.branch, source.AcValue());
  });
}

void VoltageSourceNoise(VoltageSourceModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const DeviceModel&, const VoltageSourceInstance& source) {
    // In a stepped run an rser of 0 is still entered, with a conductance of 0, so the source keeps
    // its entry in such a step.
    if (!source.rser || (*source.rser == 0 && !circuit.run.IsStepped())) return;
    const Real conductance = *source.rser != 0 ? 1 / source.Resistance() : 0;
    noise.AddSource(source,
                    noise.ThermalNoiseDensity(source.nodes[0], source.nodes[1], conductance, circuit.temperature));
  });
}

// In the Norton form `branch` is kGround, and `resistance` is then never 0, because the set-up
// gives a source without resistance a branch.
SmallSignalPort VoltageSourcePort(const VoltageSourceInstance& source) {
  return {.positive = source.nodes[0],
          .negative = source.nodes[1],
          .branch = source.branch,
          .isVoltageSource = true,
          .resistance = source.Resistance()};
}

// Positive when current enters at + and leaves at −. A 5 V source with 10 ohms, held at 4 V, gives
// (4 − 5) / 10 = −0.1 A: it delivers. The capacitor's share is added in both forms, since the
// branch current does not contain it.
Real VoltageSourceCurrent(const VoltageSourceInstance& source, const SimCircuit& circuit) {
  const Real voltage = TerminalVoltage<1, 2>(source, circuit);
  const Real series =
      source.IsNorton() ? (voltage - source.value) / source.Resistance() : circuit.solution[source.branch];
  return series + source.capacitor.CurrentAt(voltage);
}

// Has the signs of VoltageSourceCurrent, with the capacitor as its admittance jωC in place of the
// companion model.
Complex VoltageSourceAcCurrent(const VoltageSourceInstance& source, const SimCircuit& circuit) {
  const Complex voltage = circuit.acSolution.Between(source.nodes[0], source.nodes[1]);
  const Complex series =
      source.IsNorton() ? (voltage - source.AcValue()) / source.Resistance() : circuit.acSolution[source.branch];
  return series + Complex{0, circuit.omega * source.Capacitance()} * voltage;
}

}  // namespace

std::optional<Real> LookupSourceWaveformParam(const SimCircuit& circuit, std::string_view currentName) {
  // "I(V1)" becomes "i(v1)", from which the two characters after the bracket, "v1", are looked up.
  const std::string name = ToLower(currentName);
  if (!name.starts_with("i(") || !name.ends_with(')')) return std::nullopt;
  const auto* source =
      circuit.devices.FindInstance<VoltageSourceInstance>(name.substr(2, name.size() - 3), DeviceKind::kVoltageSource);
  // An unknown source, one with another function and one whose waveform has not been made yet all
  // end as an empty result.
  const SineWave* sine = source ? std::get_if<SineWave>(source->waveform.get()) : nullptr;
  if (!sine) return std::nullopt;
  return sine->Phase();
}

// Dissipation pairs the probe's current with the terminal voltage, so a source that delivers power
// counts as negative: 4 V at −0.1 A is −0.4 W.
DeviceType VoltageSourceType() {
  return {
      .kind = DeviceKind::kVoltageSource,
      .makeList = VoltageSourceModels::Make,
      .instanceParams = kVoltageSourceParams + IndependentSourceParams(ShortFunctions::kAccepted) + MultiplierParams(),
      .setup = VoltageSourceSetup,
      .isNonlinear = VoltageSourceIsNonlinear,
      .fixedLoad = VoltageSourceFixedLoad,
      .serialLoad = VoltageSourceUpdateTriggers,
      .hasSerialLoad = VoltageSourceIsNonlinear,  // Only a trigger reads other instances.
      .load = VoltageSourceLoad,
      .loadKeepsStates = VoltageSourceKeepsStates,
      .limitTransient = VoltageSourceLimitTransient,
      .truncError = VoltageSourceTruncError,
      .limitsStepsBelow = VoltageSourceLimitsStepsBelow,
      .accept = VoltageSourceAccept,
      .acceptsLater = VoltageSourceAcceptsLater,
      .acLoad = VoltageSourceAcLoad,
      .noise = VoltageSourceNoise,
      .findBranch = FindSourceBranch,
      .smallSignalPort = VoltageSourcePort,
      .probes = {{"I", VoltageSourceCurrent, VoltageSourceAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{VoltageSourceCurrent, TerminalVoltage<1, 2>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
