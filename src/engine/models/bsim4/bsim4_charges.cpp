// The BSIM4 charges: those of the intrinsic device (capmod 0, and the charge-sheet model with the charge centroid),
// and the overlap charges of the gate over drain and source.
#include "engine/models/bsim4/bsim4_parts.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using namespace bsim4;
using D = B4Dual;

// Turns the channel's bias values into the charges of the intrinsic transistor and of the gate
// overlaps. Bsim4EvaluateCharges works with a drain and source that follow channel.mode and swaps
// them back at its end; Bsim4OverlapCharge handles one side of the gate per call. The values are
// duals, so the derivatives come along with each charge. Gate, bulk, drain and source charge sum
// to zero in both capmod branches, one of them being computed as the remainder.
constexpr Real kDelta4 = 0.02;
// Rounds the corner in Bsim4OverlapCharge and keeps its first square root above zero at every
// voltage, so that the derivative stays finite.
constexpr Real kDelta1 = 0.02;

}  // namespace

void Bsim4EvaluateCharges(const Bsim4Model& m, const Bsim4Instance& b4, const Bsim4Channel& channel,
                          Bsim4Intrinsic& out) {
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const Real nf = b4.Nf();
  const Real vtm = m.vtm;
  const Real epssub = m.epssub;
  const Real vfbzb = b4.vfbzb;
  const int mode = channel.mode;
  const D &Vds = channel.vds, &vbseff = channel.vbseff, &sqrtPhis = channel.sqrtPhis, &vth = channel.vth;
  const D &n = channel.n, &vgsEff = channel.vgsEff, &abulk0 = channel.abulk0, &vfbeff = channel.vfbeff;

  // Intrinsic charges.
  const Real coxWL = m.coxe * s.weffCV * s.leffCV * nf;
  D qgate, qbulk, qsrc, qdrn;
  if (m.capmod == 0) {
    const Real vfb = s.vfbcv;
    // The threshold of the charges is that of their own flat band, so that they join where the regions meet.
    const D vgst = vgsEff - (vfb + s.phi + s.k1ox * sqrtPhis);
    const D arg1 = vgsEff - vbseff - vfb;
    if (arg1.value <= 0) {
      qgate = coxWL * arg1;
      qbulk = -qgate;
      qdrn = 0;
    } else if (vgst.value <= 0) {
      const Real k = 0.5 * s.k1ox;
      // Starts from zero at arg1 = 0, where the branch above ends. With k1ox = 0.5 and arg1 = 0.5,
      // k is 0.25, the root 0.75 and qgate 0.25 * coxWL.
      qgate = coxWL * s.k1ox * (Sqrt(k * k + arg1) - k);
      qbulk = -qgate;
      qdrn = 0;
    } else {
      const D abulkCV = abulk0 * s.abulkCVfactor;
      const D vdsatCV = vgst / abulkCV;
      const D base = vgsEff - vfb - s.phi;
      if (vdsatCV.value <= Vds.value) {
        qgate = coxWL * (base - vdsatCV / 3);
        // The whole channel charge in saturation, independent of Vds. The drain gets none of it,
        // 40 % or 50 % for xpart above, below or at 0.5, and qsrc below picks up the rest.
        const D t2 = -2 * coxWL / 3 * vgst;
        qbulk = -(qgate + t2);
        qdrn = m.xpart > 0.5 ? D(0) : (m.xpart < 0.5 ? 0.4 * t2 : 0.5 * t2);
      } else {
        const D alphaz = vgst / vdsatCV;
        // Stays above vdsatCV in this branch, so the division by it holds. At Vds = vdsatCV, t3c
        // is vdsatCV / 3 and qgate meets the saturation value, base - vdsatCV / 3.
        const D t1c = 2 * vdsatCV - Vds;
        const D t2c = Vds / (3 * t1c);
        const D t3c = t2c * Vds;
        const D t4c = 0.25 * coxWL * alphaz;
        qgate = coxWL * (base - 0.5 * (Vds - t3c));
        if (m.xpart > 0.5) {
          const D t7 = 2 * Vds - t1c - 3 * t3c;
          const D t8 = t3c - t1c - 2 * Vds;
          qdrn = t4c * t7;
          qbulk = -(qgate + qdrn + t4c * t8);
        } else if (m.xpart < 0.5) {
          const D t6 = 8 * vdsatCV * vdsatCV - 6 * vdsatCV * Vds + 1.2 * Vds * Vds;
          const D t8 = t2c / t1c;
          qdrn = t4c * (Vds - t1c - t8 * t6);
          qbulk = -(qgate - t4c * 2 * (t1c + t3c));
        } else {
          qdrn = -t4c * (t1c + t3c);
          qbulk = -(qgate + qdrn + qdrn);
        }
      }
    }
    qsrc = -(qgate + qbulk + qdrn);
  } else {
    // The charge-sheet model with the charge centroid; capmod 1 uses it as well (see the manual's device pages).
    const Real tox = 1e8 * b4.toxp;
    const D vfbeffCv = vfbeff;
    D tcen;
    {
      const D arg = s.acde * (vgsEff - vbseff - vfbzb) / tox;
      if (arg.value > kExpThreshold) {
        tcen = D(s.ldeb * kMaxExp);
      } else if (arg.value < -kExpThreshold) {
        tcen = D(s.ldeb * kMinExp);
      } else {
        tcen = s.ldeb * Exp(arg);
      }
      const Real link = 1e-3 * b4.toxp;
      const D v3c = s.ldeb - tcen - link;
      // A smooth minimum: the centroid thickness stays below ldeb however large the exponential
      // gets, and above zero.
      tcen = s.ldeb - 0.5 * (v3c + Sqrt(v3c * v3c + 4 * link * s.ldeb));
    }
    const Real cox = b4.coxp;
    D ccen = epssub / tcen;
    // Oxide and centroid capacitance in series: 0.03 and 0.06 give 0.02.
    D coxeffAcc = cox / (cox + ccen) * ccen;
    const D coxWLcenAcc = coxWL * coxeffAcc / m.coxe;
    const D qac0 = coxWLcenAcc * (vfbeffCv - vfbzb);
    D qsub0;
    {
      const Real k = 0.5 * s.k1ox;
      D vgsteffCv;
      const Real scale = s.noff * vtm;
      if (m.cvchargemod == 0) {
        const D nScale = n * scale;
        const D x = (vgsEff - vth - s.voffcbncv) / nScale;
        if (x.value > kExpThreshold) {
          vgsteffCv = vgsEff - vth - s.voffcbncv;
        } else if (x.value < -kExpThreshold) {
          // log1p keeps a tiny result that 1 + Exp(x) would round away.
          vgsteffCv = nScale * std::log1p(kMinExp);
        } else {
          vgsteffCv = nScale * Log(1 + Exp(x));
        }
      } else {
        const D nScale = n * scale;
        const D x = s.mstarcv * (vgsEff - vth) / nScale;
        const D num = x.value > kExpThreshold ? s.mstarcv * (vgsEff - vth) : nScale * Log(1 + Exp(x));
        const D y = (s.voffcbncv - (1 - s.mstarcv) * (vgsEff - vth)) / nScale;
        const D den = s.mstarcv + nScale / vtm * (m.coxe / s.cdep0) * LimitedExp(y);
        vgsteffCv = num / den;
      }
      const D t3 = vgsEff - vfbeffCv - vbseff - vgsteffCv;
      D t1q;
      // Without body effect qsub0 is zero, and the division by k1ox in the next branch must not be
      // reached.
      if (s.k1ox == 0) {
        t1q = k;
      } else if (t3.value < 0) {
        // Continues the root below t3 = 0 as its tangent: value k and slope 1 / k1ox agree there,
        // and no negative number reaches Sqrt.
        t1q = k + t3 / s.k1ox;
      } else {
        t1q = Sqrt(k * k + t3);
      }
      qsub0 = coxWLcenAcc * s.k1ox * (t1q - k);

      // Inversion charge with the centroid of the inversion layer.
      D deltaPhi = 0;
      if (s.k1ox > 0) {
        deltaPhi = vtm * Log(1 + vgsteffCv * (vgsteffCv + 2 * s.k1ox * s.sqrtPhi) / (s.moin * vtm * s.k1ox * s.k1ox));
      }
      const D tcArg = (vgsteffCv + b4.vtfbphi2) / (1e8 * b4.toxp);
      // The exponential of the logarithm is a power, so tcArg must be positive. At tcArg = 1 the
      // thickness is half of ados * 1.9e-9.
      const D tcenInv = m.ados * 1.9e-9 / (1 + Exp(m.bdos * 0.7 * Log(tcArg)));
      const D ccenInv = epssub / tcenInv;
      const D coxeffInv = cox / (cox + ccenInv) * ccenInv;
      const D coxWLcen = coxWL * coxeffInv / m.coxe;
      const D abulkCV = abulk0 * s.abulkCVfactor;
      const D vdsatCV = (vgsteffCv - deltaPhi) / abulkCV;
      D vdseffCV;
      {
        const D c0 = vdsatCV - Vds - kDelta4;
        const D c1 = Sqrt(c0 * c0 + 4 * kDelta4 * vdsatCV);
        // Both forms are the same smooth minimum of Vds and vdsatCV; the second avoids subtracting
        // nearly equal numbers when c0 is negative. For vdsatCV = 0.5, Vds = 0.1 gives about 0.095
        // and Vds = 2 about 0.493.
        if (c0.value >= 0) {
          vdseffCV = vdsatCV - 0.5 * (c0 + c1);
        } else {
          vdseffCV = vdsatCV * (1 - 2 * kDelta4 / (c1 - c0));
        }
        if (Vds.value == 0) vdseffCV = 0;
      }
      const D c0 = abulkCV * vdseffCV;
      const D c1 = vgsteffCv - deltaPhi;
      // The 1e-20 keeps the divisor from zero when overdrive and drain voltage both vanish.
      const D c2 = 12 * (c1 - 0.5 * c0 + 1e-20);
      const D c3 = c0 / c2;
      qgate = coxWLcen * (c1 - c0 * (0.5 - c3));
      // Must be taken here, while qgate still mirrors the inversion charge alone; the 50/50 split
      // below relies on that too.
      out.qinv = -qgate.value;
      qbulk = coxWLcen * (1 - abulkCV) * (0.5 * vdseffCV - c0 * vdseffCV / c2);
      if (m.xpart > 0.5) {
        qsrc = -coxWLcen * (c1 / 2 + c0 / 4 - 0.5 * c0 * c0 / c2);
      } else if (m.xpart < 0.5) {
        const D half = c2 / 12;
        const D scale3 = 0.5 * coxWLcen / (half * half);
        const D t4 = c1 * (2 * c0 * c0 / 3 + c1 * (c1 - 4 * c0 / 3)) - 2 * c0 * c0 * c0 / 15;
        qsrc = -scale3 * t4;
      } else {
        qsrc = -0.5 * qgate;
      }
      // Uses qbulk before the accumulation and depletion charges are taken from it; in the other
      // order they would count twice.
      qgate = qgate + qac0 + qsub0 - qbulk;
      qbulk = qbulk - (qac0 + qsub0);
      qdrn = -(qgate + qbulk + qsrc);
    }
  }
  out.qcheq = qdrn + qsrc;
  // An even split replaces the quotient when there is hardly any channel charge to divide by.
  out.drainShare = std::abs(out.qcheq.value) > 1e-30 ? (mode > 0 ? qdrn : qsrc).value / out.qcheq.value : 0.5;
  // Back to the device's own drain and source.
  out.qgate = qgate;
  out.qbulk = qbulk;
  out.qdrain = mode > 0 ? qdrn : qsrc;
}

Dual<1> Bsim4OverlapCharge(const Bsim4Model& m, const Bsim4Instance& b4, Real voltage, bool drainSide) {
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const Dual<1> v = Dual<1>::Variable(0, voltage);
  const Real c = drainSide ? b4.cgdo : b4.cgso;
  Dual<1> q;
  if (m.capmod == 0) {
    q = c * v;
  } else {
    const Real cl = s.weffCV * (drainSide ? s.cgdl : s.cgsl);
    const Real kappa = drainSide ? s.ckappad : s.ckappas;
    const Dual<1> t0 = v + kDelta1;
    const Dual<1> t1 = Sqrt(t0 * t0 + 4 * kDelta1);
    const Dual<1> t2 = 0.5 * (t0 - t1);
    // t2 is negative, so the root is real for a positive kappa; Bsim4CheckModel raises ckappas and
    // ckappad to at least 0.02. The capacitance falls from c + cl at high voltage towards c at
    // strongly negative voltage.
    const Dual<1> t4 = Sqrt(1 - 4 * t2 / kappa);
    q = (c + cl) * v - cl * (t2 + 0.5 * kappa * (t4 - 1));
  }
  return b4.Nf() != 1 ? b4.Nf() * q : q;
}

}  // namespace orvane::ORVANE_PRECISION
