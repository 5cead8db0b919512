// The BSIM2 MOSFET: the second Berkeley short-channel model. Over BSIM1 it gives the mobility a dependence on the
// drain voltage that shapes the output conductance, a hot-electron term in saturation, and a weak-inversion current
// with its own offset and swing, which a cubic of its logarithm joins to the strong one. Each parameter is linear in
// the body bias, and those of the mobility's drain dependence in the gate voltage too.
#include "engine/models/bsim2/bsim2.h"

#include <cmath>

namespace orvane::ORVANE_PRECISION {
namespace {

using M = Bsim2Model;
using Q = MosQuantity;

// The truncated value's lowest bit: 0.4 and 2 give 40 % to the drain, 1 and 1.7 none.
bool SetXpart(M& model, ParamValue& value, RunLog&) {
  model.xpart = std::fmod(std::trunc(Real(value.real)), Real(2)) != 0;
  return true;
}

ParamTable<M> ModelParams() {
  ParamTable<M> table = {{"mu0", &M::mu0}, {"vgg", &M::vgg}, {"vbb", &M::vbb}, {"xpart", ParamType::kReal, SetXpart}};
  AddBinnedRows(table, &M::card, {}, nullptr, false);
  return table + BsimModelParams() + MosRatingParams();
}

Real ValueOf(const Q& quantity) { return quantity.value; }

// The parameters of strong inversion at the drain and body voltages, before the gate enters.
struct StrongBias {
  Q vds;
  Q vdsInRange;  // Where the drain dependence of the mobility ends.
  Q a;           // The bulk-charge factor.
  Q mu0;
  Q mus;
  Q mu2;  // Of these three, the gate terms are added by the gate voltage.
  Q mu3;
  Q mu4;
  Q ua;
  Q ub;
  Q u1;
  Q ai;
  Q bi;
};

template <class S>
struct StrongCurrent {
  S ids;
  S perVolt;  // ids/Vds, which stays finite at Vds = 0.
  S vdsat;
};

// Strong inversion at the gate drive `vgst`, at which the gate is at `vgs`.
//
// The saturation voltage, the vertical-field degradation by ua and ub and the velocity saturation by u1 are BSIM1's.
// Unsure: the mobility's drain dependence is written as mu0 at Vds = 0 and mus at Vds = vdd, joined by
// tanh(mu2·Vds/Vdsat) with the linear and quadratic terms mu3·Vds − mu4·Vds²; the published form may differ, in
// the amplitude of the tanh (here what makes the mobility mus at vdd), in the sign of the mu4 term and in whether the
// terms in Vds hold in the linear region too.
// Unsure: u1d lowers the velocity saturation below Vdsat as u1·(1 − u1d·(Vds/Vdsat − 1)²), so that the current and
// its slope stay continuous at Vdsat.
// Unsure: in saturation the hot-electron term multiplies the current by 1 + ai·exp(−bi/(Vds − Vdsat)), with no
// further factor of Vds − Vdsat; it is left out for a bi that is not positive, which would make the current jump at
// Vdsat.
template <class S>
StrongCurrent<S> Strong(const M& model, const Bsim2Size& p, const StrongBias& b, const S& vgst, const S& vgs) {
  const S gate = model.vgg2 > 0 && ValueOf(vgs) > model.vgg2 ? S(model.vgg2) : vgs;
  const S mu2 = b.mu2 + p.mu2g * gate;
  const S mu3 = b.mu3 + p.mu3g * gate;
  const S mu4 = b.mu4 + p.mu4g * gate;
  const Real leffMicrons = p.leff * 1e6;
  const S vc = b.u1 * vgst / (b.a * leffMicrons);
  const S k = (1 + vc + Sqrt(Max(1 + 2 * vc, S(0)))) / 2;
  const S vdsat = vgst / (b.a * Sqrt(k));
  const Real vdd = model.vdd;
  const S mobility = b.mu0 + (b.mus - b.mu0 - mu3 * vdd + mu4 * (vdd * vdd)) * Tanh(mu2 * b.vds / vdsat) +
                     mu3 * b.vdsInRange - mu4 * (b.vdsInRange * b.vdsInRange);
  const S beta = model.cox * (p.weff / p.leff) * mobility / (1 + b.ua * vgst + b.ub * vgst * vgst);
  if (b.vds.value < ValueOf(vdsat)) {
    const S x = b.vds / vdsat - 1;
    const S u1 = b.u1 * (1 - p.u1d * x * x);
    const S perVolt = beta * (vgst - 0.5 * b.a * b.vds) / (1 + u1 * b.vds / leffMicrons);
    return {perVolt * b.vds, perVolt, vdsat};
  }
  S ids = beta * vgst * vgst / (2 * b.a * k);
  const S beyond = b.vds - vdsat;
  // Far below the exponent's underflow; nearer Vdsat the term and its slopes are nothing.
  if (b.ai.value != 0 && b.bi.value > 0 && b.bi.value < 600 * ValueOf(beyond)) {
    ids = ids * (1 + b.ai * Exp(-b.bi / beyond));
  }
  return {ids, ids / b.vds, vdsat};
}

// (1 − exp(−x))/x, also at x = 0.
Q RelativeRise(const Q& x) {
  if (std::abs(x.value) < 1e-5) return 1 - x * (0.5 - x / 6);
  return (1 - Exp(-x)) / x;
}

// Published BSIM2, for forward voltages.
BsimChannel EvaluateChannel(const M& model, const Bsim2Size& p, const MosVoltages& forward, bool withCharges) {
  const Q vgs = forward.Vgs();
  const Q vds = forward.Vds();
  const Q vbs = forward.Vbs();
  BsimChannel out;

  // The parameters' bias dependences reach as far as twice the range that the card was measured in.
  // Unsure: vdd, vgg and vbb are read as the ends of that range, vbb by its size whatever its sign.
  const Q vbsInRange = model.vbb2 != 0 ? Max(vbs, Q(-std::abs(model.vbb2))) : vbs;
  const Q vdsInRange = model.vdd2 > 0 ? Min(vds, Q(model.vdd2)) : vds;

  // Below -phi the square root of the depletion would fail; the body bias is held there.
  const Q depletion = Max(p.phi - vbs, Q(1e-3));
  const Q root = Sqrt(depletion);
  const Q vth = p.vfb + p.phi + p.k1 * root - p.k2 * depletion - (p.eta0 + p.etab * vbsInRange) * vds;
  out.von = vth.value;
  const Q vgst = vgs - vth;
  const Q a = BulkChargeFactor(p.k1, depletion, root);

  const auto byBody = [&](Real at0, Real slope) { return at0 + slope * vbsInRange; };
  const StrongBias strong = {.vds = vds,
                             .vdsInRange = vdsInRange,
                             .a = a,
                             .mu0 = byBody(model.mu0, p.mu0b),
                             .mus = byBody(p.mus0, p.musb),
                             .mu2 = byBody(p.mu20, p.mu2b),
                             .mu3 = byBody(p.mu30, p.mu3b),
                             .mu4 = byBody(p.mu40, p.mu4b),
                             .ua = byBody(p.ua0, p.uab),
                             .ub = byBody(p.ub0, p.ubb),
                             .u1 = byBody(p.u10, p.u1b),
                             .ai = byBody(p.ai0, p.aib),
                             .bi = byBody(p.bi0, p.bib)};

  // Weak inversion: β0·vt²·exp(Vgst/(n·vt) + Voff)·(1 − exp(−Vds/vt)).
  // Unsure: the swing n = n0 + nb/√(phi − Vbs) + nd·Vds falls with reverse body bias as the depletion
  // capacitance does; it is held above 1e-3. BSIM1's n0 + nb·Vbs + nd·Vds is the other reading.
  // Unsure: the offset Voff = vof0 + vofb·Vbs + vofd·Vds is taken as a number in the exponent, where BSIM1 has the
  // constant 1.8 (vof0's default), not as a voltage; β0 is that of mu0 at Vds = 0, without the vertical-field
  // degradation, where BSIM1 takes the mobility at the drain voltage.
  const Real vt = model.vt;
  const Q swing = Max(p.n0 + p.nb / root + p.nd * vdsInRange, Q(1e-3)) * vt;
  const Q offset = byBody(p.vof0, p.vofb) + p.vofd * vdsInRange;
  const Q weakPerVolt = model.cox * (p.weff / p.leff) * strong.mu0 * vt * RelativeRise(vds / vt);

  // Between vglow and vghigh the logarithm of the current per volt of Vds is a cubic of the gate drive, with the value
  // and the slope of the weak current at vglow and of the strong one at vghigh. A cubic that took the strong end's
  // slope as a number would make the current fall as the drain rises wherever that slope grows with Vds, as it does
  // below the strong end's Vdsat: the join would cross that boundary with a negative output conductance. So the strong
  // end enters as the strong current itself, at a gate drive below vghigh that reaches it with the same slope, and
  // the join rises with Vds wherever both ends do.
  // Unsure: our own form. The published model joins the two currents by a cubic of the gate drive with their values
  // and transconductances at both ends, which lets the current fall with the drain voltage in the same way; that is
  // what this mends.
  const Real low = p.vglow;
  const Real high = p.vghigh;
  if (vgst.value >= high) {
    const StrongCurrent<Q> current = Strong(model, p, strong, vgst, vgs);
    out.ids = current.ids;
    out.vdsat = current.vdsat.value;
  } else if (vgst.value <= low) {
    out.ids = weakPerVolt * Exp(vgst / swing + offset) * vds;
  } else {
    const Real width = high - low;
    const Q s = (vgst - low) / width;
    const Q s2 = s * s;
    const Q s3 = s2 * s;
    const Q toHigh = 3 * s2 - 2 * s3;
    // vghigh at s = 1, with the slope by s that makes toHigh·Log(strong) rise there as the strong current does; it
    // stays above 0.
    const Q drive = high * Exp(-width * (1 - s) / ((3 - 2 * s) * high));
    const StrongCurrent<Q> highEnd = Strong(model, p, strong, drive, vth + drive);
    const Q logarithm = (1 - toHigh) * (Log(weakPerVolt) + low / swing + offset) + toHigh * Log(highEnd.perVolt) +
                        width * (s3 - 2 * s2 + s) / swing;
    out.ids = Exp(logarithm) * vds;
    out.vdsat = highEnd.vdsat.value;
  }

  if (!withCharges) return out;
  out.charges =
      LongChannelCharges(model.cox * 1e4 * p.weff * p.leff, p.vfb, p.phi, p.k1, root, a, forward, model.xpart ? 1 : 0);
  return out;
}

void FillSize(const M& model, const Bsim2Instance& mos, Bsim2Size& size) {
  SizeBsim(model, mos, size);
  static_cast<Bsim2Binned&>(size) = model.card.At(1e-6 / size.leff, 1e-6 / size.weff, 0);
  // Unsure: BSIM1's floors of phi (0.1), k1 and k2 (0); the published model may bound other values of the size.
  size.vt0 = BsimThresholdAtRest(size);
  size.cgbo = model.cgbo * size.leff;
  // Strong inversion needs a gate drive, and the join a width that is not negative.
  size.vghigh = Max(size.vghigh, 1e-3);
  size.vglow = Min(size.vglow, size.vghigh);
}

struct Bsim2Kind {
  using Model = Bsim2Model;
  using Instance = Bsim2Instance;
  static const Bsim2Size& SizeOf(const Bsim2Instance& mos) { return *mos.size; }
  static constexpr auto& Evaluate = EvaluateChannel;

  static void Setup(Bsim2Models& models, SimCircuit& circuit) {
    // An AC or noise run gives every transistor series resistances, and so the inner nodes across which its
    // small-signal drain and source currents are read.
    if (circuit.IsSmallSignalRun() && !circuit.options.noachack) {
      for (Bsim2Model& model : models.models) {
        if (model.rsh == 0) model.rsh = 0.001;
      }
      ForEachListedInstance(models, [](const Bsim2Model&, Bsim2Instance& mos) {
        if (mos.nrd == 0) mos.nrd = 1;
        if (mos.nrs == 0) mos.nrs = 1;
      });
    }
    SetUpBsim(models, circuit);
  }

  static void Temperature(Bsim2Models& models, SimCircuit&) {
    for (Bsim2Model& model : models.models) {
      WarmBsimModel(model, "BSIM2");
      model.vdd2 = 2 * model.vdd;
      model.vgg2 = 2 * model.vgg;
      model.vbb2 = 2 * model.vbb;
      model.sizes.Clear();
    }
    ForEachListedInstance(models, [](Bsim2Model& model, Bsim2Instance& mos) {
      auto [size, isNew] = model.sizes.Find(mos.w, mos.l);
      if (isNew) FillSize(model, mos, *size);
      mos.size = size;
      WarmBsimInstance(model, *size, mos);
    });
  }
};

}  // namespace

DeviceType Bsim2Type() { return BsimType<Bsim2Kind>(DeviceKind::kBsim2, ModelParams()); }

}  // namespace orvane::ORVANE_PRECISION
