// The VBIC transistor in the analyses. All of this follows from the branches as the last load left them.
#include "engine/devices/junction/vbic.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The rows of the probes.
enum VbicProbe { kIc, kIb, kIs, kIe };

// The second entry is a row of .probes in VbicType. Those rows and VbicProbe must keep the same
// order, Ic, Ib, Is, Ie, in which the substrate comes before the emitter.
constexpr TerminalCurrentTerm kVbicTerminalCurrents[] = {
    {kVbicCollector, kIc, 1}, {kVbicBase, kIb, 1}, {kVbicEmitter, kIe, 1}, {kVbicSubstrate, kIs, 1}};

// Calls visit(branch, from, to) for each branch that joins the sides of two terminals; for an npn its current flows
// from the first to the second. BP lies on the collector's side. The resistances stay within one side.
void ForEachCrossingBranch(const VbicInstance& vbic, auto visit) {
  visit(vbic.be, kVbicBase, kVbicEmitter);
  visit(vbic.bex, kVbicBase, kVbicEmitter);
  visit(vbic.tz, kVbicCollector, kVbicEmitter);
  visit(vbic.bc, kVbicBase, kVbicCollector);
  visit(vbic.bcx, kVbicBase, kVbicCollector);
  visit(vbic.bep, kVbicBase, kVbicCollector);
  visit(vbic.bcp, kVbicSubstrate, kVbicCollector);
  visit(vbic.ccp, kVbicBase, kVbicSubstrate);
  // The overlap branches are optional, so each use must ask first whether they are bound;
  // VbicTruncError makes the same test for their charges.
  if (vbic.beo.IsBound()) visit(vbic.beo, kVbicBase, kVbicEmitter);
  if (vbic.bco.IsBound()) visit(vbic.bco, kVbicBase, kVbicCollector);
}

// A branch that starts at the terminal adds its current, one that ends there subtracts it, and the
// others drop out. Each branch thus counts once with either sign, and the four terminal currents
// sum to zero. For an npn with 1 mA in tz, 10 µA in be and nothing elsewhere, Ic is 1 mA, Ib 10 µA
// and Ie -1.01 mA.
template <VbicTerminal kTerminal>
auto SumIntoTerminal(const VbicInstance& vbic, auto read) {
  // The sum has the type that the reader returns, so one body serves both ReadCurrent and
  // ReadAcCurrent.
  decltype(read(vbic.be)) sum = 0;
  ForEachCrossingBranch(vbic, [&](const auto& branch, VbicTerminal from, VbicTerminal to) {
    if (from == kTerminal) sum += read(branch);
    if (to == kTerminal) sum -= read(branch);
  });
  // The branches are listed in npn directions, so a pnp turns the sign of the whole sum.
  return ModelOf<VbicModel>(vbic).polarity > 0 ? sum : -sum;
}

template <VbicTerminal kTerminal, class Read = ReadCurrent>
auto TerminalCurrent(const VbicInstance& vbic, const SimCircuit& circuit) {
  return SumIntoTerminal<kTerminal>(vbic, Read{circuit});
}

template <VbicTerminal kTerminal>
PowerProbe Probe(std::string_view currentName, std::string_view voltageName = {}, ProbeSlot voltage = {}) {
  return {currentName, &TerminalCurrent<kTerminal>, &TerminalCurrent<kTerminal, ReadAcCurrent>, voltageName, voltage};
}

// These four are kept apart from ForEachBranch because they load without reading the solution.
// They therefore take no part in the convergence test.
void ForEachResistance(const VbicInstance& vbic, auto visit) {
  visit(vbic.rcx);
  visit(vbic.rbx);
  visit(vbic.re);
  visit(vbic.rs);
}

// The convergence test and the AC load both walk this list, so a branch left out is neither tested
// nor loaded for AC. One that joins two terminals' sides belongs in ForEachCrossingBranch instead,
// or the terminal currents miss it.
void ForEachBranch(const VbicInstance& vbic, auto visit) {
  ForEachCrossingBranch(vbic, [&](const auto& branch, VbicTerminal, VbicTerminal) { visit(branch); });
  visit(vbic.rci);
  visit(vbic.rbi);
  visit(vbic.rbp);
}

void VbicFixedLoad(VbicModels& models, SimCircuit&, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const VbicModel&, const VbicInstance& vbic) {
    ForEachResistance(vbic, [&](const TerminalResistance& resistance) { resistance.Load(worker); });
  });
}

void VbicConvergenceTest(VbicModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const VbicModel&, const VbicInstance& vbic) {
    // One unsettled device is enough, so once this worker has a finding the remaining devices are
    // skipped. Devices whose bias does not come from a Newton step are not tested either.
    if (worker.findings.unconverged || !BiasSource(circuit, vbic.off).IsNewtonStep()) return;
    if (!VbicHasSettled(vbic, circuit)) worker.ReportNonConvergence();
  });
}

void VbicSetInitialConditions(VbicModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const VbicModel&, VbicInstance& vbic) {
    // Only values that are still empty are filled from the solution; those from the card stay. The
    // numbers are terminals, as in the probes: 1 is the collector, 2 the base, 3 the emitter.
    vbic.icVbe = vbic.icVbe.value_or(TerminalVoltage<2, 3>(vbic, circuit));
    vbic.icVce = vbic.icVce.value_or(TerminalVoltage<1, 3>(vbic, circuit));
  });
}

void VbicTruncError(VbicModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const VbicModel&, const VbicInstance& vbic) {
    const VbicState& state = circuit.states[vbic.state];
    for (const Charge* charge : {&state.qbe, &state.qbex, &state.qbc, &state.qbcx, &state.qbep, &state.qbcp}) {
      TruncationTimestep(*charge, circuit, worker);
    }
    if (vbic.beo.IsBound()) TruncationTimestep(state.qbeo, circuit, worker);
    if (vbic.bco.IsBound()) TruncationTimestep(state.qbco, circuit, worker);
  });
}

void VbicAcLoad(VbicModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const VbicModel&, const VbicInstance& vbic) {
    ForEachResistance(vbic, [](const TerminalResistance& resistance) { resistance.AcLoad(); });
    ForEachBranch(vbic, [&](const auto& branch) { branch.AcLoad(circuit); });
  });
}

// m·kfn·|I/m|^afn/f^bfn of a base current of all m devices.
Real FlickerNoise(const VbicModel& model, const VbicInstance& vbic, const NoiseRecord& noise, NodePair nodes,
                  Real current) {
  if (model.kfn == 0) return 0;
  // The power is taken of one device's current and the result is scaled by m, since the law is not
  // linear. With m = 4, afn = 2 and 4 mA in all, this gives 4·kfn·(1 mA)², a quarter of what
  // kfn·(4 mA)² would give. The floor stands in for a current of 0.
  const Real density = vbic.m * model.kfn * std::pow(Max(std::abs(current / vbic.m), 1e-300), model.afn) /
                       std::pow(noise.frequency, model.bfn);
  return density * noise.NoiseGainSquared(nodes.plus, nodes.minus);
}

void VbicNoise(VbicModels& models, const SimCircuit&, NoiseRecord& noise) {
  ForEachInstance(models, [&](const VbicModel& model, const VbicInstance& vbic) {
    const Real t = vbic.kelvin;
    // For the bias-dependent resistances, the first slope of the loaded conduction serves as the
    // conductance.
    const auto thermal = [&](const auto& branch) {
      return branch.ThermalNoise(noise, branch.Conduction().slope[0], t);
    };
    // Both currents are read once, as each feeds a shot noise source and a flicker noise source.
    const Real ibe = vbic.be.Conduction().value;
    const Real ibep = vbic.bep.Conduction().value;
    noise.AddSources(vbic, {{".rc", vbic.rcx.Noise(noise, t)},
                            {".rci", thermal(vbic.rci)},
                            {".rb", vbic.rbx.Noise(noise, t)},
                            {".rbi", thermal(vbic.rbi)},
                            {".re", vbic.re.Noise(noise, t)},
                            {".rbp", thermal(vbic.rbp)},
                            {".ic", vbic.tz.ShotNoise(noise, vbic.forwardTransfer)},
                            {".ib", vbic.be.ShotNoise(noise, ibe)},
                            {".ibep", vbic.bep.ShotNoise(noise, ibep)},
                            {".1overfbe", FlickerNoise(model, vbic, noise, vbic.be.Path(), ibe)},
                            {".1overfbep", FlickerNoise(model, vbic, noise, vbic.bep.Path(), ibep)},
                            {".rs", vbic.rs.Noise(noise, t)},
                            {".iccp", vbic.ccp.ShotNoise(noise, vbic.ccp.Conduction().value)}});
  });
}

}  // namespace

// Compares each branch's current as last loaded with the one it predicts for the new solution.
// With reltol 1e-3, abstol 1e-12 and 1 mA loaded, a prediction of 1.0005 mA settles, being 0.5 µA
// off with about 1 µA allowed, while 1.002 mA does not.
bool VbicHasSettled(const VbicInstance& vbic, const SimCircuit& circuit) {
  const RunOptions& options = circuit.options;
  bool settled = true;
  ForEachBranch(vbic, [&](const auto& branch) {
    // The walk cannot be broken off, so after a failure the remaining visits return at once.
    // Without this a later branch that has settled would overwrite the false.
    if (!settled) return;
    const Real loaded = branch.Conduction().value;
    const Real solved = branch.NewConduction(circuit);
    settled = std::abs(solved - loaded) <= options.reltol * MaxMagnitude(loaded, solved) + options.abstol;
  });
  return settled;
}

// Designated initializers must follow the order in which DeviceType declares its members. The
// dissipation is Ic·Vce + Ib·Vbe, with both voltages taken against the emitter, so the emitter
// current needs no term of its own.
DeviceType VbicType() {
  return {
      .kind = DeviceKind::kVbic,
      .makeList = VbicModels::Make,
      .instanceParams = VbicInstanceParams(),
      .modelParams = VbicModelParams(),
      .setup = VbicSetup,
      .temperature = VbicTemperature,
      .isNonlinear = AlwaysNonlinear,
      .fixedLoad = VbicFixedLoad,
      .load = VbicLoad,
      .convergenceTest = VbicConvergenceTest,
      .setInitialConditions = VbicSetInitialConditions,
      .truncError = VbicTruncError,
      .acLoad = VbicAcLoad,
      .noise = VbicNoise,
      .probes = {Probe<kVbicCollector>("Ic", "Vce", TerminalVoltage<1, 3>),
                 Probe<kVbicBase>("Ib", "Vbe", TerminalVoltage<2, 3>),
                 Probe<kVbicSubstrate>("Is", "Vse", TerminalVoltage<4, 3>), Probe<kVbicEmitter>("Ie")},
      .terminalCurrents = kVbicTerminalCurrents,
      .isTransistor = true,
      .dissipation = {{&TerminalCurrent<kVbicCollector>, TerminalVoltage<1, 3>},
                      {&TerminalCurrent<kVbicBase>, TerminalVoltage<2, 3>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
