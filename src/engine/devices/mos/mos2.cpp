// The MOSFET of level 2: the bulk-charge equations of Grove and Frohman, with small-size effects, a mobility that falls
// with the field, velocity saturation after Baum and Beneking, and weak inversion.
#include "engine/devices/card_values.h"
#include "engine/devices/mos/classic_mos.h"
#include "engine/devices/mos/quartic.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kCentimetre = 1e-2;           // m
constexpr Real kLeastVds = 1e-10;            // V; below it the channel's length is not modulated.
constexpr Real kUsualPunchThrough = 2.5e-7;  // m; for a model without doping.

struct Mos2Model : ClassicMosModel {
  static constexpr MosLevel kLevel = {2, 3e-8, 2e-6, 2e-6};

  Mos2Model() {
    defaultTox = kUsualOxideThickness;
    mjsw = 0.33;
  }

  Real lambda = 0;
  Real delta = 0;
  Real xj = 0;
  Real ucrit = 1e4;  // V/cm
  Real uexp = 0;
  Real vmax = 0;
  Real neff = 1;
  Real nfs = 0;  // 1/cm²
  std::optional<Real> pbsw;
};

// The channel of this level reads the sizes and the temperature too.
struct Mos2Hot : ClassicMosHot {
  Real leff = 0;
  Real weff = 0;
  Real kelvin = 0;
  Real junctionWidth = 0;  // Of the depletion layers without bias.
};

struct Mos2Instance : ClassicMosInstance {
  using Hot = Mos2Hot;
};

using Mos2Models = ModelList<Mos2Model, Mos2Instance>;

bool IgnoreUtra(Mos2Model&, ParamValue&, RunLog& log) {
  log.Printf("Ignoring MOS2 model parameter UTRA\n");
  return true;
}

const ParamTable<Mos2Model> kMos2ModelParams = {
    {"lambda", &Mos2Model::lambda},
    {"delta", &Mos2Model::delta},
    {"xj", &Mos2Model::xj},
    {"ucrit", &Mos2Model::ucrit},
    {"uexp", &Mos2Model::uexp},
    {"vmax", &Mos2Model::vmax},
    {"neff", &Mos2Model::neff},
    {"nfs", &Mos2Model::nfs},
    {"pbsw", &Mos2Model::pbsw},
    {"dw", &Mos2Model::wd},
    {"xqc", ParamType::kReal},
    {"tnom", &Mos2Model::tnom, kCelsius},
    {"utra", ParamType::kReal, IgnoreUtra},
};

void Mos2Prepare(Mos2Models& models, SimCircuit& circuit) {
  for (Mos2Model& model : models.models) {
    if (model.pbsw && model.pbsw != model.pb) {
      circuit.log.Printf("MOSFET model %s: pbsw is specified different than pb(unsupported).\n", model.DisplayName());
    }
    // The saturation velocity is taken over the mobility.
    RequirePositive(model.DisplayName(), {{"u0", model.u0, model.vmax != 0}});
    if (!model.Prepare(model.kLevel, circuit)) FailLowDoping(model);
  }
}

void Mos2Temperature(Mos2Models& models, SimCircuit& circuit) {
  ProcessWarming warming;
  ForgetJunctionLaws(models);
  ForEachInstance(models, [&](const Mos2Model& model, Mos2Instance& mos) {
    WarmProcessMos(model, mos, circuit, warming);
    Mos2Hot& hot = HotOf(mos);
    mos.capacitances->oxide = model.cox * mos.leff * *mos.geometry->w;  // This level takes the drawn width.
    const JunctionTemperature temperature{mos.kelvin, model.NominalTemperature(circuit)};
    hot.junctionWidth = model.derived.depletionCoefficient * std::sqrt(JunctionWarmingOf(model, temperature).potential);
    hot.leff = mos.leff;
    hot.weff = mos.weff;
    hot.kelvin = mos.kelvin;
  });
}

MosQuantity Cube(const MosQuantity& x) { return x.Chain(x.value * x.value * x.value, 3 * x.value * x.value); }

// One evaluation of the channel.
class Mos2Equations {
 public:
  Mos2Equations(const Mos2Model& model, const Mos2Hot& mos, const MosVoltages& at)
      : model_(model),
        mos_(mos),
        vgs_(at.Vgs()),
        vds_(at.Vds()),
        vbs_(at.Vbs()),
        narrowness_(model.delta * kPi / 4 * kSiliconPermittivity * mos.leff / mos.Capacitances()->oxide),
        eta_(1 + narrowness_),
        sourceRoot_(RootAt(0)),
        builtIn_(mos.vbi + narrowness_ * (mos.phi - vbs_)),
        gamma_(BodyFactor()) {}

  Channel Evaluate() const {
    const MosQuantity threshold = builtIn_ + gamma_ * sourceRoot_;
    const MosQuantity swing = model_.nfs != 0 ? WeakInversionSwing() : 0;
    const MosQuantity von = threshold + swing;
    const bool isWeak = vgs_ <= von;
    Channel channel;
    channel.von = von.value;
    if (isWeak && model_.nfs == 0) return channel;

    const MosQuantity drive = (isWeak ? von : vgs_) - builtIn_;
    const MosQuantity mobilityFactor = MobilityDegradation(vgs_ - von);
    const MosQuantity mobility = model_.u0 * kSquareCentimetre * mobilityFactor;
    const MosQuantity vdsat = SaturationVoltage(drive / eta_, mobility);
    channel.vdsat = vdsat.value;
    if (isWeak && vdsat.value <= 0) return channel;

    const MosQuantity drop = vds_ <= vdsat ? vds_ : vdsat;
    const MosQuantity bulkCharge = gamma_ * (Cube(RootAt(drop)) - Cube(sourceRoot_)) / 1.5;
    const MosQuantity shape = (drive - eta_ / 2 * drop) * drop - bulkCharge;
    channel.current = mos_.beta * mobilityFactor * shape / LengthFactor(vdsat, mobility);
    if (isWeak) {
      channel.current *= Exp((vgs_ - von) / swing);
    } else {
      channel.region = vds_ <= vdsat ? ChannelRegion::kTriode : ChannelRegion::kSaturation;
    }
    return channel;
  }

 private:
  // Where the channel is at `voltage` above the source.
  MosQuantity RootAt(const MosQuantity& voltage) const { return SmoothSurfaceRoot(mos_, vbs_ - voltage); }

  // Under a short gate, the junctions hold a share of the bulk's charge.
  MosQuantity BodyFactor() const {
    const Real xd = model_.derived.depletionCoefficient;
    if (model_.xj <= 0 || xd == 0) return model_.derived.gamma;
    const auto share = [&](const MosQuantity& root) {
      return model_.xj / (2 * mos_.leff) * (Sqrt(1 + 2 * xd / model_.xj * root) - 1);
    };
    return model_.derived.gamma * (1 - share(sourceRoot_) - share(RootAt(vds_)));
  }

  // The slope of SmoothSurfaceRoot by its bias, from the root itself.
  MosQuantity RootSlope(const MosQuantity& root) const {
    return root.value >= mos_.rootPhi ? -0.5 / root : Square(root) / (-2 * mos_.phi * mos_.rootPhi);
  }

  // The slope of BodyFactor by vbs.
  MosQuantity BodyFactorSlope() const {
    const Real xd = model_.derived.depletionCoefficient;
    if (model_.xj <= 0 || xd == 0) return 0;
    const auto shareSlope = [&](const MosQuantity& root) {
      return xd / (2 * mos_.leff) * RootSlope(root) / Sqrt(1 + 2 * xd / model_.xj * root);
    };
    return -model_.derived.gamma * (shareSlope(sourceRoot_) + shareSlope(RootAt(vds_)));
  }

  // The gate voltage for which the current falls by e in weak inversion.
  MosQuantity WeakInversionSwing() const {
    const Real surfaceStates =
        kElectronCharge * model_.nfs / kSquareCentimetre * mos_.weff * mos_.leff / mos_.Capacitances()->oxide;
    const MosQuantity depletion = -(gamma_ * RootSlope(sourceRoot_) + BodyFactorSlope() * sourceRoot_);
    return model_.n * ThermalVoltage(mos_.kelvin) * (eta_ + surfaceStates + depletion);
  }

  MosQuantity MobilityDegradation(const MosQuantity& aboveVon) const {
    const Real critical = model_.ucrit / kCentimetre * kSiliconPermittivity / model_.cox;
    if (model_.uexp == 0 || critical <= 0 || aboveVon.value <= critical) return 1;
    return Pow(critical / aboveVon, model_.uexp);
  }

  // `drive` and, in these three, the body factor are divided by eta.
  MosQuantity SaturationVoltage(const MosQuantity& drive, const MosQuantity& mobility) const {
    if (model_.vmax > 0) {
      if (const std::optional<MosQuantity> vdsat = VelocitySaturationVoltage(drive, mobility)) return *vdsat;
    }
    return PinchOffVoltage(drive);
  }

  MosQuantity PinchOffVoltage(const MosQuantity& drive) const {
    const MosQuantity gamma = gamma_ / eta_;
    if (gamma.value <= 0) return Max(drive, 0);
    const MosQuantity potential = drive + mos_.phi - vbs_;
    if (potential.value <= 0) return 0;
    return Max(drive + gamma * (gamma / 2 - Sqrt(Square(gamma) / 4 + potential)), 0);
  }

  // The carriers reach vmax at the drain when the root of the surface potential there solves a quartic.
  std::optional<MosQuantity> VelocitySaturationVoltage(const MosQuantity& drive, const MosQuantity& mobility) const {
    const MosQuantity gamma = gamma_ / eta_;
    const MosQuantity atSource = mos_.phi - vbs_;
    const MosQuantity atGate = drive + atSource;
    const MosQuantity critical = model_.vmax * mos_.leff / mobility;
    const MosQuantity a = 4 * gamma / 3;
    const MosQuantity b = -2 * (atGate + critical);
    const MosQuantity c = -2 * gamma * critical;
    const MosQuantity d = 2 * atGate * (atSource + critical) - Square(atSource) - a * Cube(sourceRoot_);
    const Quartic quartic{a.value, b.value, c.value, d.value};
    const std::optional<Real> x = quartic.SmallestPositiveRoot();
    if (!x) return std::nullopt;

    // The root moves with the coefficients so that the quartic stays 0.
    const MosQuantity residual = ((a * *x + b) * *x + c) * *x + d;
    const MosQuantity root = residual.Chain(*x, QuotientOrZero(-1, quartic.Slope(*x)));
    return Square(root) - atSource;
  }

  // By how much the depletion at the drain shortens the channel.
  MosQuantity Shortening(const MosQuantity& vdsat, const MosQuantity& mobility) const {
    const Real xd = model_.derived.depletionCoefficient;
    if (model_.lambda > 0 || xd == 0) return model_.lambda * mos_.leff * vds_;
    if (vds_.value <= kLeastVds) return 0;
    if (model_.vmax <= 0) {
      const MosQuantity beyond = (vds_ - vdsat) / 4;
      return xd * Sqrt(beyond + Sqrt(1 + Square(beyond)));
    }
    const Real width = xd / std::sqrt(model_.neff);
    const MosQuantity field = model_.vmax * width / (2 * mobility);
    return width * (Sqrt(Square(field) + Max(vds_ - vdsat, 0)) - field);
  }

  // The length that is left, over the whole. Near punch-through it levels off.
  MosQuantity LengthFactor(const MosQuantity& vdsat, const MosQuantity& mobility) const {
    const MosQuantity left = mos_.leff - Shortening(vdsat, mobility);
    const Real least = mos_.junctionWidth != 0 ? mos_.junctionWidth : kUsualPunchThrough;
    if (left.value >= least) return left / mos_.leff;
    return least / (1 + (least - left) / least) / mos_.leff;
  }

  const Mos2Model& model_;
  const Mos2Hot& mos_;
  const MosQuantity vgs_;
  const MosQuantity vds_;
  const MosQuantity vbs_;
  const Real narrowness_;
  const Real eta_;
  const MosQuantity sourceRoot_;
  const MosQuantity builtIn_;
  const MosQuantity gamma_;
};

Channel Mos2Channel(const Mos2Model& model, const Mos2Hot& mos, const MosVoltages& at) {
  return Mos2Equations(model, mos, at).Evaluate();
}

}  // namespace

DeviceType Mos2Type() {
  DeviceType type = ClassicMosType<Mos2Model, Mos2Instance, Mos2Channel>(DeviceKind::kMos2);
  type.modelParams = kMos2ModelParams + ClassicMosModelParams();
  type.prepare = Mos2Prepare;
  type.temperature = Mos2Temperature;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
