// The BSIM1 MOSFET: the first Berkeley short-channel model, of threshold, mobility and velocity saturation by
// parameters that scale with the size, and a weak-inversion current beside the strong one.
#include "engine/models/bsim1/bsim1.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using M = Bsim1Model;
using Q = MosQuantity;

ParamTable<M> ModelParams() {
  ParamTable<M> table = {{"muz", &M::muz}, {"xpart", &M::xpart}};
  AddBinnedRows(table, &M::card, {}, nullptr, false);
  return table + BsimModelParams() + MosRatingParams();
}

// Published BSIM1, for forward voltages. The card gives the mobility at Vds = 0 (muz), at Vds = vdd (mus) and its
// slope at vdd (x3ms); between 0 and vdd it is the parabola that these three fix, and above vdd the straight line on
// from mus with that slope. The weak-inversion current, e^1.8·β0·vt²·e^(Vgst/(n·vt))·(1 − e^(−Vds/vt)) limited
// to 4.5·β0·vt², is added to the strong one in every region; a swing n that is not positive leaves it out. Its β0 is
// that of the strong current, at the mobility of the drain voltage, not of muz alone: the model has one β0.
BsimChannel EvaluateChannel(const Bsim1Model& model, const Bsim1Size& p, const MosVoltages& forward, bool withCharges) {
  const Q vgs = forward.Vgs();
  const Q vds = forward.Vds();
  const Q vbs = forward.Vbs();
  const Real vdd = model.vdd;
  BsimChannel out;

  // Below -phi the square root of the depletion would fail; the body bias is held there.
  const Q depletion = Max(p.phi - vbs, Q(1e-3));
  const Q root = Sqrt(depletion);
  const Q eta = p.eta + p.x2e * vbs + p.x3e * (vds - vdd);
  const Q vth = p.vfb + p.phi + p.k1 * root - p.k2 * depletion - eta * vds;
  out.von = vth.value;
  const Q vgst = vgs - vth;

  const Q a = BulkChargeFactor(p.k1, depletion, root);

  // Mobility at the drain voltage.
  const Q muZero = model.muz + p.x2mz * vbs;
  const Q muSat = p.mus + p.x2ms * vbs;
  Q mobility = muZero;
  if (vdd > 0) {
    if (vds.value <= vdd) {
      const Q c = (p.x3ms * vdd - muSat + muZero) / (vdd * vdd);
      const Q b = (muSat - muZero) / vdd - c * vdd;
      mobility = muZero + b * vds + c * vds * vds;
    } else {
      mobility = muSat + p.x3ms * (vds - vdd);
    }
  }
  const Real ratio = p.weff / p.leff;
  const Q beta0 = mobility * model.cox * ratio;
  const Q u0 = p.u0 + p.x2u0 * vbs;
  const Q u1 = p.u1 + p.x2u1 * vbs + p.x3u1 * (vds - vdd);
  const Real leffMicrons = p.leff * 1e6;

  Q ids = 0;
  if (vgst.value > 0) {
    const Q beta = beta0 / (1 + u0 * vgst);
    const Q vc = u1 * vgst / (a * leffMicrons);
    const Q k = (1 + vc + Sqrt(Max(1 + 2 * vc, Q(0)))) / 2;
    const Q vdsat = vgst / (a * Sqrt(k));
    out.vdsat = vdsat.value;
    if (vds < vdsat) {
      ids = beta * (vgst * vds - 0.5 * a * vds * vds) / (1 + u1 * vds / leffMicrons);
    } else {
      ids = beta * vgst * vgst / (2 * a * k);
    }
  }
  // Weak inversion.
  const Q n = p.n0 + p.nb * vbs + p.nd * vds;
  if (n.value > 0) {
    const Real vt = model.vt;
    const Q exponent = Min(vgst / (n * vt), Q(40));
    const Q expCurrent = beta0 * vt * vt * std::exp(1.8) * Exp(exponent) * (1 - Exp(-vds / vt));
    const Q limit = 4.5 * beta0 * vt * vt;
    ids += expCurrent * limit / (expCurrent + limit);
  }
  out.ids = ids;

  if (!withCharges) return out;
  out.charges =
      LongChannelCharges(model.cox * 1e4 * p.weff * p.leff, p.vfb, p.phi, p.k1, root, a, forward, model.xpart);
  return out;
}

struct Bsim1Kind {
  using Model = Bsim1Model;
  using Instance = Bsim1Instance;
  static const Bsim1Size& SizeOf(const Bsim1Instance& mos) { return mos.size; }
  static constexpr auto& Evaluate = EvaluateChannel;

  static constexpr auto& Setup = SetUpBsim<Bsim1Models>;

  static void Temperature(Bsim1Models& models, SimCircuit&) {
    for (Bsim1Model& model : models.models) WarmBsimModel(model, "BSIM1");
    ForEachListedInstance(models, [&](const Bsim1Model& model, Bsim1Instance& mos) {
      Bsim1Size& size = mos.size;
      SizeBsim(model, mos, size);
      static_cast<Bsim1Binned&>(size) = model.card.At(1 / (size.leff * 1e6), 1 / (size.weff * 1e6), 0);
      size.vt0 = BsimThresholdAtRest(size);
      size.cgbo = model.cgbo * mos.l;
      WarmBsimInstance(model, size, mos);
    });
  }
};

}  // namespace

DeviceType Bsim1Type() { return BsimType<Bsim1Kind>(DeviceKind::kBsim1, ModelParams()); }

}  // namespace orvane::ORVANE_PRECISION
