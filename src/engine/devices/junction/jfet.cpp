// The junction field-effect transistor: a square-law channel with a doping tail, and impact ionization.
#include "engine/devices/junction/junction_fet.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kBandGap = 1.11;  // V
constexpr Real kLargestFc = 0.95;
constexpr Real kAbruptGrading = 0.5;
constexpr int kBiasDependentNoiseLevel = 3;

struct JfetModel : JunctionFetModel {
  // With b = 1 the doping tail, made from 1 - b, is zero, so a card that leaves b alone has a pure
  // square law. The base has beta = 0, with which the channel would carry nothing.
  JfetModel() {
    beta = 1e-4;
    b = 1;
  }

  Real n = 1;
  Real isr = 0;
  Real nr = 2;
  Real mj = kAbruptGrading;
  Real alpha = 0;  // Impact ionization, in 1/V, and its knee voltage.
  Real vk = 0;
  Real xti = 3;
  Real vtotc = 0;
  Real betatce = 0;  // %/K
  int nlev = 0;
  Real gdsnoi = 1;

  // (1 - b) / (pb - vto), from the card's values before any change by temperature. The factor b +
  // dopingTail * drive is then b at pinch-off and 1 when the gate reaches pb: with b = 0.7, pb = 1
  // and vto = -2 the tail is 0.1 per volt, and a drive of 3 V gives 0.7 + 0.3 = 1.
  Real dopingTail = 0;  // Made by `prepare`.
};

struct JfetInstance : JunctionFetInstance {
  DepletionLayer gateSourceLayer;
  DepletionLayer gateDrainLayer;
  Real potential = 0;
  Real kelvin = 0;
  std::optional<Real> temp;
};

using JfetModels = ModelList<JfetModel, JfetInstance>;
using Fet = JunctionFetInstance;

const ParamTable<Fet> kFetInstanceParams = {
    {"off", &Fet::off},      {"area", &Fet::area},
    {"m", &Fet::m},          {"ic-vds", &Fet::icVds},
    {"ic-vgs", &Fet::icVgs}, {"ic", ParamType::kRealVector, SetInitialVoltages<Fet, &Fet::icVds, &Fet::icVgs>},
};

// On the card `m` is another name for the grading exponent `mj`; on the instance line it
// multiplies the device. `mfg` is accepted but has no field.
const ParamTable<JfetModel> kJfetModelParams = {
    {"njf", ParamType::kFlag, SetPolarity<JfetModel, 1>},
    {"pjf", ParamType::kFlag, SetPolarity<JfetModel, -1>},
    {"n", &JfetModel::n},
    {"isr", &JfetModel::isr},
    {"nr", &JfetModel::nr},
    {"m", &JfetModel::mj},
    {"mj", &JfetModel::mj},
    {"alpha", &JfetModel::alpha},
    {"vk", &JfetModel::vk},
    {"xti", &JfetModel::xti},
    {"vtotc", &JfetModel::vtotc},
    {"betatce", &JfetModel::betatce},
    {"nlev", &JfetModel::nlev},
    {"gdsnoi", &JfetModel::gdsnoi},
    {"mfg", ParamType::kText},
};

void JfetPrepare(JfetModels& models, SimCircuit& circuit) {
  for (JfetModel& model : models.models) {
    RequirePositive(model.DisplayName(), {{"n", model.n}, {"nr", model.nr}});
    RequireNotNegative(model.DisplayName(), {{"isr", model.isr}});
    model.dopingTail = QuotientOrZero(1 - model.b, model.pb - model.vto);
    // `WarmGateLayers` copies fc into both layers, so the limit has to be in place before the
    // temperatures are set.
    if (model.fc <= kLargestFc) continue;
    circuit.log.Notice("%s: Depletion cap. coefficient too large, limited to .95\n", model.DisplayName());
    model.fc = kLargestFc;
  }
}

// The way from the reference temperature has rules of its own here: the emission coefficient scales the potential's
// shift, and the capacitance changes as that of an abrupt junction.
void WarmGateLayers(const JfetModel& model, JfetInstance& jfet, const JunctionTemperature& temperature) {
  const Real reference = temperature.ReferencePotential(model.pb, temperature.PotentialShift(temperature.nominal));
  jfet.potential = temperature.WarmPotential(reference, model.n * temperature.PotentialShift(temperature.kelvin));
  // The divisor takes the card's capacitance back from the nominal temperature to the reference
  // with the card's own mj; the dividend takes it on to the device's temperature. The area is in
  // here but m is not, since `JunctionFetInstance::Load` multiplies by it.
  const Real scale = jfet.area *
                     temperature.CapacitanceFactor(temperature.kelvin, jfet.potential, reference, kAbruptGrading) /
                     temperature.CapacitanceFactor(temperature.nominal, model.pb, reference, model.mj);
  jfet.gateSourceLayer = {model.cgs * scale, jfet.potential, model.mj, model.fc};
  jfet.gateDrainLayer = {model.cgd * scale, jfet.potential, model.mj, model.fc};
}

void JfetTemperature(JfetModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const JfetModel& model, JfetInstance& jfet) {
    jfet.kelvin = model.InstanceTemperature(jfet.temp, circuit);
    const JunctionTemperature temperature{jfet.kelvin, model.NominalTemperature(circuit)};
    jfet.vto = model.vto + model.vtotc * temperature.Rise();
    // A change in percent per kelvin, compounded: betatce = -0.5 and a rise of 40 K give 1.01^-20,
    // or about 0.82 of the card's beta.
    jfet.beta = jfet.area * model.beta * std::pow(Real{1.01}, model.betatce * temperature.Rise());

    const Real is = jfet.area * model.is * temperature.SaturationFactor(kBandGap, model.xti, model.n);
    jfet.gate = {is, model.n * temperature.Vt(), circuit.options};
    Real isr = jfet.area * model.isr;
    // With the setting on, isr stays at the card's value times the area, while the exponential
    // below still follows the temperature through nr * Vt.
    if (!circuit.settings.noJfetTempAdjIsr) isr *= temperature.SaturationFactor(kBandGap, model.xti, model.nr);
    jfet.recombination = {isr, model.nr * temperature.Vt(), circuit.options};
    WarmGateLayers(model, jfet, temperature);
  });
}

FetQuantity GateCurrent(const JfetModel& model, const JfetInstance& jfet, const FetQuantity& voltage) {
  const FetQuantity diffusion = jfet.gate.Current(voltage);
  if (!jfet.recombination.Conducts()) return diffusion;
  return diffusion + jfet.recombination.Current(voltage) * GenerationFactor(voltage, jfet.potential, model.mj);
}

FetQuantity ForwardChannelCurrent(const JfetModel& model, const JfetInstance& jfet, const FetQuantity& gateDrive,
                                  const FetQuantity& vds) {
  // What the channel carries when one end of it is pinched off and the other has this drive.
  const auto saturated = [&](const FetQuantity& drive) { return Square(drive) * (model.b + model.dopingTail * drive); };
  // The ohmic current is the difference between what the drives at the two ends would carry. With
  // b = 1 and a drive of 2 V, vds = 1 gives 4 - 1 = 3, and any vds from 2 V up gives 4. Value and
  // slope agree where the cases meet, because `saturated` and its slope vanish at zero drive. The
  // lambda factor stands in both regions for the same reason: applied to one alone, it would make
  // the current jump.
  const FetQuantity shape = gateDrive > vds ? saturated(gateDrive) - saturated(gateDrive - vds) : saturated(gateDrive);
  return jfet.beta * (1 + model.lambda * vds) * shape;
}

// The current into the gate from the pinched-off end of the channel, where the gate has the voltage `voltage`.
FetQuantity ImpactIonization(const JfetModel& model, const JfetInstance& jfet, const FetQuantity& voltage,
                             const FetQuantity& channelCurrent) {
  const FetQuantity beyondPinchOff = jfet.vto - voltage;
  // The first test also keeps the division below from meeting zero. With vto = -2 and vgd = -6 the
  // end is 4 V beyond pinch-off; alpha = 0.1 and vk = 20 then give 0.1 * 4 * exp(-5), about 0.0027
  // of the channel current.
  if (beyondPinchOff.value <= 0 || channelCurrent.value <= 0) return 0;
  return model.alpha * channelCurrent * beyondPinchOff * Exp(-model.vk / beyondPinchOff);
}

void JfetLoad(JfetModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const JfetModel& model, JfetInstance& jfet) {
    const auto [vgs, vgd] = jfet.Bias(circuit, worker);
    const auto forward = [&](const auto& drive, const auto& vds) {
      return ForwardChannelCurrent(model, jfet, drive, vds);
    };
    FetEvaluation one{.channel = SymmetricChannelCurrent(vgs, vgd, jfet.vto, forward),
                      .gateSource = GateCurrent(model, jfet, vgs),
                      .gateDrain = GateCurrent(model, jfet, vgd),
                      .gateSourceCharge = jfet.gateSourceLayer.StoredCharge(vgs),
                      .gateDrainCharge = jfet.gateDrainLayer.StoredCharge(vgd)};
    if (model.alpha != 0) {
      // Subtracted because `gateDrain` counts current from the gate to the drain, and this one
      // runs the other way. The source end gets the negated channel current, which is positive
      // only when the device runs in reverse, so at most one of the two terms differs from zero.
      one.gateDrain -= ImpactIonization(model, jfet, vgd, one.channel);
      one.gateSource -= ImpactIonization(model, jfet, vgs, -one.channel);
    }
    jfet.Load(one, circuit, worker);
  });
}

// Unlike two thirds of gm, this holds in the ohmic region too.
Real BiasDependentNoiseConductance(const JfetModel& model, const JfetInstance& jfet, const JunctionFetState& state) {
  const Real drive = Max(state.vgs, state.vgd) - jfet.vto;
  if (drive <= 0) return 0;
  // 1 without a drain voltage, 0 from saturation on. The last factors of the result thus fall from
  // 2/3 * 3/2 = 1 to the classic 2/3; halfway, at 0.5, they give 2/3 * 1.75 / 1.5, about 0.78. The
  // return above keeps `drive` from being a zero divisor.
  const Real openness = Max(1 - std::abs(state.vgs - state.vgd) / drive, 0);
  const Real betaOfUnitArea = jfet.beta / jfet.area;
  return jfet.m * model.gdsnoi * betaOfUnitArea * drive * 2 / 3 * (1 + openness + Square(openness)) / (1 + openness);
}

void JfetNoise(JfetModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const JfetModel& model, const JfetInstance& jfet) {
    // The classic value comes from the channel as it was loaded, for all m devices; the other is
    // worked out from the stored voltages and brings in m itself.
    const Real conductance = model.nlev < kBiasDependentNoiseLevel
                                 ? jfet.ClassicNoiseConductance()
                                 : BiasDependentNoiseConductance(model, jfet, circuit.states[jfet.state]);
    jfet.AddNoise(conductance, jfet.kelvin, noise);
  });
}

void JfetPrintOperatingPoint(JfetModels& models, const SimCircuit& circuit, OpTable& table) {
  ForEachInstance(models, [&](const JfetModel&, const JfetInstance& jfet) {
    jfet.AddOpColumn("JFET Transistors", circuit, table);
  });
}

}  // namespace

// Starts from the operations shared with the MESFET and adds those that depend on the JFET's own
// card. `temp` belongs to `JfetInstance`, so its table is joined here with that of the common
// base.
DeviceType JfetType() {
  DeviceType type = JunctionFetType<JfetModels>(DeviceKind::kJfet);
  type.instanceParams = ParamTable<JfetInstance>{{"temp", &JfetInstance::temp, kCelsius}} + kFetInstanceParams;
  type.modelParams = kJfetModelParams + JunctionFetModelParams() + ThermalModelParams();
  type.prepare = JfetPrepare;
  type.temperature = JfetTemperature;
  type.load = JfetLoad;
  type.printOperatingPoint = JfetPrintOperatingPoint;
  type.noise = JfetNoise;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
