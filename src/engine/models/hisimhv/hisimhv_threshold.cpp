// The HiSIM_HV threshold: the clamp of the body bias, the quantum correction of the oxide, and the threshold with
// its short-channel, pocket, narrow-channel and punch-through terms, which shift the effective gate voltage of the
// Poisson equation.
//
// The forms of the individual terms are our reading of the published model; those that we are unsure of are
// marked so where they stand and listed on the model's page of the manual.
#include <cmath>

#include "engine/models/hisimhv/hisimhv_eval.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

namespace {

// A smooth max(x, 0) whose corner has the size of sqrt(eps).
C SmoothPositive(const C& x, Real eps) { return (x + Sqrt(x * x + 4 * eps)) / 2; }

// min(u, 0.95·p) with a corner of 0.001: the body bias that the threshold's depletion term may see (Unsure: that it
// is the body bias which this smoothing limits).
C ThresholdBodyBias(const C& u, const C& p) {
  const C top = 0.95 * p;
  const C x = top - 0.001 - u;
  return top - (x + Sqrt(x * x + 3.8 * p * 0.001)) / 2;
}

struct ThresholdTerms {
  C vth;      // The threshold with every term.
  C natural;  // The threshold that the Poisson equation has by itself: flat band, 2φB and the depletion charge.
};

ThresholdTerms TermsAt(const M& model, const I& mos, const ChannelTemperature& g, const ChannelBias& b, const C& cox) {
  const I::Derived& d = mos.d;
  const B& p = mos.atTemperature;
  const C& pb2 = g.pb2;
  const Real qNEps2 = 2 * kQ * d.nsub * kEpsSi;
  const C vbsL = ThresholdBodyBias(b.vbsz, pb2);
  C dep = pb2 - vbsL;
  // Unsure: bs1, bs2 (without pockets) as a shift of the body bias by bs1/(bs2 − Vbs), which bends the body effect
  // of a retrograde profile near forward bias.
  if (model.lp == 0 && model.bs1 != 0) dep = dep + model.bs1 / SmoothPositive(model.bs2 - vbsL, 1e-6);
  // Narrow channel: the fringing field at the isolation edge adds wfc to the gate's hold on the depletion charge
  // (Unsure: wfc as a capacitance per edge against Cox·Weff); wvth0 and wl2 shift the threshold directly.
  const C share = p.wfc != 0 ? cox * d.weff / (cox * d.weff + p.wfc) : C(1);
  const C depletion = Sqrt(qNEps2 * dep) / cox * share;
  const C dVthW = p.wvth0 / d.wgUm + d.wl2Term;

  // Short channel: the lateral field of the source and drain junctions lowers the barrier over the depletion
  // depth, (εSi/Cox)·Wd·dE/dy with dE/dy = 2(Vbi − 2φB)/(L − parl2)²·(sc1 + sc2·Vds + sc3·(2φB − Vbs)/L + ...).
  // Unsure: the sc3 and sc4 terms as written here.
  const Real lsc = d.lgateWl1 - model.parl2;
  const C wd = d.wdFactor * Sqrt(dep);
  const C& vds = b.vdsz;
  const C field = 2 * (model.vbi - pb2) / (lsc * lsc) *
                  (p.sc1 + p.sc2 * vds + p.sc3 * dep / d.lgate + model.sc4 * vds * dep);
  const C dVthSC = kEpsSi / cox * wd * field;
  // The pockets: their own short-channel lowering at the pocket density (scp1..scp3), a drain-induced lowering of
  // scp21, scp22, the raise of the pockets' gate dependence pgd1..pgd4, and the barrier where the pockets overlap.
  // Unsure: the forms of the scp21/scp22 and pgd terms.
  C dVthSCP = 0, dVthP = 0;
  if (model.lp > 0) {
    const C pb2P = 2 / g.beta * Log(d.nsubpEff / g.nin);
    const C depP = SmoothPositive(pb2P - vbsL, 1e-6);
    const C fieldP = 2 * (model.vbi - pb2P) / (lsc * lsc) * (p.scp1 + p.scp2 * vds + p.scp3 * depP / model.lp);
    dVthSCP = kEpsSi / cox * d.wdFactorP * Sqrt(depP) * fieldP;
    if (d.pocketOn) dVthP = d.pgdFactor * Exp(-p.pgd3 * vds / (model.pgd2 + 1e-50));
    dVthP = dVthP + d.pocketPot / g.beta;
  }
  const C dVthDD = model.scp22 * vds * vds / (vds + model.scp21 + 1e-50);
  // Unsure: punch-through as a further drain-induced lowering pthrou·Vds, smoothly held at and above 0.
  const C dVthPT = p.pthrou != 0 ? p.pthrou * SmoothPositive(vds, 0.005 * 0.005) : C(0);

  ThresholdTerms t;
  t.vth = p.vfbc + pb2 + depletion - dVthSC - dVthSCP - dVthDD - dVthPT + dVthP + dVthW;
  t.natural = p.vfbc + pb2 + Sqrt(qNEps2 * Max(pb2 - b.vbsz, C(1e-6))) / cox;
  return t;
}

}  // namespace

ChannelBias ChannelBiasOf(const M& model, const I& mos, const C& vgs, const C& vds, const C& vbs) {
  ChannelBias b;
  b.vgs = vgs;
  b.vds = vds;
  b.vbs = vbs;
  // The body bias, clamped smoothly below the built-in limits of both densities, and above vbsmin: a reverse bias
  // beyond it counts as vbsmin, reached smoothly over the last volt. Unsure: the published model may hold the body
  // bias at vbsmin by a hard limit, or only check it; the band of one volt is ours.
  const Real vbsMax = std::min<Real>({0.8, mos.d.pb2Nsub - model.vzadd0, mos.d.pb2Nsubc - model.vzadd0});
  const Real vbsBound = std::min<Real>(0.4, vbsMax / 2);
  const Real lowSpan = std::min<Real>(1, (vbsBound - model.vbsmin) / 2);
  const Real lowBound = model.vbsmin + lowSpan;
  b.vbsc = vbs;
  // From `bound` on towards `limit`, vbs approaches the limit as bound + (limit − bound)·(1 − 1/(1 + s + s² + s³ + s⁴));
  // returns d vbsc / d vbs.
  const auto approach = [&](Real bound, Real limit) {
    const C s = (vbs - bound) / (limit - bound);
    const C den = 1 + s * (1 + s * (1 + s * (1 + s)));
    b.vbsc = bound + (limit - bound) * (1 - 1 / den);
    return (1 + s * (2 + s * (3 + 4 * s))) / (den * den);
  };
  // The forward clamp's slope also scales the drain voltage of the symmetry offset; the reverse one's does not.
  C slope = 1;
  if (vbs.value > vbsBound) {
    slope = approach(vbsBound, vbsMax);
  } else if (lowSpan > 0 && vbs.value < lowBound) {
    approach(lowBound, model.vbsmin);
  }
  // The symmetry offset widens the frame: the source's quasi-Fermi level sits the offset below the real one and the
  // drain's the offset above, so that the channel never sees a zero drain voltage and every quantity of Vdsz is
  // even and smooth across Vds = 0, where the orientation flips.
  const C zadd = SymmetryOffset(slope * vds, model.vzadd0);
  b.vgsz = vgs + zadd;
  b.vdsz = vds + 2 * zadd;
  b.vbsz = b.vbsc + zadd;
  return b;
}

Threshold ThresholdOf(const M& model, const I& mos, const ChannelTemperature& g, const ChannelBias& b) {
  const I::Derived& d = mos.d;
  C cox = d.cox;
  ThresholdTerms t = TermsAt(model, mos, g, b, cox);
  if (model.qmeOn) {
    // The inversion layer's centroid lies below the surface: the oxide grows by qme1/(qme2 + Vgs − Vth)² + qme3
    // (qmeFactor = qme1/qme2²), the overdrive held smoothly above 0. Unsure: the published form of the increase;
    // the limits are the model's.
    const C u = b.vgsz - t.vth;
    const C overdrive = (u + Sqrt(u * u + 0.01)) / 2;
    C increase = model.qmeFactor / Square(1 + overdrive / model.qme2) + model.qme3;
    increase = (increase + Sqrt(increase * increase + 4e-22)) / 2;
    if (increase.value * 1e12 >= model.tox) {
      cox = d.epsOx / (model.tox + increase);
      t = TermsAt(model, mos, g, b, cox);
    }
  }
  Threshold out;
  out.cox = cox;
  out.fac1 = Sqrt(2 * kQ * kEpsSi * d.nsub / g.beta) / cox;
  out.vth = t.vth;
  out.vgp = b.vgsz - mos.atTemperature.vfbc - (t.vth - t.natural);
  return out;
}

}  // namespace orvane::ORVANE_PRECISION::hisimhv
