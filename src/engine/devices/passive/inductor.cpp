/*
 * Simulates an inductor with optional series and parallel losses, parallel capacitance and
 * couplings, in one of two forms: with a current unknown of its own, or as a Norton companion
 * between its terminals. Setup picks the form, and the load, AC, noise and probe functions follow
 * it through IsNorton(). A load turns the flux into a linear voltage over the winding and stamps
 * that as a branch row or as a conductance and a current. SeriesCurrent reads the result back, and
 * the next load linearises about it. Temperature must follow setup and precede loading, as it
 * computes the linear inductances.
 */
#include "engine/devices/passive/inductor.h"

#include "engine/devices/thermal_model.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kDefaultRser = 1e-3;       // Ohm, of the Norton form.
constexpr Real kDampingTime = 1e-12;      // s: L/Rpar when the card gives no Rpar.
// It must be large beside the circuit's resistances: the forced current strays by the terminal
// voltage divided by this, 10 uA for each volt.
constexpr Real kHoldingResistance = 1e5;  // Ohm: across the current that ".ic" forces through a branch.
// A node's balance of currents is the sum of a few, each rounded, and the solve rounds each product it subtracts: the
// remainder is some roundings of the largest current, not one.
constexpr Real kRoundingsInABalance = 4;

using InductorModels = ModelList<DeviceModel, InductorInstance>;

// The temperatures marked kCelsius are read as kelvin by Kelvin(), while the two t_rel values are
// differences and need no conversion. The entries ipk, mfg and pn name a type but no field, so
// nothing here computes with them.
const ParamTable<InductorInstance> kInductorParams = {
    {"inductance", &InductorInstance::inductance},
    {"ic", &InductorInstance::ic},
    {"rser", &InductorInstance::rser},
    {"rpar", &InductorInstance::rpar},
    {"cpar", &InductorInstance::cpar},
    {"temp", &InductorInstance::temp, kCelsius},
    {"t_abs", &InductorInstance::temp, kCelsius},
    {"tnom", &InductorInstance::tnom, kCelsius},
    {"t_measured", &InductorInstance::tnom, kCelsius},
    {"t_rel_local", &InductorInstance::tRelLocal},
    {"t_rel_gobal", &InductorInstance::tRelGlobal},
    {"tc1", &InductorInstance::tc1},
    {"tc2", &InductorInstance::tc2},
    {"noiseless", &InductorInstance::noiseless},
    {"ipk", ParamType::kReal},
    {"mfg", ParamType::kText},
    {"pn", ParamType::kText},
};

// Once it has been set up in the Norton form it is too late for a branch.
Equation InductorFindBranch(InductorInstance& inductor, SimCircuit& circuit) {
  // Bound terminals mean that setup has already chosen the Norton form. A caller then gets the
  // unset branch back, and an inductor that has a branch returns the same one at each call.
  if (inductor.IsNorton() && !inductor.terminals.IsBound())
    inductor.branch = circuit.unknowns.MakeBranchEquation(inductor);
  return inductor.branch;
}

void SetInductorInitialCurrent(InductorInstance& inductor, Real current) { inductor.heldCurrent = current; }

bool NeedsBranch(const InductorInstance& inductor, const RunOptions& options) {
  // An absent rser does not equal 0 here, so a plain linear inductor stays in the Norton form with
  // the default Rser. An explicit zero needs the branch, because the Norton form divides by the
  // series resistance.
  return !inductor.IsNorton() || inductor.nonlinear || inductor.rser == 0 || options.thevInduc;
}

Real ParallelConductance(const InductorInstance& inductor, const SimCircuit& circuit) {
  if (inductor.nonlinear && inductor.nonlinear->fluxExpr) {
    if (inductor.rpar) circuit.log.Notice("%s: Ignoring Rpar of a behavioral inductor.\n", inductor.DisplayName());
    return 0;
  }
  // A given Rpar of 0 means no parallel resistor, not a short. The m resistors lie in parallel, so
  // their conductances add.
  if (inductor.rpar) return *inductor.rpar != 0 ? inductor.m / *inductor.rpar : 0;
  const Real inductance = inductor.nonlinear ? inductor.nonlinear->InitialInductance() : *inductor.inductance;
  // An inductance of zero or less is left undamped, as the quotient below would be infinite or
  // negative.
  if (!circuit.options.dampinductors || circuit.IsSmallSignalRun() || inductance <= 0) return 0;
  // With 1 uH and m = 1 this gives 1e-12 / 1e-6 = 1e-6 S, a resistor of 1 MOhm.
  return kDampingTime * inductor.m / inductance;
}

// The temperature coefficients of a core alone make none.
void SetUpValue(InductorInstance& inductor, SimCircuit& circuit) {
  std::unique_ptr<NonlinearWinding>& winding = inductor.nonlinear;
  // Dropping the winding here, before NeedsBranch looks at it, lets such an inductor count as
  // linear and use the Norton form.
  if (winding && !winding->fluxExpr && !winding->hasCore) winding.reset();
  if (winding) return winding->SetUp(inductor, inductor.inductance.value_or(0), circuit);
  if (!inductor.inductance) FatalError("Missing inductance value for \"%s\"", inductor.DisplayName());
}

void SetUpBranch(InductorInstance& inductor, SimCircuit& circuit) {
  const Equation branch = InductorFindBranch(inductor, circuit);
  inductor.incidence.Bind(circuit, inductor.nodes[0], inductor.nodes[1], branch);
  inductor.branchDiagonal.Bind(circuit, branch, branch);
  // Without series resistance the branch fixes a voltage at an operating point, so the topology
  // has to know of it as of a voltage source.
  if (inductor.rser.value_or(0) == 0) {
    circuit.topology.RecordVoltageBranch(inductor.name, inductor.nodes[0], inductor.nodes[1]);
  }
}

// The order matters: SetUpValue settles whether the inductor is nonlinear, which decides the form,
// and the form decides the default Rser. The terminals are bound last because InductorFindBranch
// refuses a new branch once they are.
void InductorSetup(InductorModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, InductorInstance& inductor) {
    SetUpValue(inductor, circuit);
    if (NeedsBranch(inductor, circuit.options)) SetUpBranch(inductor, circuit);
    inductor.seriesResistance = inductor.rser.value_or(inductor.IsNorton() ? kDefaultRser : 0) / inductor.m;
    inductor.parallelConductance = ParallelConductance(inductor, circuit);
    // A branch inductor touches the matrix between its terminals only for Rpar, damping or Cpar.
    // Without these the terminals stay unbound, and the loads test for that.
    if (inductor.IsNorton() || inductor.parallelConductance != 0 || inductor.cpar != 0) {
      inductor.terminals.Bind(circuit, inductor.nodes[0], inductor.nodes[1]);
    }
    circuit.topology.RecordNodePair(inductor.nodes[0], inductor.nodes[1]);
    circuit.states.Allocate(inductor.state);
    if (inductor.cpar != 0) circuit.states.Allocate(inductor.parallelCharge);
  });
}

Real Kelvin(const InductorInstance& inductor, const SimCircuit& circuit) {
  // An instance with its own temperature takes only the local rise, and one that follows the
  // circuit takes only the global rise.
  return inductor.temp ? *inductor.temp + inductor.tRelLocal : circuit.temperature + inductor.tRelGlobal;
}

// Two passes are needed, since a coupling uses the total inductance of the other winding, which
// may come later in the list.
void InductorTemperature(InductorModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, InductorInstance& inductor) {
    const Real kelvin = Kelvin(inductor, circuit);
    if (inductor.nonlinear) return inductor.nonlinear->SetTemperature(inductor, kelvin, kelvin - inductor.tnom);
    const Real factor = TemperatureFactor(inductor.tc1, inductor.tc2, kelvin - inductor.tnom);
    // The m equal inductors in parallel act as one of 1/m the inductance: 2 mH with m = 2 gives 1
    // mH at a factor of 1.
    inductor.totalInductance = *inductor.inductance * factor / inductor.m;
  });
  ForEachInstance(models, [](const DeviceModel&, InductorInstance& inductor) {
    for (Coupling& coupling : inductor.couplings) {
      const Real product = inductor.totalInductance * coupling.other->totalInductance;
      // A coefficient of 0.5 between 1 mH and 4 mH gives 0.5 * sqrt(4e-6) = 1 mH. The absolute
      // value keeps the root real when one inductance is negative.
      coupling.inductance = coupling.coefficient * std::sqrt(std::abs(product));
    }
  });
}

// Through Rser and L, at the present solution.
Real SeriesCurrent(const InductorInstance& inductor, const SimCircuit& circuit) {
  if (!inductor.IsNorton()) return circuit.solution[inductor.branch];
  // The Norton form has no unknown for this current, so it comes from the companion that the last
  // load stored, taken at the voltage solved since.
  return circuit.states[inductor.state].series.CurrentAt(inductor.terminals.Voltage(circuit));
}

// The card's "ic" wins over a current set from outside, and with neither the inductor starts at
// zero.
Real InitialCurrent(const InductorInstance& inductor) { return inductor.ic.value_or(inductor.heldCurrent.value_or(0)); }

// The current that a load linearises about.
Real LoadCurrent(const InductorInstance& inductor, const SimCircuit& circuit) {
  // At the first transient point of a run from initial conditions there is no solved current to
  // start from, so the flux is built from the initial one.
  if (circuit.InAllModes(kModeInitTransient | kModeUseIc)) return InitialCurrent(inductor);
  return SeriesCurrent(inductor, circuit);
}

// The current that an operating point must keep, if any.
std::optional<Real> ForcedCurrent(const InductorInstance& inductor, const SimCircuit& circuit) {
  // In a transient the flux alone governs the current. Before it, a run from initial conditions
  // holds every inductor, at 0 if nothing is given, while a plain operating point holds only those
  // with a held current and disregards "ic".
  if (circuit.InMode(kModeTransient)) return std::nullopt;
  return circuit.InMode(kModeUseIc) ? InitialCurrent(inductor) : inductor.heldCurrent;
}

// The voltage over Rser and L in this step: resistance·current + offset, and what the couplings stamp.
struct Thevenin {
  Real resistance;
  Real offset;
};

// The m inductors share the current, and have the same flux.
Thevenin LoadNonlinearWinding(InductorInstance& inductor, SimCircuit& circuit) {
  Real& current = circuit.states[inductor.nonlinear->lastCurrent];
  const bool predicts = circuit.InMode(kModeInitPredictor) && circuit.timePointCount > 1;
  // The current evaluated here is kept in the state, so that later time points can extrapolate
  // from it. Prediction needs more than one past point; otherwise the load takes the latest
  // current.
  current = predicts ? circuit.PredictState(current) : LoadCurrent(inductor, circuit);
  const auto [flux, inductance] = inductor.nonlinear->Evaluate(circuit, current / inductor.m);
  // Each inductor sees current / m, so the derivative of the flux by the total current is 1/m of
  // its own inductance.
  inductor.totalInductance = inductance / inductor.m;
  const Real resistance = circuit.integrator.ag0 * inductor.totalInductance;
  const Real voltage = circuit.IntegrateCharge(circuit.states[inductor.state].flux, flux);
  // This is the tangent at the present current: subtracting resistance * current makes the line
  // pass through the integrated voltage there, as Newton's iteration requires.
  return {inductor.seriesResistance + resistance, voltage - resistance * current};
}

// With backward Euler at h = 1 us, ag0 is 1e6, so 1 mH gives 1000 Ohm. A last current of 2 mA
// leaves an offset of -1e6 * 2e-6 = -2 V, and the voltage is 0 if the current stays at 2 mA.
Thevenin LoadWinding(const InductorInstance& inductor, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const Real ag0 = circuit.integrator.ag0;
  Real flux = inductor.totalInductance * LoadCurrent(inductor, circuit);
  for (const Coupling& coupling : inductor.couplings) {
    // The flux must include the other windings, because the offset below subtracts ag0 * flux as a
    // whole. The stamp puts the mutual part back as a function of the other branch's current.
    flux += coupling.inductance * LoadCurrent(*coupling.other, circuit);
    coupling.stamp.Add(worker, -ag0 * coupling.inductance);
  }
  const Real voltage = circuit.IntegrateCharge(circuit.states[inductor.state].flux, flux);
  return {inductor.seriesResistance + ag0 * inductor.totalInductance, voltage - ag0 * flux};
}

void LoadBranchForm(InductorInstance& inductor, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // The winding is loaded even when the current is forced, as this also stores the flux from which
  // the transient will start.
  Thevenin winding =
      inductor.nonlinear ? LoadNonlinearWinding(inductor, circuit) : LoadWinding(inductor, circuit, worker);
  if (const std::optional<Real> forced = ForcedCurrent(inductor, circuit)) {
    // To force 2 mA the offset becomes -200 V. With no other resistance, 1 V over the terminals
    // then gives (1 + 200) / 1e5 = 2.01 mA.
    winding = {winding.resistance + kHoldingResistance, -kHoldingResistance * *forced};
  }
  // The row reads V - resistance * current = offset, hence the minus sign on the diagonal.
  inductor.incidence.Add(worker);
  inductor.branchDiagonal.Add(worker, -winding.resistance);
  worker.AddRhs(inductor.branch, winding.offset);
}

Norton NortonFormCompanion(const InductorInstance& inductor, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // This must come before the assignment below: LoadCurrent reads the companion of the previous
  // load, which is then overwritten.
  const Thevenin winding = LoadWinding(inductor, circuit, worker);
  const std::optional<Real> forced = ForcedCurrent(inductor, circuit);
  // The divisor includes a nonzero Rser, since NeedsBranch sends an explicit zero to the branch
  // form.
  const Real conductance = 1 / winding.resistance;
  return circuit.states[inductor.state].series =
             forced ? Norton{0, *forced} : Norton{conductance, -winding.offset * conductance};
}

Norton ParallelCompanion(const InductorInstance& inductor, SimCircuit& circuit) {
  Norton companion{inductor.parallelConductance, 0};
  if (inductor.cpar == 0) return companion;
  // A start from initial conditions takes Cpar as uncharged.
  const Real voltage = circuit.InAllModes(kModeInitTransient | kModeUseIc) ? 0 : inductor.terminals.Voltage(circuit);
  const Real capacitance = inductor.ParallelCapacitance();
  Charge& state = circuit.states[inductor.parallelCharge];
  return companion += ChargeCompanion(circuit, state, capacitance * voltage, capacitance, voltage);
}

bool InductorIsNonlinear(InductorModels& models) {
  return AnyInstance(
      models, [](const DeviceModel&, const InductorInstance& inductor) { return inductor.nonlinear != nullptr; });
}

void InductorReadCurrents(InductorModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, InductorInstance& inductor) {
    if (inductor.nonlinear) inductor.nonlinear->flux.ReadDeviceCurrents(circuit);
  });
}

void InductorAccept(InductorModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, InductorInstance& inductor) {
    // The winding describes one of the m inductors, so it gets its share of the current, as in
    // LoadNonlinearWinding.
    if (inductor.nonlinear) inductor.nonlinear->Accept(circuit, SeriesCurrent(inductor, circuit) / inductor.m);
  });
}

void InductorLoad(InductorModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, InductorInstance& inductor) {
    // The parallel part is kept by itself for InductorCurrent. The series part is added only to
    // the local copy, so that the terminals are stamped once with the sum.
    Norton companion = inductor.parallel = ParallelCompanion(inductor, circuit);
    if (inductor.IsNorton()) {
      companion += NortonFormCompanion(inductor, circuit, worker);
    } else {
      LoadBranchForm(inductor, circuit, worker);
    }
    if (inductor.terminals.IsBound()) inductor.terminals.AddNorton(worker, companion.conductance, companion.current);
  });
}

void InductorSetInitialConditions(InductorModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, const InductorInstance& inductor) {
    // A Norton inductor has no unknown to set; it gets the same current through LoadCurrent and
    // ForcedCurrent.
    if (!inductor.IsNorton()) circuit.solution[inductor.branch] = InitialCurrent(inductor);
  });
}

// The rounding of the currents that the solve leaves at the nodes: ε times the largest conductance at a node and the
// largest node voltage, as the norms bound the residual of an elimination. A capacitor between nodes near V holds its
// current only to ε·V·C/h, and that remainder is not the capacitor's terminals' alone: in a chain of elements in
// series it is the current of every one of them, and an inductor two nodes away carries it as well as one beside the
// capacitor. Where nothing else takes it up, the flux shows a noise that grows as 1/h² when the step is cut.
Real CurrentResolution(const SimCircuit& circuit) {
  // In double precision, 1e3 S and 10 V give 4 * 2.2e-16 * 1e4, about 9e-12 A.
  Real conductance = 0;
  const std::vector<MatrixPosition>& positions = circuit.matrix.Positions();
  for (size_t index = 0; index < positions.size(); ++index) {
    const MatrixPosition& position = positions[index];
    // Branch rows are passed over because their diagonal holds a resistance, as in LoadBranchForm,
    // and their unknown is a current; neither belongs in a product of conductance and voltage.
    if (position.row != position.column || circuit.unknowns.IsBranch(position.row)) continue;
    conductance = Max(conductance, std::abs(circuit.matrix.ElementAt(index)->real));
  }
  Real voltage = 0;
  for (Equation unknown = 1; unknown < circuit.unknowns.size(); ++unknown) {
    if (!circuit.unknowns.IsBranch(unknown)) voltage = Max(voltage, std::abs(circuit.solution[unknown]));
  }
  return kRoundingsInABalance * std::numeric_limits<Real>::epsilon() * conductance * voltage;
}

// A coupled winding's flux carries the rounding of every current that it links.
Real FluxResolution(const InductorInstance& inductor, const SimCircuit& circuit, Real current) {
  // Absolute values make this a bound: roundings may add up even where the mutual fluxes oppose.
  // The second term of the sum below is the rounding of the flux itself.
  Real inductance = std::abs(inductor.totalInductance);
  for (const Coupling& coupling : inductor.couplings) inductance += std::abs(coupling.inductance);
  const Real flux = circuit.states[inductor.state].flux.charge;
  return inductance * current + std::numeric_limits<Real>::epsilon() * std::abs(flux);
}

void InductorTruncError(InductorModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // Being local to the call, it is shared by the instances of one worker but not between workers.
  // The search runs over the whole matrix, so repeating it for each inductor would be costly.
  std::optional<Real> current;  // Found once, and only for an inductor whose error is in doubt.
  ForEachInstance(models, worker, [&](const DeviceModel&, const InductorInstance& inductor) {
    TruncationTimestep(circuit.states[inductor.state].flux, circuit, worker, Real{0}, [&] {
      if (!current) current = CurrentResolution(circuit);
      return FluxResolution(inductor, circuit, *current);
    });
    if (inductor.cpar != 0) TruncationTimestep(circuit.states[inductor.parallelCharge], circuit, worker);
  });
}

Complex SeriesImpedance(const InductorInstance& inductor, Real omega) {
  return {inductor.seriesResistance, omega * inductor.totalInductance};
}

// Of all that lies between the terminals, but for a branch.
Complex TerminalAdmittance(const InductorInstance& inductor, Real omega) {
  const Complex parallel{inductor.parallelConductance, omega * inductor.ParallelCapacitance()};
  // In the branch form the winding's current is an unknown of its own; adding its admittance here
  // too would count it twice in InductorAcLoad and InductorAcCurrent.
  return inductor.IsNorton() ? parallel + Real{1} / SeriesImpedance(inductor, omega) : parallel;
}

void InductorAcLoad(InductorModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, const InductorInstance& inductor) {
    if (inductor.terminals.IsBound()) inductor.terminals.AddAc(TerminalAdmittance(inductor, circuit.omega));
    // This ends the work for one instance, not the loop. What follows needs a branch row.
    if (inductor.IsNorton()) return;
    inductor.incidence.AddAc();
    inductor.branchDiagonal.AddAc(-SeriesImpedance(inductor, circuit.omega));
    for (const Coupling& coupling : inductor.couplings) coupling.stamp.AddAc({0, -circuit.omega * coupling.inductance});
  });
}

// Only an Rser that the card gives is noisy.
Real SeriesNoiseDensity(const InductorInstance& inductor, const NoiseRecord& noise, Real kelvin) {
  if (inductor.rser.value_or(0) == 0) return 0;
  if (!inductor.IsNorton())
    return noise.ThermalNoiseDensity(inductor.branch, kGround, inductor.seriesResistance, kelvin);
  // Seen from the terminals, the noise voltage of Rser drives a current through the whole series
  // impedance. With R = 1 Ohm and omega·L = 3 Ohm the equivalent conductance is 1 / (1 + 9) = 0.1
  // S; std::norm is the squared magnitude.
  const Real conductance = inductor.seriesResistance / std::norm(SeriesImpedance(inductor, noise.omega));
  return noise.ThermalNoiseDensity(inductor.nodes[0], inductor.nodes[1], conductance, kelvin);
}

void InductorNoise(InductorModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const DeviceModel&, const InductorInstance& inductor) {
    const bool lossy = inductor.rser.value_or(0) != 0 || inductor.parallelConductance != 0;
    // In a stepped run a lossless inductor still adds its source, so the set of sources does not
    // depend on whether Rser or Rpar happens to be zero in one step.
    if (inductor.noiseless || !(lossy || circuit.run.IsStepped())) return;
    const Real kelvin = Kelvin(inductor, circuit);
    const Real parallel =
        noise.ThermalNoiseDensity(inductor.nodes[0], inductor.nodes[1], inductor.parallelConductance, kelvin);
    noise.AddSource(inductor, SeriesNoiseDensity(inductor, noise, kelvin) + parallel);
  });
}

Real InductorCurrent(const InductorInstance& inductor, const SimCircuit& circuit) {
  // The stored parallel companion covers Rpar, damping and Cpar, so this is the whole current into
  // the terminal.
  return SeriesCurrent(inductor, circuit) + inductor.parallel.CurrentAt(TerminalVoltage<1, 2>(inductor, circuit));
}

Complex InductorAcCurrent(const InductorInstance& inductor, const SimCircuit& circuit) {
  const Complex voltage = circuit.acSolution.Between(inductor.nodes[0], inductor.nodes[1]);
  const Complex throughBranch = inductor.IsNorton() ? 0 : circuit.acSolution[inductor.branch];
  return throughBranch + TerminalAdmittance(inductor, circuit.omega) * voltage;
}

Real RserVoltage(const InductorInstance& inductor, const SimCircuit& circuit) {
  return SeriesCurrent(inductor, circuit) * inductor.seriesResistance;
}

Real RparCurrent(const InductorInstance& inductor, const SimCircuit& circuit) {
  // The conductance is used directly because the stored parallel companion also holds the current
  // of Cpar, which stores energy and must not count as dissipation.
  return inductor.parallelConductance * TerminalVoltage<1, 2>(inductor, circuit);
}

// Each of two coupled windings holds half of their mutual energy M·i1·i2.
Real InductorEnergy(const InductorInstance& inductor, const SimCircuit& circuit) {
  // With 1 mH at 2 A and a mutual 0.5 mH to a winding at 1 A, the flux is 2.5 mWb and the energy
  // 2.5 mJ: 2 mJ of its own and half of the mutual 1 mJ.
  const Real current = SeriesCurrent(inductor, circuit);
  Real flux = inductor.totalInductance * current;
  for (const Coupling& coupling : inductor.couplings)
    flux += coupling.inductance * SeriesCurrent(*coupling.other, circuit);
  return (flux * current + inductor.ParallelCapacitance() * Square(TerminalVoltage<1, 2>(inductor, circuit))) / 2;
}

}  // namespace

// Each pair under dissipation is a current and the voltage that goes with it, for Rser and for
// Rpar. The winding and Cpar store energy and so appear only in InductorEnergy.
DeviceType InductorType() {
  return {
      .kind = DeviceKind::kInductor,
      .makeList = InductorModels::Make,
      .instanceParams = kInductorParams + NonlinearWindingParams() + MultiplierParams(),
      .setup = InductorSetup,
      .temperature = InductorTemperature,
      .isNonlinear = InductorIsNonlinear,
      .serialLoad = InductorReadCurrents,
      .load = InductorLoad,
      .setInitialConditions = InductorSetInitialConditions,
      .truncError = InductorTruncError,
      .accept = InductorAccept,
      .acLoad = InductorAcLoad,
      .noise = InductorNoise,
      .findBranch = InductorFindBranch,
      .setInitialCurrent = SetInductorInitialCurrent,
      .probes = {{"I", InductorCurrent, InductorAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{SeriesCurrent, RserVoltage}, {RparCurrent, TerminalVoltage<1, 2>}},
      .instancePower = InductorEnergy,
  };
}

}  // namespace orvane::ORVANE_PRECISION
