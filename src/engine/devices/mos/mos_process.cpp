/*
 * Turns a card given by its oxide and doping into electrical values, and moves these to the
 * temperature of each instance. `Derive` has to go first, as the warming reads the `derived`
 * values that it fills. `SetUpProcessMos` then settles an instance's size and nodes, and
 * `WarmProcessMos` writes what a load reads into its hot part. The caller hands in the last
 * warming, so that neighbouring instances of one model at one temperature share the work.
 */
#include "engine/devices/mos/mos_process.h"

#include "engine/devices/card_values.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kIntrinsicDensity = 1.45e16;  // 1/m³
constexpr Real kCubicCentimetre = 1e-6;      // m³
constexpr Real kUsualPhi = 0.6;              // V
// The logarithm nears 0 as the doping nears the intrinsic density; this floor keeps the derived
// potential, and with it its root, above 0.
constexpr Real kLeastDerivedPhi = 0.1;
constexpr Real kLeastWarmPhi = 1e-3;  // Heat takes the potential below 0, where it has no root.

// Work functions against the oxide, in volts.
constexpr Real kAluminiumWorkFunction = 3.2;
constexpr Real kSiliconAffinity = 3.25;

Real FlatBandVoltage(const ProcessModel& model, Real bandGap) {
  const Real midGap = kSiliconAffinity + bandGap / 2;
  // With `tpg` 1 an n-channel gate comes to 3.25 V, the affinity alone, and with -1 to 3.25 V plus
  // the whole gap; a p-channel device swaps the two.
  const Real gate = model.tpg == 0 ? kAluminiumWorkFunction : midGap - model.tpg * model.polarity * bandGap / 2;
  const Real substrate = midGap + model.polarity * model.derived.phi / 2;
  return gate - substrate - model.nss / kSquareCentimetre * kElectronCharge / model.cox;
}

// The order counts: the threshold needs phi and gamma, and `cox` must be set before the call. A
// value on the card wins over the derived one, and the later steps build on it.
void DeriveFromDoping(ProcessModel& model, Real doping, Real kelvin) {
  ProcessModel::Derived& derived = model.derived;
  derived.phi =
      model.phi.value_or(Max(2 * ThermalVoltage(kelvin) * std::log(doping / kIntrinsicDensity), kLeastDerivedPhi));
  derived.gamma = model.gamma.value_or(std::sqrt(2 * kSiliconPermittivity * kElectronCharge * doping) / model.cox);
  derived.vto = model.vto.value_or(FlatBandVoltage(model, JunctionTemperature::BandGap(kelvin)) +
                                   model.polarity * (derived.gamma * std::sqrt(derived.phi) + derived.phi));
  derived.depletionCoefficient = std::sqrt(2 * kSiliconPermittivity / (kElectronCharge * doping));
}

void WarmThreshold(const ProcessModel& model, ProcessWarming& warming, const JunctionTemperature& temperature) {
  const ProcessModel::Derived& card = model.derived;
  const WarmSurface surface(card.phi, model.polarity, temperature);
  warming.phi = Max(surface.phi, kLeastWarmPhi);
  warming.rootPhi = std::sqrt(warming.phi);
  // Takes the card's body term off the threshold; the next line puts the warm one on. The polarity
  // makes a p-channel threshold of -0.7 V count as 0.7 V.
  warming.vbi = model.polarity * (card.vto + surface.thresholdShift) - card.gamma * std::sqrt(Max(card.phi, 0));
  warming.threshold = warming.vbi + card.gamma * warming.rootPhi;
}

}  // namespace

bool ProcessModel::Derive(const SimCircuit& circuit) {
  RequireMeaningfulCard(*this);
  // A thickness below 0 would turn the oxide's capacitance around, and with it the transconductance that it gives.
  RequireNotNegative(DisplayName(), {{"tox", tox}, {"u0", u0, !kp && (tox != 0 || defaultTox != 0)}});
  derived = {vto.value_or(0), kp.value_or(defaultKp), gamma.value_or(0), phi.value_or(kUsualPhi)};
  const Real thickness = tox != 0 ? tox : defaultTox;
  if (thickness == 0) return true;
  cox = kOxidePermittivity / thickness;
  // With `tox` 1e-7, `u0` 600 and a factor of 1, `cox` is 3.45e-4 F/m² and kp is 600 · 1e-4 ·
  // 3.45e-4 = 2.07e-5 A/V².
  derived.kp = kp.value_or(kpPerMobility * u0 * kSquareCentimetre * cox);
  if (!nsub) return true;
  if (*nsub <= kIntrinsicDensity * kCubicCentimetre) return false;
  DeriveFromDoping(*this, *nsub / kCubicCentimetre, NominalTemperature(circuit));
  return true;
}

ParamTable<ProcessModel> ProcessModelParams() {
  using M = ProcessModel;
  const ParamTable<M> own = {{"vt0", &M::vto}, {"tox", &M::tox},   {"u0", &M::u0},   {"uo", &M::u0},
                             {"ld", &M::ld},   {"nsub", &M::nsub}, {"tpg", &M::tpg}, {"nss", &M::nss}};
  return own + MosModelParams();
}

void FailLowDoping(const ProcessModel& model) { FatalError("%s: Nsub < Ni", FormatInstanceName(model.DisplayName())); }

JunctionWarming JunctionWarmingOf(const ProcessModel& model, const JunctionTemperature& temperature) {
  const Real nominalShift = temperature.PotentialShift(temperature.nominal);
  // A capacitance of 1 makes the warm capacitance a bare factor, which serves instances of any
  // size.
  const WarmJunction bottom(1, model.pb, model.mj, temperature, nominalShift);
  const WarmJunction sidewall(1, model.pb, model.mjsw, temperature, nominalShift);
  return {temperature.Vt(), SiliconLeakageFactor(temperature), bottom.potential, bottom.capacitance,
          sidewall.capacitance};
}

void SetUpProcessMos(const ProcessModel& model, MosInstance& mos, SimCircuit& circuit) {
  mos.SettleGeometry(model, circuit.options);
  mos.leff = *mos.geometry->l - 2 * model.ld;
  mos.weff = *mos.geometry->w - 2 * model.wd;
  mos.Connect(model, circuit);
  mos.WarmResistances(model, 1);
}

void WarmProcessMos(const ProcessModel& model, MosInstance& mos, const SimCircuit& circuit, ProcessWarming& last) {
  mos.kelvin = model.InstanceTemperature(mos.conditions->temp, circuit);
  const Real nominal = model.NominalTemperature(circuit);
  // The key is the model's address and the two temperatures, not the card's values, so `last` must
  // not outlive a change of the card.
  if (last.model != &model || last.kelvin != mos.kelvin || last.nominal != nominal) {
    const JunctionTemperature temperature{mos.kelvin, nominal};
    last = {.model = &model, .kelvin = mos.kelvin, .nominal = nominal, .mobilityFactor = MobilityFactor(temperature)};
    WarmThreshold(model, last, temperature);
    last.junctions = JunctionWarmingOf(model, temperature);
  }
  MosHot& hot = mos.HotPart();
  hot.beta = model.derived.kp * last.mobilityFactor * mos.weff / mos.leff;
  hot.phi = last.phi;
  hot.rootPhi = last.rootPhi;
  hot.vbi = last.vbi;
  mos.threshold = last.threshold;
  mos.WarmJunctions(model, last.junctions, circuit.options);
}

}  // namespace orvane::ORVANE_PRECISION
