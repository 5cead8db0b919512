// The MOSFET of level 3: the semi-empirical short-channel model.
#include "engine/devices/card_values.h"
#include "engine/devices/mos/classic_mos.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kFeedbackScale = 8.15e-22;            // F·m
constexpr Real kLeastSaturationConductance = 1e-12;  // S

struct Mos3Model : ClassicMosModel {
  static constexpr MosLevel kLevel = {3, 2e-8, 8e-7, 2e-6};

  Mos3Model() {
    defaultTox = kUsualOxideThickness;
    mjsw = 0.33;
  }

  Real eta = 0;
  Real delta = 0;
  Real xj = 0;
  Real theta = 0;
  Real vmax = 0;
  Real kappa = 0.2;
  Real nfs = 0;  // 1/cm²
};

// The channel of this level reads the length and the temperature too.
struct Mos3Hot : ClassicMosHot {
  Real leff = 0;
  Real kelvin = 0;
  Real mobility = 0;  // m²/Vs, at the device's temperature.
  // Of the drawn width, for the threshold: its narrow-channel term and the share of the surface states.
  Real narrowness = 0;
  Real surfaceStates = 0;
};

struct Mos3Instance : ClassicMosInstance {
  using Hot = Mos3Hot;
};

using Mos3Models = ModelList<Mos3Model, Mos3Instance>;

const ParamTable<Mos3Model> kMos3ModelParams = {
    {"eta", &Mos3Model::eta},   {"delta", &Mos3Model::delta}, {"xj", &Mos3Model::xj},   {"theta", &Mos3Model::theta},
    {"vmax", &Mos3Model::vmax}, {"kappa", &Mos3Model::kappa}, {"nfs", &Mos3Model::nfs}, {"xqc", ParamType::kReal},
};

void Mos3Prepare(Mos3Models& models, SimCircuit& circuit) {
  for (Mos3Model& model : models.models) {
    // The saturation velocity is taken over the mobility.
    RequirePositive(model.DisplayName(), {{"u0", model.u0, model.vmax != 0}});
    if (!model.Prepare(model.kLevel, circuit)) FailLowDoping(model);
  }
}

void Mos3Temperature(Mos3Models& models, SimCircuit& circuit) {
  ProcessWarming warming;
  ForgetJunctionLaws(models);
  ForEachInstance(models, [&](const Mos3Model& model, Mos3Instance& mos) {
    WarmProcessMos(model, mos, circuit, warming);
    Mos3Hot& hot = HotOf(mos);
    hot.mobility = model.u0 * kSquareCentimetre * MobilityFactor({mos.kelvin, model.NominalTemperature(circuit)});
    const Real width = *mos.geometry->w;
    hot.narrowness = model.delta * kPi / 2 * kSiliconPermittivity / (model.cox * width);
    hot.surfaceStates = kElectronCharge * model.nfs / kSquareCentimetre * width / (model.cox * mos.weff);
    hot.leff = mos.leff;
    hot.kelvin = mos.kelvin;
  });
}

// The share of the bulk's charge that the gate controls, after Dang's fit of the junctions' cylindrical edges.
MosQuantity ShortChannelFactor(const Mos3Model& model, const Mos3Hot& mos, const MosQuantity& root) {
  const Real xd = model.derived.depletionCoefficient;
  if (model.xj == 0 || xd == 0) return 1;
  const MosQuantity depth = xd / model.xj * root;
  const MosQuantity edge = 0.0631353 + (0.8013292 - 0.01110777 * depth) * depth;
  const Real lateral = model.ld / model.xj;
  return 1 - model.xj / mos.leff * ((edge + lateral) * Sqrt(1 - Square(depth / (1 + depth))) - lateral);
}

struct Threshold {
  Threshold(const Mos3Model& model, const Mos3Hot& mos, const MosVoltages& at) {
    const MosQuantity root = SmoothSurfaceRoot(mos, at.Vbs());
    const MosQuantity gamma = model.derived.gamma * ShortChannelFactor(model, mos, root);
    const Real narrowness = mos.narrowness;
    const MosQuantity bulkCharge = (gamma + narrowness * root) * root;
    const Real feedback = model.eta * kFeedbackScale / (model.cox * mos.leff * Square(mos.leff));
    vth = mos.vbi - feedback * at.Vds() + bulkCharge;
    body = 1 + narrowness + gamma / (4 * root);
    if (model.nfs == 0) return;
    swing = ThermalVoltage(mos.kelvin) * (1 + mos.surfaceStates + bulkCharge / (2 * Square(root)));
  }

  MosQuantity vth;
  MosQuantity body;   // How much faster than the channel's voltage its charge falls off.
  MosQuantity swing;  // The gate voltage for which the current falls by e in weak inversion; 0 without that.
};

// The channel in strong inversion, at its full length.
struct StrongChannel {
  StrongChannel(const Mos3Model& model, const Mos3Hot& mos, const MosQuantity& drive, const MosQuantity& body,
                const MosQuantity& vds) {
    const MosQuantity slowing = 1 + model.theta * drive;
    vdsat = drive / body;
    if (model.vmax > 0) {
      critical = mos.leff * model.vmax / mos.mobility * slowing;
      vdsat += critical - Sqrt(Square(vdsat) + Square(critical));
    }
    const MosQuantity drop = Min(vds, vdsat);
    current = mos.beta * (drive - body * drop / 2) * drop / slowing;
    if (model.vmax > 0) current /= 1 + drop / critical;
  }

  MosQuantity critical;  // The drain voltage that would take the carriers to vmax.
  MosQuantity vdsat;
  MosQuantity current;
};

// By how much the depletion at the drain shortens the channel.
MosQuantity Shortening(const Mos3Model& model, const Mos3Hot& mos, const StrongChannel& channel,
                       const MosQuantity& vds) {
  const Real alpha = Square(model.derived.depletionCoefficient);
  const MosQuantity beyond = vds - channel.vdsat;
  if (model.vmax <= 0) {
    if (beyond.value > 0) return Sqrt(model.kappa * alpha * (beyond + channel.vdsat / 8));
    return Sqrt(model.kappa * alpha / 8 * channel.vdsat) * Square(Square(vds / channel.vdsat));
  }
  if (beyond.value <= 0) return 0;
  const MosQuantity slowedShare = channel.vdsat / (channel.vdsat + channel.critical);
  const MosQuantity conductance = Max(channel.current * slowedShare / channel.critical, kLeastSaturationConductance);
  const MosQuantity field = model.kappa * channel.current / (mos.leff * conductance);
  const MosQuantity offset = alpha / 2 * field;
  return Sqrt(Square(offset) + model.kappa * alpha * beyond) - offset;
}

// The length that is left, over the whole. Near punch-through it levels off.
MosQuantity LengthFactor(const MosQuantity& shortening, Real leff) {
  return shortening.value > leff / 2 ? leff / (4 * shortening) : 1 - shortening / leff;
}

Channel Mos3Channel(const Mos3Model& model, const Mos3Hot& mos, const MosVoltages& at) {
  const Threshold threshold(model, mos, at);
  const MosQuantity von = threshold.vth + threshold.swing;
  const bool isWeak = at.vgs <= von.value;
  Channel channel;
  channel.von = von.value;
  if (isWeak && model.nfs == 0) return channel;

  const MosQuantity drive = isWeak ? threshold.swing : at.Vgs() - threshold.vth;
  const StrongChannel strong(model, mos, drive, threshold.body, at.Vds());
  channel.vdsat = strong.vdsat.value;
  channel.current = strong.current;
  const bool isShortened = model.derived.depletionCoefficient != 0 && channel.vdsat > 0;
  if (isShortened) channel.current /= LengthFactor(Shortening(model, mos, strong, at.Vds()), mos.leff);
  if (isWeak) channel.current *= Exp((at.Vgs() - von) / threshold.swing);

  // Without vmax the shortening sets in at once, and the noise counts that as saturation.
  const bool saturates = at.vds > channel.vdsat || (isShortened && model.vmax <= 0 && at.vds > 0);
  channel.region = saturates ? ChannelRegion::kSaturation : ChannelRegion::kTriode;
  return channel;
}

}  // namespace

DeviceType Mos3Type() {
  DeviceType type = ClassicMosType<Mos3Model, Mos3Instance, Mos3Channel>(DeviceKind::kMos3);
  type.modelParams = kMos3ModelParams + ClassicMosModelParams() + ThermalModelParams();
  type.prepare = Mos3Prepare;
  type.temperature = Mos3Temperature;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
