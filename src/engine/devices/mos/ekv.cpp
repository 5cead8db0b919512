/*
 * Carries an EKV card through a simulation and hands the steps to the engine in one `DeviceType`.
 * Preparation bounds the card's values, setup derives the effective sizes, and the temperature
 * step turns both into the warm values that a load reads, so that order has to hold. A load
 * evaluates the channel at the forward voltages and passes the result to `MeyerMosInstance::Load`.
 * Noise comes last, since it reads the two levels and the operating point that a small-signal load
 * leaves in the instance.
 */
#include "engine/devices/mos/ekv.h"

#include "engine/devices/card_values.h"
#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kUsualThreshold = 0.5;        // V
constexpr Real kUsualThresholdDrift = 1e-3;  // V/K
constexpr Real kLeastPotential = 0.1;        // V
constexpr Real kLeastWarmPotential = 1e-3;   // Heat takes a potential below 0, where it has no root.
constexpr Real kLargestFc = 0.99;

using EkvModels = ModelList<EkvModel, EkvInstance>;
using M = EkvModel;

const ParamTable<M> kEkvModelParams = {
    {"ekvint", &M::ekvint}, {"kp", &M::kp},         {"cox", &M::cox},     {"xj", &M::xj},
    {"dw", &M::dw},         {"dl", &M::dl},         {"theta", &M::theta}, {"e0", &M::e0},
    {"ucrit", &M::ucrit},   {"lambda", &M::lambda}, {"weta", &M::weta},   {"leta", &M::leta},
    {"q0", &M::q0},         {"lk", &M::lk},         {"iba", &M::iba},     {"ibb", &M::ibb},
    {"ibn", &M::ibn},       {"nlevel", &M::nlevel}, {"kf", &M::kf},       {"af", &M::af},
    {"tcv", &M::tcv},       {"bex", &M::bex},       {"ucex", &M::ucex},   {"ibbt", &M::ibbt},
    {"xti", &M::xti},       {"tr1", &M::tr1},       {"tr2", &M::tr2},     {"tnom", &M::tnom, kCelsius},
};

// Cards written for other versions of the model hold these.
const ParamTable<M> kIgnoredEkvParams = {
    {"nqs", ParamType::kReal}, {"satlim", ParamType::kReal}, {"jsw", ParamType::kReal}, {"n", ParamType::kReal},
    {"tt", ParamType::kReal},  {"pbsw", ParamType::kReal},   {"rsc", ParamType::kReal}, {"rdc", ParamType::kReal},
};

// `cox` only has to be positive, because the threshold shift and the channel equations divide by
// it. The two potentials are raised instead of refused, and an `fc` of 1 or more becomes 0.99,
// which keeps 1 - fc above 0.
void EkvPrepare(EkvModels& models, SimCircuit&) {
  for (EkvModel& model : models.models) {
    RequireMeaningfulCard(model);
    model.phi = Max(*model.phi, kLeastPotential);
    model.pb = Max(model.pb, kLeastPotential);
    if (model.fc >= 1) model.fc = kLargestFc;
    RequirePositive(model.DisplayName(), {{"cox", model.cox}});
  }
}

void EkvSetup(EkvModels& models, SimCircuit& circuit) {
  ForEachListedInstance(models, [&](const EkvModel& model, EkvInstance& mos) {
    if (mos.m == 0) {
      FatalError(
          "EKV mfactor can not be specified as zero.  Please delete the device if you don't want it in the "
          "simulation.");
    }
    // The geometry must be settled first, as the next two lines read it. `dl` and `dw` are added
    // once, not per side: a length of 1 µm with a `dl` of -0.1 µm leaves 0.9 µm.
    mos.SettleGeometry(model, circuit.options);
    mos.leff = *mos.geometry->l + model.dl;
    mos.weff = *mos.geometry->w + model.dw;
    mos.Connect(model, circuit);
    mos.AllocateCharges(circuit);
  });
}

// The pocket implants of a short channel raise its threshold.
Real ReverseShortChannelShift(const EkvModel& model, Real leff) {
  if (model.q0 == 0) return 0;
  // With `leff` equal to `lk` this is 0.252, and the shift is about 1.27 q0/cox. A longer channel
  // makes it grow in proportion, so the shift fades with the square of the length. The constant
  // under the root rounds the corner at 0.
  const Real length = 0.28 * (leff / model.lk - 0.1);
  return 2 * model.q0 / model.cox / Square(1 + (length + std::sqrt(Square(length) + 0.001936)) / 2);
}

// At the nominal temperature the ratio is 1, both corrections vanish and the potential comes back
// unchanged. The floor matters because callers take a root of the result.
Real WarmPotential(Real potential, const JunctionTemperature& temperature) {
  const Real ratio = temperature.Ratio();
  const Real gapShift = temperature.BandGap(temperature.kelvin) - ratio * temperature.BandGap(temperature.nominal);
  return Max(potential * ratio + gapShift - 3 * temperature.Vt() * std::log(ratio), kLeastWarmPotential);
}

void WarmChannel(const EkvModel& model, EkvInstance& mos, const JunctionTemperature& temperature) {
  // A given drift has the sign of the threshold; the default lowers that of either polarity.
  const Real drift = model.tcv ? model.polarity * *model.tcv : kUsualThresholdDrift;
  // Thresholds are held as for an n-channel device: a `vto` of -0.5 with polarity -1 becomes 0.5.
  // A drift of 1e-3 over a rise of 50 K then lowers it to 0.45.
  mos.threshold = (model.vto ? model.polarity * *model.vto : kUsualThreshold) - drift * temperature.Rise();
  mos.vt = temperature.Vt();
  mos.phi = WarmPotential(*model.phi, temperature);
  mos.rootPhi = std::sqrt(mos.phi);
  mos.beta = *model.kp * std::pow(temperature.Ratio(), model.bex) * mos.weff / mos.leff;
  mos.ucrit = model.ucrit * std::pow(temperature.Ratio(), model.ucex);
  mos.ibb = model.ibb * (1 + model.ibbt * temperature.Rise());
  // Needs the threshold, `phi` and `rootPhi` set above, and `leff` from the setup. With no
  // short-channel shift, a gate at the threshold gets the effective voltage phi + gamma·√phi,
  // whose surface potential is `phi`, so the pinch-off voltage there is 0 apart from smoothing and
  // charge sharing.
  mos.gateOffset = mos.phi + *model.gamma * mos.rootPhi - mos.threshold - ReverseShortChannelShift(model, mos.leff);
}

JunctionWarming WarmingOf(const EkvModel& model, const JunctionTemperature& temperature) {
  constexpr Real kPermittivityDrift = 4e-4;  // 1/K
  const Real potential = WarmPotential(model.pb, temperature);
  // Is 0 at the nominal temperature, so both capacitance factors are then 1. If 50 K take the
  // potential to 0.9 of `pb`, it is 1 + 0.02 - 0.9 = 0.12, and an `mj` of 0.5 gives a factor of
  // 1.06.
  const Real growth = 1 + kPermittivityDrift * temperature.Rise() - potential / model.pb;
  return {temperature.Vt(), std::pow(temperature.Ratio(), model.xti) * SiliconLeakageFactor(temperature), potential,
          1 + model.mj * growth, 1 + model.mjsw * growth};
}

void EkvTemperature(EkvModels& models, SimCircuit& circuit) {
  ForgetJunctionLaws(models);
  ForEachInstance(models, [&](const EkvModel& model, EkvInstance& mos) {
    mos.kelvin = mos.conditions->temp.value_or(circuit.temperature);
    const JunctionTemperature temperature{mos.kelvin, model.NominalTemperature(circuit)};
    WarmChannel(model, mos, temperature);
    mos.WarmJunctions(model, WarmingOf(model, temperature), circuit.options);
    // The resistances take the relative rise, not kelvins: 330 K against a nominal 300 K passes
    // 0.1, so `tr1` and `tr2` have no unit.
    mos.WarmResistances(model, TemperatureFactor(model.tr1, model.tr2, temperature.Ratio() - 1));
  });
}

void EkvLoad(EkvModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // Other modes draw no current from the gate capacitances, so their slopes are not worked out
  // there.
  const bool withCapacitances = circuit.InMode(kModeTransient | kModeTransientOp | kModeInitSmallSignal);
  ForEachInstance(models, worker, [&](const EkvModel& model, EkvInstance& mos) {
    const MosVoltages at = mos.Bias(circuit, worker);
    // The equations see the forward voltages, but `Load` gets the device's own, from which it
    // turns the results back when the channel is reversed.
    mos.Load(at, EkvEvaluate(model, mos, at.Forward(), withCapacitances), circuit, worker);
  });
}

// That whose thermal noise the channel has.
Real NoiseConductance(const EkvModel& model, const EkvInstance& mos) {
  const auto [gm, gds, gmbs] = mos.operatingPoint->channel.current.slope;
  if (model.nlevel == 1) return 2 * std::abs(gm) / 3;
  const Real level = mos.forwardLevel;
  const Real ratio = mos.reverseLevel / level;
  const Real root = std::sqrt(ratio);
  // In saturation the ratio is near 0, and the factor goes from 1/2 in weak inversion to 2/3 in
  // strong. With equal levels at both ends it goes from 1/2 to 1.
  return std::abs(gm + gds + gmbs) * (2 * level / 3 * (ratio + root + 1) + (1 + ratio) / 2) /
         ((level + 1) * (root + 1));
}

// In A²/Hz.
Real FlickerDensity(const EkvModel& model, const EkvInstance& mos, Real frequency) {
  const MosOperatingPoint& point = *mos.operatingPoint;
  if (model.nlevel == 1) {
    // The current may have either sign, so its magnitude is taken before the power, which need not
    // be whole.
    return model.kf * std::pow(std::abs(point.drainCurrent), model.af) / (frequency * Square(mos.leff) * model.cox);
  }
  return model.kf * model.af * Square(point.channel.current.slope[kByVgs]) /
         (std::pow(frequency, model.af) * mos.capacitances->oxide);
}

void EkvNoise(EkvModels& models, const SimCircuit&, NoiseRecord& noise) {
  ForEachInstance(models, [&](const EkvModel& model, const EkvInstance& mos) {
    // Both channel sources share this gain; the resistances bring their own.
    const Real gain = mos.ChannelNoiseGain(noise);
    noise.AddSources(mos, {{".rd", mos.ResistanceNoise(kDrain, noise)},
                           {".rs", mos.ResistanceNoise(kSource, noise)},
                           {".sid", gain * 4 * kBoltzmann * mos.kelvin * NoiseConductance(model, mos)},
                           {".fid", gain * FlickerDensity(model, mos, noise.frequency)}});
  });
}

// The kind has no columns in that table.
void EkvPrintOperatingPoint(EkvModels&, const SimCircuit&, OpTable& table) { table.SetTitle(kMosfetTableTitle); }

}  // namespace

DeviceType EkvType() {
  DeviceType type = MeyerMosType<EkvModels>(DeviceKind::kEkv);
  type.instanceParams = MosInstanceParams() + ParamTable<MosInstance>{{"m", &MosInstance::m}};
  // The ignored names are bound to no member, so a card may give them without effect on the model.
  type.modelParams = kEkvModelParams + kIgnoredEkvParams + MosModelParams();
  type.prepare = EkvPrepare;
  type.setup = EkvSetup;
  type.temperature = EkvTemperature;
  type.load = EkvLoad;
  type.noise = EkvNoise;
  type.printOperatingPoint = EkvPrintOperatingPoint;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
