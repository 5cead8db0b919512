// The diode's parameters, its set-up, and its values at a temperature.
#include "engine/common/fatal_error.h"
#include "engine/devices/junction/diode.h"
#include "foundation/text.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Stands in for ron when it is absent or 0, so an idealised diode conducts with 1 mΩ.
constexpr Real kDefaultOnConductance = 1000;  // S
constexpr Real kLeastEg = 0.1;                // V
constexpr Real kLargestFc = 0.95;
constexpr Real kDefaultSidewallGrading = 0.33;

// Any text but "zener" clears the flag and is still accepted.
bool SetDeviceClass(DiodeModel& model, ParamValue& value, RunLog&) {
  model.isZener = EqualsNoCase(value.text, "zener");
  return true;
}

Real PositiveOr(Real value, Real fallback) { return value > 0 ? value : fallback; }

// A resistance of 0 is treated like one not given, so there is no division by zero. The fallback
// is a conductance, not a resistance.
Real ConductanceOr(const std::optional<Real>& resistance, Real fallback) {
  return resistance.value_or(0) != 0 ? 1 / *resistance : fallback;
}

// Converts the card's resistances to conductances. A missing rrev takes the forward
// on-conductance: ron = 0.01 gives 100 S to both sides. The reverse side is set only if vrev was
// given, while both sides share the same off-conductance.
IdealDiode MakeIdealDiode(const DiodeModel& model, Real gmin) {
  const Real on = ConductanceOr(model.ron, kDefaultOnConductance);
  const Real off = ConductanceOr(model.roff, gmin);
  IdealDiode diode{IdealDiodeSide({model.vfwd.value_or(0), on, off, model.ilimit, model.epsilon})};
  if (model.vrev) {
    diode.reverse =
        IdealDiodeSide({*model.vrev, ConductanceOr(model.rrev, on), off, model.revilimit, model.revepsilon});
  }
  return diode;
}

void SetupModel(DiodeModel& model, SimCircuit& circuit) {
  // One idealised parameter is enough to choose this law, even one given as 0, because the test is
  // for presence. The rest of the set-up and the temperature step branch on model.ideal, so it has
  // to exist before they run.
  if (model.IsIdeal()) model.ideal = MakeIdealDiode(model, circuit.options.gmin);
  if (!model.IsIdeal()) {
    // The emission coefficients multiply the thermal voltage that the exponentials divide by.
    // Those of optional currents carry a condition, so that a coefficient whose current is absent
    // does not matter.
    RequirePositive(model.DisplayName(), {{"n", model.n},
                                          {"nr", model.nr, model.isr != 0},
                                          {"nbv", model.nbv, model.bv != 0},
                                          {"nbvl", model.nbvl, model.bv != 0 && model.ibvl != 0}});
    // A negative saturation current would turn its law around; none at all leaves only the other currents. A sidewall
    // capacitance below zero is none.
    RequireNotNegative(model.DisplayName(),
                       {{"is", model.is}, {"isr", model.isr, model.ikf > 0}, {"ibvl", model.ibvl, model.bv != 0}});
    RequireCapacitance(model.DisplayName(), {{"cjo", model.cjo}, {"cjsw", model.cjsw, model.cjsw > 0}});
  }
  if (model.eg < kLeastEg) {
    circuit.log.Printf("%s: Activation energy, Eg=%g, too small, limited to 0.1\n", model.DisplayName(), model.eg);
    // The limit is written back to the model, so each later temperature pass works from the
    // limited value.
    model.eg = kLeastEg;
  }
  if (model.fc > kLargestFc) {
    circuit.log.Notice("%s: coefficient Fc too large, limited to 0.95\n", model.DisplayName());
    model.fc = kLargestFc;
  }
}

// Leaves diode.sidewall null when the perimeter carries neither current nor capacitance, and the
// temperature step relies on that null. An instance's positive perimeter takes precedence over the
// model's.
void SetupSidewall(const DiodeModel& model, DiodeInstance& diode, SimCircuit& circuit) {
  const Real perimeter = PositiveOr(diode.perim, model.perim);
  if (model.isw * perimeter <= 0 && model.cjsw * perimeter <= 0) return;
  DiodeSidewall& sidewall = *(diode.sidewall = std::make_unique<DiodeSidewall>());
  // The junction must already be bound, since its path is the starting point. Without rsw the
  // sidewall shares the junction's inner node; with rsw it starts at a node of its own, fed from
  // the outer anode and so not through rs.
  NodePair path = diode.junction.Path();
  if (model.rsw != 0) path.plus = sidewall.resistance.Setup(circuit, diode, diode.nodes[0], "int2", model.rsw);
  sidewall.branch.Bind(circuit, path);
  circuit.states.Allocate(sidewall.state);
}

// Finds where the conductance reaches gmax. It rises with the voltage, so bisection does.
void StraightenAtConductance(NonidealForwardLaw& law, Real gmax) {
  constexpr Real kLowestVoltage = 0.011;
  constexpr Real kHighestVoltage = 100;
  constexpr Real kResolution = 1e-6;
  const auto isBelow = [&](Real voltage) { return law.CurvedCurrent(Dual<1>::Variable(0, voltage)).slope[0] < gmax; };
  // On this return straightFrom stays infinite, and Current() follows the curve at every voltage.
  if (gmax <= 0 || !isBelow(kLowestVoltage)) return;
  Real low = kLowestVoltage;
  while (low < kHighestVoltage && isBelow(2 * low)) low *= 2;
  // Doubling has left the crossing between low and 2·low, unless it ran out of range. The strides
  // halve from low / 2 and add up to less than low, so the search stays inside. For a crossing at
  // 0.7 V, doubling stops at 0.352, and the strides lead through 0.528, 0.616, 0.66 and 0.682
  // towards 0.7.
  for (Real stride = low / 2; stride > kResolution; stride /= 2) {
    if (isBelow(low + stride)) low += stride;
  }
  law.straightFrom = low;
  // Taken from CurvedCurrent, because Current() at this voltage would already read atStraight.
  // Value and slope both come from the curve, so the line joins it without a step in current or
  // conductance.
  law.atStraight = law.CurvedCurrent(Dual<1>::Variable(0, low));
}

// Sets the ideal law in every case and adds the nonideal one only for recombination or a knee.
// Both are for unit area; diode.size is not applied here.
void WarmForwardCurrent(const DiodeModel& model, DiodeInstance& diode, const JunctionTemperature& temperature,
                        Real potential, const RunOptions& options) {
  const Real is = Max(model.is, 0) * temperature.SaturationFactor(model.eg, model.xti, model.n);
  diode.diffusion = {is, model.n * temperature.Vt(), options};
  // For n below 1 the critical voltage shrinks further, by the root of n: n = 0.25 halves it.
  if (model.n < 1) diode.diffusion.vcrit *= std::sqrt(model.n);
  if (model.isr <= 0 && model.ikf <= 0) return;

  const Real isr = model.isr * temperature.SaturationFactor(model.eg, model.xti, model.nr);
  // The two parts get an infinite limit of their own, because the limit belongs to the combined
  // current: the call below straightens that as a whole. The knee follows the temperature
  // linearly: ikf = 0.1 with tikf = 0.01 and a rise of 50 gives 0.15.
  diode.nonideal = std::make_unique<NonidealForwardLaw>(
      NonidealForwardLaw{.diffusion = {is, diode.diffusion.vt, kInfinity, options.zcrit},
                         .recombination = {isr, model.nr * temperature.Vt(), kInfinity, options.zcrit},
                         .kneeCurrent = model.ikf * (1 + model.tikf * temperature.Rise()),
                         .potential = potential,
                         .grading = model.mj});
  StraightenAtConductance(*diode.nonideal, options.gmax);
}

void WarmReverseCurrent(const DiodeModel& model, DiodeInstance& diode, const JunctionTemperature& temperature,
                        const RunOptions& options) {
  const Real bv = model.bv * TemperatureFactor(model.tbv1, model.tbv2, temperature.Rise());
  // The leakage is part of the current at bv, unless it is more than all of it.
  const Real ibv = PositiveOr(std::abs(model.ibv) - model.leakage, std::abs(model.ibv));
  // With ibv = 1 mA and a leakage of 0.2 mA, the exponential part supplies 0.8 mA. With a leakage
  // of 2 mA the difference is negative, and the full 1 mA is kept.
  diode.breakdown = {bv, ibv, model.nbv * temperature.Vt(), options};
  diode.lowLevelBreakdown = {bv, model.ibvl, model.nbvl * temperature.Vt(), options};
  // Depends on the breakdown record just built, so it must be renewed with it at each temperature.
  diode.lowLevelCurrentAtZero = diode.lowLevelBreakdown.Current(0).value;
  // Uses the card's bv, not the warmed one, so the leakage conductance does not move with
  // temperature. Unlike the currents it already includes the size: size 2, rpar = 1 MΩ and 1 µA at
  // 100 V give 2·(1e-6 + 1e-8) = 2.02e-6 S.
  diode.shuntConductance = diode.size * (QuotientOrZero(1, diode.rpar) + QuotientOrZero(model.leakage, model.bv));
}

// Needs the sidewall made by SetupSidewall. Here the scale is perimeter times m; the area plays no
// part, and the result is for the whole diode.
void WarmSidewall(const DiodeModel& model, DiodeInstance& diode, const JunctionTemperature& temperature,
                  const RunOptions& options) {
  DiodeSidewall& sidewall = *diode.sidewall;
  const Real size = PositiveOr(diode.perim, model.perim) * diode.m;
  const Real n = PositiveOr(model.ns, model.n);
  const Real isw = Max(model.isw, 0) * size * temperature.SaturationFactor(model.eg, model.xti, n);
  sidewall.diffusion = {isw, n * temperature.Vt(), options};

  const Real factor = TemperatureFactor(model.trs1, model.trs2, temperature.Rise());
  sidewall.resistance.Set(TerminalResistance::Warmed(model.rsw, factor), size / diode.n);

  // The grading falls back to a constant of its own, not to mj, whereas the potential, the
  // emission coefficient and fcs below fall back to the junction's values.
  const Real grading = PositiveOr(model.mjsw, kDefaultSidewallGrading);
  const WarmJunction warm(model.cjsw * size, PositiveOr(model.vjsw, model.vj), grading, temperature,
                          JunctionTemperature::PotentialShift(temperature.nominal));
  sidewall.depletion = {Max(warm.capacitance, 0), warm.potential, grading, PositiveOr(model.fcs, model.fc)};
}

}  // namespace

ParamTable<DiodeInstance> DiodeInstanceParams() {
  const ParamTable<DiodeInstance> own = {
      {"off", &DiodeInstance::off},     {"temp", &DiodeInstance::temp, kCelsius}, {"ic", &DiodeInstance::ic},
      {"area", &DiodeInstance::area},   {"rpar", &DiodeInstance::rpar},           {"n", &DiodeInstance::n},
      {"perim", &DiodeInstance::perim},
  };
  return own + MultiplierParams();
}

ParamTable<DiodeModel> DiodeModelParams() {
  using M = DiodeModel;
  // "cjo" and "cj0" write one field, as do "m" and "mj", so the later one on a card counts. In a
  // model "m" is the grading, not the number of parallel strings. The entries with a type but no
  // member have no field here to hold their value.
  const ParamTable<M> own = {
      {"is", &M::is},
      {"n", &M::n},
      {"isr", &M::isr},
      {"nr", &M::nr},
      {"ikf", &M::ikf},
      {"rs", &M::rs},
      {"bv", &M::bv},
      {"ibv", &M::ibv},
      {"nbv", &M::nbv},
      {"ibvl", &M::ibvl},
      {"nbvl", &M::nbvl},
      {"leakage", &M::leakage},
      {"cjo", &M::cjo},
      {"cj0", &M::cjo},
      {"vj", &M::vj},
      {"m", &M::mj},
      {"mj", &M::mj},
      {"fc", &M::fc},
      {"tt", &M::tt},
      {"vp", &M::vp},
      {"perim", &M::perim},
      {"isw", &M::isw},
      {"ns", &M::ns},
      {"rsw", &M::rsw},
      {"cjsw", &M::cjsw},
      {"vjsw", &M::vjsw},
      {"mjsw", &M::mjsw},
      {"fcs", &M::fcs},
      {"eg", &M::eg},
      {"xti", &M::xti},
      {"tbv1", &M::tbv1},
      {"tbv2", &M::tbv2},
      {"tikf", &M::tikf},
      {"trs1", &M::trs1},
      {"trs2", &M::trs2},
      {"kf", &M::kf},
      {"af", &M::af},
      {"noiseless", &M::noiseless},
      {"ron", &M::ron},
      {"roff", &M::roff},
      {"vfwd", &M::vfwd},
      {"vrev", &M::vrev},
      {"rrev", &M::rrev},
      {"ilimit", &M::ilimit},
      {"revilimit", &M::revilimit},
      {"epsilon", &M::epsilon},
      {"revepsilon", &M::revepsilon},
      {"vpk", &M::peakReverseVoltage},
      {"iave", &M::averageCurrent},
      {"type", ParamType::kText, SetDeviceClass},
      {"ipk", ParamType::kReal},
      {"irms", ParamType::kReal},
      {"diss", ParamType::kReal},
      {"mfg", ParamType::kText},
      {"d", ParamType::kFlag},
  };
  return own + ThermalModelParams();
}

void DiodeSetup(DiodeModels& models, SimCircuit& circuit) {
  // All models come first, because the instances read model.ideal to choose their resistance and
  // state.
  for (DiodeModel& model : models.models) SetupModel(model, circuit);
  ForEachInstance(models, [&](const DiodeModel& model, DiodeInstance& diode) {
    const Equation anode = diode.nodes[0];
    const Equation cathode = diode.nodes[1];
    circuit.topology.RecordNodePair(anode, cathode);
    // The number of junctions in series divides the voltage as an emission coefficient does.
    RequirePositive(diode.DisplayName(), {{"n", diode.n}});
    diode.size = diode.area * diode.m;
    diode.inverseN = 1 / diode.n;
    // An idealised diode gets no series resistance, whatever rs says.
    const Equation innerAnode = diode.resistance.Setup(circuit, diode, anode, "int1", model.ideal ? 0 : model.rs);
    diode.junction.Bind(circuit, {innerAnode, cathode});
    // Leaves only this instance's call. The idealised diode needs one voltage as its state and has
    // neither charge nor sidewall.
    if (model.ideal) return circuit.states.Allocate(diode.idealVoltage);
    circuit.states.Allocate(diode.state);
    SetupSidewall(model, diode, circuit);
  });
}

// Recomputes everything from the card's values, never from earlier warmed ones, so it can run
// again at another temperature without the corrections adding up. DiodeSetup must have run, since
// size, ideal and sidewall are read here.
void DiodeTemperature(DiodeModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DiodeModel& model, DiodeInstance& diode) {
    diode.kelvin = model.InstanceTemperature(diode.temp, circuit);
    // Cleared before the idealised diode returns, so that one never counts as plain.
    diode.plain = false;
    if (model.ideal) return;
    const JunctionTemperature temperature{diode.kelvin, model.NominalTemperature(circuit)};
    // The capacitance is scaled by size here, while the forward and breakdown currents stay those
    // of unit area.
    const WarmJunction warm(model.cjo * diode.size, model.vj, model.mj, temperature,
                            JunctionTemperature::PotentialShift(temperature.nominal));
    if (warm.potentialWasRaised)
      circuit.log.Printf("%s: Temperature adjusted diode Vj too small.\n", diode.DisplayName());
    diode.depletion = {warm.capacitance, warm.potential, model.mj, model.fc};
    diode.storesCharge = diode.depletion.HoldsCharge() || model.tt != 0;

    const Real factor = TemperatureFactor(model.trs1, model.trs2, temperature.Rise());
    // Resistances add along a string and parallel strings share the current, hence size over n:
    // area 1, m = 4 and n = 2 give a factor of 2.
    diode.resistance.Set(TerminalResistance::Warmed(model.rs, factor), diode.size / diode.n);
    WarmForwardCurrent(model, diode, temperature, warm.potential, circuit.options);
    WarmReverseCurrent(model, diode, temperature, circuit.options);
    if (diode.sidewall) WarmSidewall(model, diode, temperature, circuit.options);
    // Has to come last, as it reads what the steps above set. A series resistance or a shunt
    // conductance does not stop a diode from being plain.
    diode.plain = diode.diffusion.Conducts() && !diode.storesCharge && !diode.nonideal &&
                  diode.breakdown.breakdownVoltage == 0 && !diode.sidewall;
  });
}

}  // namespace orvane::ORVANE_PRECISION
