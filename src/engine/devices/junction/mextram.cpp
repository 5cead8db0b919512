// The Mextram transistor in the analyses. All of this follows from the branches as the last load left them.
#include "engine/devices/junction/mextram.h"

#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The values index the probes list at the end of the file, which therefore has to stay in the
// order Ic, Ib, Is, Ie. MextramTerminal runs in another order, collector, base, emitter,
// substrate, so the two enums do not stand in for one another.
enum MextramProbe { kIc, kIb, kIs, kIe };

constexpr TerminalCurrentTerm kMextramTerminalCurrents[] = {
    {kMextramCollector, kIc, 1}, {kMextramBase, kIb, 1}, {kMextramEmitter, kIe, 1}, {kMextramSubstrate, kIs, 1}};

// Calls visit(branch, from, to) for each branch, with the terminals on whose sides its ends lie: the resistances join
// each internal node to one terminal. For an npn its current flows from the first to the second.
void ForEachBranch(const MextramInstance& q, auto visit) {
  // A branch missing from this list would drop out of the terminal currents, the convergence test
  // and the small-signal load together, since all three walk the device through here.
  visit(q.emitterBase, kMextramBase, kMextramEmitter);
  visit(q.collectorBase, kMextramBase, kMextramCollector);
  visit(q.transport, kMextramCollector, kMextramEmitter);
  // Both ends lie on the collector's side, so no terminal current counts this branch; it is listed
  // for the small-signal load. The pinched base below is the same case on the base side.
  visit(q.epilayer, kMextramCollector, kMextramCollector);
  visit(q.pinchedBase, kMextramBase, kMextramBase);
  visit(q.sidewall, kMextramBase, kMextramEmitter);
  visit(q.extrinsic, kMextramBase, kMextramCollector);
  visit(q.injection, kMextramBase, kMextramSubstrate);
  visit(q.outer, kMextramBase, kMextramCollector);
  visit(q.outerInjection, kMextramBase, kMextramSubstrate);
  visit(q.substrate, kMextramSubstrate, kMextramCollector);
  // The overlap branches exist only for a non-zero overlap capacitance, hence the test before they
  // are visited.
  if (q.overlapBc.IsBound()) visit(q.overlapBc, kMextramBase, kMextramCollector);
  if (q.overlapBe.IsBound()) visit(q.overlapBe, kMextramBase, kMextramEmitter);
}

// Adds up what `read` gives for the branches that cross from the terminal's side to another. For
// the collector this is transport − collectorBase − extrinsic − outer − substrate − overlapBc. A
// crossing branch enters one terminal with plus and another with minus, so the four sums cancel.
// The series resistances need not be read.
template <MextramTerminal kTerminal>
auto SumIntoTerminal(const MextramInstance& q, auto read) {
  // The reader decides the type of the sum, which lets one function serve the large-signal and the
  // small-signal currents.
  decltype(read(q.sidewall)) sum = 0;
  ForEachBranch(q, [&](const auto& branch, MextramTerminal from, MextramTerminal to) {
    if (from == kTerminal && to != kTerminal) sum += read(branch);
    if (to == kTerminal && from != kTerminal) sum -= read(branch);
  });
  // The branches hold their currents as an npn has them; a pnp gets its real sign back here.
  return ModelOf<MextramModel>(q).polarity > 0 ? sum : -sum;
}

// `Read` is built from the circuit and applied to the crossing branches; ReadAcCurrent in its
// place gives the small-signal current of the same terminal.
template <MextramTerminal kTerminal, class Read = ReadCurrent>
auto TerminalCurrent(const MextramInstance& q, const SimCircuit& circuit) {
  return SumIntoTerminal<kTerminal>(q, Read{circuit});
}

// The voltage may be left out, as the emitter's probe does, because the other three already take
// their voltages against the emitter.
template <MextramTerminal kTerminal>
PowerProbe Probe(std::string_view currentName, std::string_view voltageName = {}, ProbeSlot voltage = {}) {
  return {currentName, &TerminalCurrent<kTerminal>, &TerminalCurrent<kTerminal, ReadAcCurrent>, voltageName, voltage};
}

// The variable part of the base resistance is not among these: it changes with the bias and is the
// branch pinchedBase.
void ForEachResistance(const MextramInstance& q, auto visit) {
  visit(q.emitterResistance);
  visit(q.collectorResistance);
  visit(q.baseResistance);
  visit(q.outerBuriedLayer);
  visit(q.innerBuriedLayer);
}

// These conductances do not depend on the bias, so they are loaded here and not in MextramLoad,
// which evaluates the equations.
void MextramFixedLoad(MextramModels& models, SimCircuit&, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const MextramModel&, const MextramInstance& q) {
    ForEachResistance(q, [&](const TerminalResistance& resistance) { resistance.Load(worker); });
  });
}

// Compares a terminal's conduction current as last loaded with the one that the branches give for
// the present solution. Charging currents take no part, while the gmin terms do, being part of
// what Stamp loads as conduction.
template <MextramTerminal kTerminal>
bool HasSettled(const MextramInstance& q, const SimCircuit& circuit) {
  const Real loaded = SumIntoTerminal<kTerminal>(q, [](const auto& branch) { return branch.Conduction().value; });
  const Real solved = SumIntoTerminal<kTerminal>(q, [&](const auto& branch) { return branch.NewConduction(circuit); });
  return JunctionCurrentHasSettled(loaded, solved, circuit.options);
}

void MextramConvergenceTest(MextramModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const MextramModel&, const MextramInstance& q) {
    // Without a Newton step the voltages were not taken from an iteration, and there is nothing to
    // compare. ReadBias skips its limiting on the same condition.
    if (!BiasSource(circuit, q.off).IsNewtonStep()) return;
    // Two terminals are tested; the base sum is not formed once the collector has failed.
    if (!HasSettled<kMextramCollector>(q, circuit) || !HasSettled<kMextramBase>(q, circuit)) {
      worker.ReportNonConvergence();
    }
  });
}

// Fills in what the card left open and keeps what it gave. The terminals count from 1 in the order
// C, B, E, S, so <2, 3> is Vbe. The values keep the sign of the real device; ReadBias applies the
// polarity.
void MextramSetInitialConditions(MextramModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const MextramModel&, MextramInstance& q) {
    q.icVbe = q.icVbe.value_or(TerminalVoltage<2, 3>(q, circuit));
    q.icVce = q.icVce.value_or(TerminalVoltage<1, 3>(q, circuit));
  });
}

// The sidewall charge of the emitter takes no part.
void MextramTruncError(MextramModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const MextramModel&, const MextramInstance& q) {
    const MextramState& state = circuit.states[q.state];
    const auto limitBy = [&](const Charge& charge) { TruncationTimestep(charge, circuit, worker); };
    // Stamp loads an overlap charge only when its branch is bound, so an unbound one has no
    // history to judge.
    if (q.overlapBc.IsBound()) limitBy(state.overlapBc);
    if (q.overlapBe.IsBound()) limitBy(state.overlapBe);
    // EvaluateCharges computes the substrate charge under this same condition.
    if (q.warm.cjs > 0) limitBy(state.substrate);
    for (const Charge* charge : {&state.extrinsic, &state.outer, &state.emitter, &state.collector, &state.distributed})
      limitBy(*charge);
  });
}

// Needs a load at the operating point first, since the branches use the slopes kept from it. The
// terminals that ForEachBranch passes along have no use here.
void MextramAcLoad(MextramModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const MextramModel&, const MextramInstance& q) {
    ForEachResistance(q, [](const TerminalResistance& resistance) { resistance.AcLoad(); });
    ForEachBranch(q, [&](const auto& branch, MextramTerminal, MextramTerminal) { branch.AcLoad(circuit); });
  });
}

// The 22 sources of one instance, as the last load left its currents.
void MextramNoise(MextramModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const MextramModel& model, const MextramInstance& q) {
    const MextramNoiseValues& n = q.noise;
    const Real kelvin = q.warm.kelvin;
    const Real af = model.af;
    const Real kf = q.warm.kf;
    const auto shot = [&](const auto& branch, Real current) {
      // A source without current contributes nothing, and its gain is not asked for.
      return current == 0 ? 0 : branch.ShotNoise(noise, current);
    };
    // A flicker density of the given magnitude times frequency.
    const auto flicker = [&](const auto& branch, Real magnitude) {
      // Leaving early spares the gain when the coefficient or the current is zero. Otherwise the
      // density falls as 1/f, which needs a non-zero frequency.
      if (magnitude == 0) return Real{0};
      const NodePair path = branch.Path();
      return magnitude / noise.frequency * noise.NoiseGainSquared(path.plus, path.minus);
    };
    // The magnitude makes the sign of the current irrelevant. MextramSafePow(0, 0) is 1, so with
    // af = 0 a zero current would still give a density; several sources below therefore test their
    // current first.
    const auto power = [&](Real current, Real exponent) { return MextramSafePow(std::abs(current), exponent); };

    // The thermal noise of the pinched base follows its conductance at the bias, as an npn sees it.
    const Real x = circuit.states[q.state].vb1b2 / q.warm.vt;
    // At x = 0 the factor is (4 + 5)/3 = 3, which turns the stored qBQ/(3·Rbv) into qBQ/Rbv, the
    // slope of Ib1b2 at zero voltage.
    const Real pinchedConductance = (4 * MextramLimitedExp(x) + 5) / 3 * n.baseConductance;
    // With the default kavl = 0 this is zero, and the three avalanche sources vanish with it.
    const Real avalanche = model.kavl * n.iavl;
    // For mlf = 1 the exponent is af; for mlf = 2 it is 2 whatever af is.
    const Real baseFlickerExponent = 2 * (model.mlf - 1) + af * (2 - model.mlf);
    // Extrinsic leaves xiex at zero when there is no outer region, so the current test covers xext
    // = 0 too.
    const bool outer = model.exmod != 0 && n.xiex != 0;
    // Iex already carries its share s = 1 − xext, and s^(1 − af)·(s·I)^af = s·I^af, so flicker
    // noise scales in proportion to the share. With s = 0.37 and af = 2, 0.37²/0.37 = 0.37. The
    // factors with xibi and xext below do the same for their parts.
    const Real iexFlicker =
        model.exmod == 0 ? kf * power(n.iex, af) : kf * MextramSafePow(1 - model.xext, 1 - af) * power(n.iex, af);

    // The avalanche sources scale the shot noise by 2·gem + 3, + 1 and + 2, gem being the
    // generation factor that Avalanche left. For Ib the magnitudes are added before the call, so
    // that opposite currents do not cancel in the noise.
    noise.AddSources(
        q, {{".Rcc", q.collectorResistance.Noise(noise, kelvin)},
            {".Rcblx", q.outerBuriedLayer.Noise(noise, kelvin)},
            {".Rcbli", q.innerBuriedLayer.Noise(noise, kelvin)},
            {".Rbc", q.baseResistance.Noise(noise, kelvin)},
            {".Rbv", q.pinchedBase.ThermalNoise(noise, pinchedConductance, kelvin)},
            {".Re", q.emitterResistance.Noise(noise, kelvin)},
            {".Ic", shot(q.transport, n.transport)},
            {".IavlCC", shot(q.transport, avalanche * (2 * n.gem + 3))},
            {".IavlBB", shot(q.emitterBase, avalanche * (2 * n.gem + 1))},
            {".IavlBC", shot(q.transport, avalanche * (2 * n.gem + 2))},
            {".Ib", shot(q.emitterBase, std::abs(n.ib1) + std::abs(n.ib2) + std::abs(n.izteb))},
            {".Ibfl", flicker(q.emitterBase, q.warm.kfn * power(n.ib2, baseFlickerExponent) +
                                                 kf * MextramSafePow(1 - model.xibi, 1 - af) * power(n.ib1, af))},
            {".Ib3", shot(q.extrinsic, std::abs(n.ib3))},
            {".Ib3fl", n.ib3 == 0 ? 0 : flicker(q.extrinsic, kf * power(n.ib3, af))},
            {".SIb1", shot(q.sidewall, std::abs(n.ib1s))},
            {".SIb1fl",
             n.ib1s == 0 ? 0 : flicker(q.sidewall, kf * MextramSafePow(model.xibi, 1 - af) * power(n.ib1s, af))},
            {".Iex", shot(q.extrinsic, std::abs(n.iex))},
            {".Iexfl", n.iex == 0 ? 0 : flicker(q.extrinsic, iexFlicker)},
            {".XIex", outer ? shot(q.outer, std::abs(n.xiex)) : 0},
            {".XIexfl", outer ? flicker(q.outer, kf * MextramSafePow(model.xext, 1 - af) * power(n.xiex, af)) : 0},
            {".Isub", shot(q.injection, n.isub)},
            {".XIsub", shot(q.outerInjection, n.xisub)}});
  });
}

void MextramPrintOperatingPoint(MextramModels& models, const SimCircuit& circuit, OpTable& table) {
  ForEachInstance(models, [&](const MextramModel& model, const MextramInstance& q) {
    const Real ib = TerminalCurrent<kMextramBase>(q, circuit);
    const Real ic = TerminalCurrent<kMextramCollector>(q, circuit);
    const Dual<4>& transport = q.transport.Conduction();
    const Real gm = transport.slope[0];  // By Vb2e1
    // Slope 0 is by Vb2e1, and it includes the gmin that Stamp lays across this junction.
    const Real gpi = q.emitterBase.Conduction().slope[0];
    // Of all the charges between the base and each terminal, at a change of the junction voltage.
    const Real cbe = q.emitterBase.Capacitance(0) + q.sidewall.Capacitance() + q.overlapBe.Capacitance();
    // The charge of this branch depends on Vb2c1 through the depletion layer and on Vb2c2 through
    // the epilayer, so both slopes, 1 and 2, count towards Cbc.
    const Real cbc = q.collectorBase.Capacitance(1) + q.collectorBase.Capacitance(2) + q.extrinsic.Capacitance() +
                     q.outer.Capacitance() + q.overlapBc.Capacitance();
    // The quotients give zero in place of a division by zero, as for BetaDC without base current.
    // Ft is gm/(2π·(Cbe + Cbc)): 40 mS over 1 pF in all gives about 6.4 GHz.
    table.AddColumn("Mextram Transistors", q.name, model.name,
                    {{"Ib:", ib},
                     {"Ic:", ic},
                     {"Vbe:", TerminalVoltage<2, 3>(q, circuit)},
                     {"Vbc:", TerminalVoltage<2, 1>(q, circuit)},
                     {"Vce:", TerminalVoltage<1, 3>(q, circuit)},
                     {"BetaDC:", QuotientOrZero(ic, ib)},
                     {"Gm:", gm},
                     {"Rpi:", QuotientOrZero(1, gpi)},
                     {"Cbe:", cbe},
                     {"Cbc:", cbc},
                     {"Cjs:", q.substrate.Capacitance()},
                     {"BetaAC:", QuotientOrZero(gm, gpi)},
                     {"Ft:", QuotientOrZero(gm, 2 * kPi * (cbe + cbc))}});
  });
}

}  // namespace

// Hands the analyses the functions they call and the names they print. The probes must keep the
// order of MextramProbe, by which kMextramTerminalCurrents finds them. The dissipation is Ic·Vce +
// Ib·Vbe, with the emitter as the reference.
DeviceType MextramType() {
  return {
      .kind = DeviceKind::kMextram,
      .makeList = MextramModels::Make,
      .instanceParams = MextramInstanceParams(),
      .modelParams = MextramModelParams(),
      .setup = MextramSetup,
      .temperature = MextramTemperature,
      .isNonlinear = AlwaysNonlinear,
      .fixedLoad = MextramFixedLoad,
      .load = MextramLoad,
      .convergenceTest = MextramConvergenceTest,
      .clearOffFlags = ClearOffFlags<MextramModels>,
      .printOperatingPoint = MextramPrintOperatingPoint,
      .setInitialConditions = MextramSetInitialConditions,
      .truncError = MextramTruncError,
      .acLoad = MextramAcLoad,
      .noise = MextramNoise,
      .probes = {Probe<kMextramCollector>("Ic", "Vce", TerminalVoltage<1, 3>),
                 Probe<kMextramBase>("Ib", "Vbe", TerminalVoltage<2, 3>),
                 Probe<kMextramSubstrate>("Is", "Vse", TerminalVoltage<4, 3>), Probe<kMextramEmitter>("Ie")},
      .terminalCurrents = kMextramTerminalCurrents,
      .isTransistor = true,
      .dissipation = {{&TerminalCurrent<kMextramCollector>, TerminalVoltage<1, 3>},
                      {&TerminalCurrent<kMextramBase>, TerminalVoltage<2, 3>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
