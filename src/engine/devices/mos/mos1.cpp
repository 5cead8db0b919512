// The MOSFET of level 1: the square law of Shichman and Hodges.
#include "engine/devices/mos/classic_mos.h"

namespace orvane::ORVANE_PRECISION {
namespace {

struct Mos1Model : ClassicMosModel {
  static constexpr MosLevel kLevel = {1, 6e-8, 1e-5, 1e-5, kZeroMultiplierNotice};

  Real lambda = 0;
};

using Mos1Models = ModelList<Mos1Model, ClassicMosInstance>;

void Mos1Prepare(Mos1Models& models, SimCircuit& circuit) {
  for (Mos1Model& model : models.models) {
    if (!model.Prepare(model.kLevel, circuit)) circuit.log.Notice("%s: Nsub < Ni\n", model.DisplayName());
  }
}

// Large digital circuits spend their time here, so the slopes are written out. Inline in the pass of loads, though the
// probes call it too.
[[gnu::always_inline]] inline Channel Mos1Channel(const Mos1Model& model, const MosHot& mos, const MosVoltages& at) {
  const Real gamma = model.derived.gamma;
  const Real root = gamma != 0 ? SurfaceRoot(mos, at.vbs).value : 0;
  Channel channel;
  channel.von = mos.vbi + gamma * root;
  const Real drive = at.vgs - channel.von;
  if (drive <= 0) return channel;

  channel.vdsat = drive;
  channel.region = at.vds < drive ? ChannelRegion::kTriode : ChannelRegion::kSaturation;
  const Real drop = Min(at.vds, drive);  // Along the part of the channel that is not pinched off.
  const Real shape = drop * (drive - drop / 2);
  const Real gain = mos.beta * (1 + model.lambda * at.vds);
  const Real gm = gain * drop;
  channel.current.value = gain * shape;
  channel.current.slope[kByVgs] = gm;
  channel.current.slope[kByVds] = gain * (drive - drop) + model.lambda * mos.beta * shape;
  if (root > 0) channel.current.slope[kByVbs] = gm * gamma / (2 * root);
  return channel;
}

}  // namespace

DeviceType Mos1Type() {
  DeviceType type = ClassicMosType<Mos1Model, ClassicMosInstance, Mos1Channel>(DeviceKind::kMos1);
  type.modelParams =
      ParamTable<Mos1Model>{{"lambda", &Mos1Model::lambda}} + ClassicMosModelParams() + ThermalModelParams();
  type.prepare = Mos1Prepare;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
