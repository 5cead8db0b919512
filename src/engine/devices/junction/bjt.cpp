// The bipolar transistor in the analyses. All of this follows from the branches as the last load left them.
#include "engine/devices/junction/bjt.h"

#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The rows of the probes.
enum BjtProbe { kIc, kIb, kIs, kIe };

// The rows are positions in the probes list of BjtType, which runs Ic, Ib, Is, Ie. BjtTerminal has
// the emitter before the substrate instead, so a terminal's number can't serve as its row.
constexpr TerminalCurrentTerm kBjtTerminalCurrents[] = {
    {kBjtCollector, kIc, 1}, {kBjtBase, kIb, 1}, {kBjtEmitter, kIe, 1}, {kBjtSubstrate, kIs, 1}};

// Calls visit(branch, from, to) for each branch, with the terminals on whose sides its ends lie. For an npn its current
// flows from the first to the second.
void ForEachBranch(const BjtInstance& bjt, auto visit) {
  visit(bjt.intrinsic.transport, kBjtCollector, kBjtEmitter);
  visit(bjt.intrinsic.emitter, kBjtBase, kBjtEmitter);
  visit(bjt.intrinsic.collector, kBjtBase, kBjtCollector);
  // The branches from here on are optional, and those that this device lacks are left out of both
  // the sums and the AC matrix.
  if (bjt.avalanche.IsBound()) visit(bjt.avalanche, kBjtCollector, kBjtBase);
  if (bjt.outerBase.branch.IsBound()) visit(bjt.outerBase.branch, kBjtBase, kBjtCollector);
  if (bjt.outerSubstrate.branch.IsBound()) visit(bjt.outerSubstrate.branch, kBjtSubstrate, kBjtCollector);
  if (bjt.substrate.branch.IsBound()) {
    // In a lateral device the junction's first end is on the base's side and the second at the
    // substrate; in a vertical one it goes from the substrate to the collector.
    const bool lateral = ModelOf<BjtModel>(bjt).lateral;
    visit(bjt.substrate.branch, lateral ? kBjtBase : kBjtSubstrate, lateral ? kBjtSubstrate : kBjtCollector);
  }
  if (bjt.epitaxial) {
    // Both ends lie on the collector's side, so this one cancels out of every terminal current. It
    // is visited all the same because BjtAcLoad loads its branches through this function.
    visit(bjt.epitaxial->drift, kBjtCollector, kBjtCollector);
    visit(bjt.epitaxial->innerCharge, kBjtBase, kBjtCollector);
    visit(bjt.epitaxial->outerCharge, kBjtBase, kBjtCollector);
  }
  if (bjt.parasitic) {
    // The parasitic transistor has its emitter on the base's side, its base on the collector's and
    // its collector at the substrate. Being of the other polarity, it conducts from its emitter to
    // its collector, hence from base to substrate here.
    visit(bjt.parasitic->intrinsic.transport, kBjtBase, kBjtSubstrate);
    visit(bjt.parasitic->intrinsic.emitter, kBjtBase, kBjtCollector);
    visit(bjt.parasitic->intrinsic.collector, kBjtSubstrate, kBjtCollector);
  }
}

// What enters a terminal leaves its side through the branches, whatever resistances lie between.
template <BjtTerminal kTerminal>
auto SumIntoTerminal(const BjtInstance& bjt, auto read) {
  // The type of the sum follows the reader, so the same code serves direct and AC currents. The
  // operand of decltype is not evaluated, so an unbound avalanche branch does no harm here.
  decltype(read(bjt.avalanche)) sum = 0;
  ForEachBranch(bjt, [&](const auto& branch, BjtTerminal from, BjtTerminal to) {
    // For the collector of a plain npn this adds the transport current and subtracts that of the
    // base-collector junction, which is how the loader forms collectorCurrent too.
    if (from == kTerminal && to != kTerminal) sum += read(branch);
    if (to == kTerminal && from != kTerminal) sum -= read(branch);
  });
  // The branches hold npn quantities, so the sum is negated for a pnp to give the current that
  // really enters the terminal.
  return ModelOf<BjtModel>(bjt).polarity > 0 ? sum : -sum;
}

template <BjtTerminal kTerminal, class Read = ReadCurrent>
auto TerminalCurrent(const BjtInstance& bjt, const SimCircuit& circuit) {
  return SumIntoTerminal<kTerminal>(bjt, Read{circuit});
}

// Pairs a terminal's direct and AC current with the voltage that belongs to it. The emitter is the
// reference of these voltages, so its probe leaves the voltage out.
template <BjtTerminal kTerminal>
PowerProbe Probe(std::string_view currentName, std::string_view voltageName = {}, ProbeSlot voltage = {}) {
  return {currentName, &TerminalCurrent<kTerminal>, &TerminalCurrent<kTerminal, ReadAcCurrent>, voltageName, voltage};
}

// Is gets saved unasked only if the model has something that conducts or stores charge at the
// substrate; the other rows are saved in any case.
ProbeUse BjtProbeUse(const BjtInstance& bjt, int row) {
  return row != kIs || ModelOf<BjtModel>(bjt).HasSubstrateCurrent() ? ProbeUse::kSaved : ProbeUse::kSavedOnRequest;
}

// The base resistance is not among these: it changes with the bias.
void ForEachFixedResistance(const BjtInstance& bjt, auto visit) {
  // BjtFixedLoad and BjtAcLoad both go through this list, so a resistance added here reaches both
  // matrices. BjtLoader loads the base resistance with each load, and BjtAcLoad adds it by itself.
  visit(bjt.collectorResistance);
  visit(bjt.emitterResistance);
  if (bjt.parasitic) visit(bjt.parasitic->emitterResistance);
}

void BjtFixedLoad(BjtModels& models, SimCircuit&, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const BjtModel&, const BjtInstance& bjt) {
    ForEachFixedResistance(bjt, [&](const TerminalResistance& resistance) { resistance.Load(worker); });
  });
}

// Compares a whole terminal current, not single branches: the sum as it was loaded against the sum
// that the new solution gives. Large branch currents that cancel at the terminal are thus judged
// by what remains.
template <BjtTerminal kTerminal>
bool HasSettled(const BjtInstance& bjt, const SimCircuit& circuit) {
  const Real loaded = SumIntoTerminal<kTerminal>(bjt, [](const auto& branch) { return branch.Conduction().value; });
  const Real solved =
      SumIntoTerminal<kTerminal>(bjt, [&](const auto& branch) { return branch.NewConduction(circuit); });
  return JunctionCurrentHasSettled(loaded, solved, circuit.options);
}

void BjtConvergenceTest(BjtModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const BjtModel&, const BjtInstance& bjt) {
    // While the bias is imposed and not taken from the solution, there is no Newton step to judge.
    if (!BiasSource(circuit, bjt.off).IsNewtonStep()) return;
    // One unsettled terminal is enough, so the base is not computed once the collector has failed.
    if (!HasSettled<kBjtCollector>(bjt, circuit) || !HasSettled<kBjtBase>(bjt, circuit)) worker.ReportNonConvergence();
  });
}

// Values given by the user stay, and the missing ones are read from the solution. The template
// arguments number the terminals from 1: collector, base, emitter, substrate, one above
// BjtTerminal. The voltages keep their real sign, and the loader applies the polarity.
void BjtSetInitialConditions(BjtModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const BjtModel&, BjtInstance& bjt) {
    bjt.icVbe = bjt.icVbe.value_or(TerminalVoltage<2, 3>(bjt, circuit));
    bjt.icVce = bjt.icVce.value_or(TerminalVoltage<1, 3>(bjt, circuit));
  });
}

void BjtTruncError(BjtModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const BjtModel&, const BjtInstance& bjt) {
    const auto limitBy = [&](const Charge& charge) { TruncationTimestep(charge, circuit, worker); };
    limitBy(circuit.states[bjt.state].emitter);
    limitBy(circuit.states[bjt.state].collector);
    // The state of a side junction is touched only when its branch is bound, which is the mark
    // that the junction is in use.
    for (const BjtSideJunction* junction : {&bjt.substrate, &bjt.outerSubstrate}) {
      if (junction->branch.IsBound()) limitBy(circuit.states[junction->state].charge);
    }
    // Ends the work for this instance only, since it returns from the lambda; the loop goes on
    // with the next one.
    if (!bjt.epitaxial) return;
    limitBy(circuit.states[bjt.epitaxial->state].inner);
    limitBy(circuit.states[bjt.epitaxial->state].outer);
  });
}

void BjtAcLoad(BjtModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const BjtModel&, const BjtInstance& bjt) {
    bjt.baseResistance.AcLoad();
    ForEachFixedResistance(bjt, [](const TerminalResistance& resistance) { resistance.AcLoad(); });
    ForEachBranch(bjt, [&](const auto& branch, BjtTerminal, BjtTerminal) { branch.AcLoad(circuit); });
  });
}

struct IntrinsicNoise {
  Real collectorShot;
  Real baseShot;
  Real flicker;
};

// Beside the currents themselves, the saturation currents and gmin of the two junctions make noise.
IntrinsicNoise NoiseOf(const IntrinsicBjt& intrinsic, const BjtModel& model, const BjtInstance& bjt,
                       const SimCircuit& circuit, const NoiseRecord& noise) {
  const auto idleNoise = [&](const auto& branch, const ExponentialJunction& junction, Real flows) {
    // The saturation current is scaled by the ratio of the thermal voltage to the junction's own
    // vt, so a junction with twice the thermal voltage counts half. The factor m comes in
    // afterwards because saturationCurrent is that of one device, whereas collectorCurrent and
    // baseCurrent already cover all m.
    const Real current = flows * junction.saturationCurrent * ThermalVoltage(bjt.kelvin) / junction.vt;
    return bjt.m * (branch.ShotNoise(noise, current) + branch.ThermalNoise(noise, circuit.gmin, bjt.kelvin));
  };
  return {
      intrinsic.transport.ShotNoise(noise, intrinsic.collectorCurrent) +
          idleNoise(intrinsic.collector, intrinsic.reverse, 2),
      intrinsic.emitter.ShotNoise(noise, intrinsic.baseCurrent) + idleNoise(intrinsic.emitter, intrinsic.forward, 1),
      intrinsic.emitter.FlickerNoise(noise, model.kf, model.af, intrinsic.baseCurrent, bjt.m)};
}

Real SubstrateNoise(const BjtModel& model, const BjtInstance& bjt, const SimCircuit& circuit,
                    const NoiseRecord& noise) {
  Real density = 0;
  if (model.iss != 0) {
    // The side junction keeps no current of its own, so it is computed again from the voltage of
    // the last load. It is that of one device, hence the factor m below.
    const Dual<1> current = bjt.substrate.diffusion.Current<1>(circuit.states[bjt.substrate.state].voltage);
    density += bjt.substrate.branch.ShotNoise(noise, bjt.m * current.value);
  }
  if (bjt.parasitic) {
    // All the noise of the parasitic transistor, with that of its emitter resistance, is added to
    // the one substrate density and is not listed by part.
    const auto [collectorShot, baseShot, flicker] = NoiseOf(bjt.parasitic->intrinsic, model, bjt, circuit, noise);
    density += collectorShot + baseShot + flicker + bjt.parasitic->emitterResistance.Noise(noise, bjt.kelvin);
  }
  return density;
}

void BjtNoise(BjtModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const BjtModel& model, const BjtInstance& bjt) {
    if (model.noiseless) return;
    const IntrinsicNoise intrinsic = NoiseOf(bjt.intrinsic, model, bjt, circuit, noise);
    // Takes further parts so that .sub can follow the common six. The condition below depends on
    // the model and the set-up but not on the bias, so an instance always reports the same set of
    // parts.
    const auto addWith = [&](auto... further) {
      noise.AddSources(bjt, {{".rc", bjt.collectorResistance.Noise(noise, bjt.kelvin)},
                             {".rb", bjt.baseResistance.Noise(noise, bjt.kelvin)},
                             {".re", bjt.emitterResistance.Noise(noise, bjt.kelvin)},
                             {".sic", intrinsic.collectorShot},
                             {".sib", intrinsic.baseShot},
                             {".fib", intrinsic.flicker},
                             further...});
    };
    if (model.iss == 0 && !bjt.parasitic) return addWith();
    addWith(NoiseRecord::Part{".sub", SubstrateNoise(model, bjt, circuit, noise)});
  });
}

void BjtPrintOperatingPoint(BjtModels& models, const SimCircuit& circuit, OpTable& table) {
  ForEachInstance(models, [&](const BjtModel&, const BjtInstance& bjt) {
    const Real ib = TerminalCurrent<kBjtBase>(bjt, circuit);
    const Real ic = TerminalCurrent<kBjtCollector>(bjt, circuit);
    // The transport current depends on vbe and vbc, while go and gm are taken against vce = vbe -
    // vbc. At a fixed vbe a rise of vce lowers vbc, hence the minus sign. At a fixed vce both
    // junction voltages rise together, so gm is the sum of the two slopes. Slopes of 40 mS and
    // -0.1 mS give go = 0.1 mS, Ro = 10 kΩ and gm = 39.9 mS.
    const Real go = -bjt.intrinsic.transport.Conduction().slope[1];
    const Real gm = bjt.intrinsic.transport.Conduction().slope[0] - go;
    const Real gpi = bjt.intrinsic.emitter.Conduction().slope[0];
    const Real cbe = bjt.intrinsic.emitter.Capacitance();
    const Real cbc = bjt.intrinsic.collector.Capacitance();
    const Real cbx = bjt.outerBase.branch.Capacitance();
    // Ft is the frequency at which gm/|gpi + jωC| falls to 1, with C the sum of the three
    // capacitances, so (ωC)² = gm² - gpi². The absolute value keeps the root real when gm is below
    // gpi.
    table.AddColumn(
        "Bipolar Transistors", bjt.TableName(), bjt.TableModelName(),
        {{"Ib:", ib},
         {"Ic:", ic},
         {"Vbe:", TerminalVoltage<2, 3>(bjt, circuit)},
         {"Vbc:", TerminalVoltage<2, 1>(bjt, circuit)},
         {"Vce:", TerminalVoltage<1, 3>(bjt, circuit)},
         {"BetaDC:", QuotientOrZero(ic, ib)},
         {"Gm:", gm},
         {"Rpi:", QuotientOrZero(1, gpi)},
         {"Rx:", QuotientOrZero(1, bjt.baseResistance.Conductance())},
         {"Ro:", QuotientOrZero(1, go)},
         {"Cbe:", cbe},
         {"Cbc:", cbc},
         {"Cjs:", bjt.substrate.branch.Capacitance() + bjt.outerSubstrate.branch.Capacitance()},
         {"BetaAC:", QuotientOrZero(gm, gpi)},
         {"Cbx:", cbx},
         {"Ft:", QuotientOrZero(std::sqrt(std::abs(Square(gm) - Square(gpi))), 2 * kPi * (cbx + cbc + cbe))}});
  });
}

}  // namespace

// Hands the device's functions to the engine. The order of the probes must stay that of BjtProbe.
// The dissipation is Ic·Vce + Ib·Vbe, both voltages being taken against the emitter.
DeviceType BjtType() {
  return {
      .kind = DeviceKind::kBjt,
      .makeList = BjtModels::Make,
      .instanceParams = BjtInstanceParams(),
      .modelParams = BjtModelParams(),
      .setup = BjtSetup,
      .temperature = BjtTemperature,
      .isNonlinear = AlwaysNonlinear,
      .fixedLoad = BjtFixedLoad,
      .load = BjtLoad,
      .convergenceTest = BjtConvergenceTest,
      .clearOffFlags = ClearOffFlags<BjtModels>,
      .printOperatingPoint = BjtPrintOperatingPoint,
      .setInitialConditions = BjtSetInitialConditions,
      .truncError = BjtTruncError,
      .acLoad = BjtAcLoad,
      .noise = BjtNoise,
      .probes = {Probe<kBjtCollector>("Ic", "Vce", TerminalVoltage<1, 3>),
                 Probe<kBjtBase>("Ib", "Vbe", TerminalVoltage<2, 3>),
                 Probe<kBjtSubstrate>("Is", "Vse", TerminalVoltage<4, 3>), Probe<kBjtEmitter>("Ie")},
      .probeUse = BjtProbeUse,
      .terminalCurrents = kBjtTerminalCurrents,
      .isTransistor = true,
      .dissipation = {{&TerminalCurrent<kBjtCollector>, TerminalVoltage<1, 3>},
                      {&TerminalCurrent<kBjtBase>, TerminalVoltage<2, 3>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
