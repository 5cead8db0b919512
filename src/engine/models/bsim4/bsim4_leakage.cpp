// The BSIM4 leakages: gate-induced drain and source leakage, gate tunnelling to the channel, the diffusions and the
// bulk, and the junction diodes with their trap-assisted tunnelling and depletion charges.
#include "engine/models/bsim4/bsim4_parts.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using namespace bsim4;
using D = B4Dual;

// The tunnelling probability from its exponent. The exponent's field factor (a − b·Vox)(1 + c·Vox) is fitted
// below a/b, and past it would turn positive: the probability would exceed one and the current grow faster than
// exponentially with the oxide's voltage (hundreds of amperes through a gate 45 nm long at 5 V), and Newton's
// iterates through such voltages would lose their way. The probability stays at one there, and the current grows
// with its prefactor alone.
D TunnelFactor(const D& exponent) {
  if (exponent.value > 0) return D(1);
  if (exponent.value < -kExpThreshold) return D(kMinExp);
  return Exp(exponent);
}

// n·vt·ln(1 + exp(x / (n·vt))), the smooth positive part.
D SoftPlus(const D& x, Real scale) {
  const D ratio = x / scale;
  if (ratio.value > kExpThreshold) return x;
  if (ratio.value < -kExpThreshold) return D(scale * std::log1p(kMinExp));
  return scale * Log(1 + Exp(ratio));
}

}  // namespace

void Bsim4EvaluateLeakages(const Bsim4Model& m, const Bsim4Instance& b4, const Bsim4Channel& channel,
                           Bsim4Intrinsic& out) {
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const Real nf = b4.Nf();
  const Real leff = s.leff;
  const Real toxe = m.toxeUsed;
  const Real vtm = m.vtm;
  const D &vgsP = channel.vgsP, &vdsP = channel.vdsP, &vbsP = channel.vbsP, &vgdP = channel.vgdP;
  const D &vbdP = channel.vbdP, &Vds = channel.vds, &vbseff = channel.vbseff, &vth = channel.vth;
  const D &vgsEffP = channel.vgsEffP, &vgdEffP = channel.vgdEffP, &vgsEff = channel.vgsEff;
  const D &vgsteff = channel.vgsteff, &vdseff = channel.vdseff, &vfbeff = channel.vfbeff;

  // Gate-induced drain and source leakage, by the voltages as they are at each end.
  out.igidl = 0;
  out.igisl = 0;
  if (s.agidl > 0 && s.bgidl > 0 && s.cgidl > 0) {
    const D t1g = (vdsP - vgsEffP - s.egidl + s.vfbsdoff) / (3 * toxe);
    if (t1g.value > 0 && vbdP.value <= 0 && s.bgidl / t1g.value < 100) {
      const D vdb3 = -vbdP * vbdP * vbdP;
      out.igidl = s.agidl * s.weffCJ * nf * t1g * Exp(-s.bgidl / t1g) * vdb3 / (s.cgidl + vdb3);
    }
  }
  if (s.agisl > 0 && s.bgisl > 0 && s.cgisl > 0) {
    const D t1g = (-vdsP - vgdEffP - s.egisl + s.vfbsdoff) / (3 * toxe);
    if (t1g.value > 0 && vbsP.value <= 0 && s.bgisl / t1g.value < 100) {
      const D vsb3 = -vbsP * vbsP * vbsP;
      out.igisl = s.agisl * s.weffCJ * nf * t1g * Exp(-s.bgisl / t1g) * vsb3 / (s.cgisl + vsb3);
    }
  }

  // The oxide voltages of accumulation and of depletion and inversion.
  const Real vfbzb = b4.vfbzb;
  const D voxacc = vfbzb - vfbeff;
  D voxdepinv;
  {
    const Real k0 = 0.5 * s.k1ox;
    const D t3 = vgsEff - vfbeff - vbseff - vgsteff;
    if (s.k1ox == 0) {
      voxdepinv = 0;
    } else if (t3.value < 0) {
      voxdepinv = -t3;
    } else {
      voxdepinv = s.k1ox * (Sqrt(k0 * k0 + t3) - k0);
    }
    voxdepinv = voxdepinv + vgsteff;
  }

  // Gate tunnelling to the channel and over the diffusions.
  out.igcs = out.igcd = out.igs = out.igd = out.igb = 0;
  if (m.igcmod != 0) {
    const Real nvtm = vtm * s.nigc;
    const D drive = m.igcmod == 1 ? vgsEff - m.type * b4.vth0 : vgsEff - vth;
    const D vaux = SoftPlus(drive, nvtm);
    const D exponent = s.bechvb * (s.aigc + (s.aigc * s.cigc - s.bigc) * voxdepinv -
                                   s.bigc * s.cigc * voxdepinv * voxdepinv);
    const D igc = nf * s.aechvb * vgsEff * vaux * TunnelFactor(exponent);
    // The split of Igc between the source and the drain, by x = pigcd·Vds (Vds ≥ 0 in the channel's frame). For
    // x ≥ 0 each share lies between 0 and Igc and the two add up to at most Igc. The published default factor,
    // made from the bias when the card gives no pigcd, turns negative where vdseff exceeds twice vgsteff, near
    // and below the threshold: there the exponentials would multiply Igc (by up to e^34/34²) rather than split
    // it. The split holds at its x = 0 value there, half to each end, which it meets continuously and with a
    // level slope. This floor is our own.
    D pigcd;
    if (m.pigcdGiven) {
      pigcd = D(s.pigcd);
    } else {
      const D v = vgsteff + 1e-20;
      pigcd = (-s.bechvb) / (v * v) * (1 - 0.5 * vdseff / v);
    }
    const D x = pigcd.value > 0 ? pigcd * Vds : D(0);
    const D ex = LimitedExp(-x);
    const D denominatorGc = x * x + 2e-4;
    out.igcs = igc * (x + ex - 1 + 1e-4) / denominatorGc;
    out.igcd = igc * (1 - (x + 1) * ex + 1e-4) / denominatorGc;

    const auto edge = [&](const D& vg, Real a, Real b, Real c, Real aech) {
      const D vPrime = Sqrt((vg - s.vfbsd) * (vg - s.vfbsd) + 1e-4);
      const D e = s.bechvbEdge * (a + (a * c - b) * vPrime - b * c * vPrime * vPrime);
      return nf * aech * vg * vPrime * TunnelFactor(e);
    };
    out.igs = edge(vgsP, s.aigs, s.bigs, s.cigs, s.aechvbEdgeS);
    out.igd = edge(vgdP, s.aigd, s.bigd, s.cigd, s.aechvbEdgeD);
  }
  if (m.igbmod != 0) {
    const Real area = nf * s.weff * leff * s.toxRatio;
    const D vgb = vgsEff - vbseff;
    // Accumulation.
    const Real accScale = vtm * s.nigbacc;
    const D vauxAcc = SoftPlus(-(vgb - vfbzb), accScale);
    const D eAcc = -7.45669e11 * toxe * (s.aigbacc + (s.aigbacc * s.cigbacc - s.bigbacc) * voxacc -
                                         s.bigbacc * s.cigbacc * voxacc * voxacc);
    const D igbacc = 4.97232e-7 * area * vgb * vauxAcc * TunnelFactor(eAcc);
    // Inversion.
    const Real invScale = vtm * s.nigbinv;
    const D vauxInv = SoftPlus(voxdepinv - s.eigbinv, invScale);
    const D eInv = -9.82222e11 * toxe * (s.aigbinv + (s.aigbinv * s.cigbinv - s.bigbinv) * voxdepinv -
                                         s.bigbinv * s.cigbinv * voxdepinv * voxdepinv);
    const D igbinv = 3.75956e-7 * area * vgb * vauxInv * TunnelFactor(eInv);
    out.igb = igbacc + igbinv;
  }
}

namespace {

struct JunctionSide {
  Real isat, nvtm, xExpBV, xjbv, bv, vjmFwd, ivjmFwd, slpFwd, vjmRev, ivjmRev, slpRev;
  Real czb, czbsw, czbswg, phiB, phiBSW, phiBSWG, mj, mjsw, mjswg;
  Real revArea, revSidewall, revGate, vts, vtssw, vtsswg, njts, njtssw, njtsswg;
};

Bsim4Junction Junction(const Bsim4Model& m, const JunctionSide& j, Real v, Real gmin, bool charges, int diomod) {
  Bsim4Junction out;
  const Dual<1> x = Dual<1>::Variable(0, v);
  Dual<1> i;
  if (j.isat <= 0) {
    i = 0;
  } else if (diomod == 0) {
    const Dual<1> e = Exp(x / j.nvtm);
    const Dual<1> t1 = j.xjbv * Exp(-(j.bv + x) / j.nvtm);
    i = j.isat * (e + j.xExpBV - t1 - 1);
  } else if (diomod == 1) {
    const Real t2 = v / j.nvtm;
    if (t2 < -kExpThreshold) {
      i = j.isat * kMinExp - j.isat;
    } else if (v <= j.vjmFwd) {
      i = j.isat * (Exp(x / j.nvtm) - 1);
    } else {
      i = j.ivjmFwd - j.isat + j.ivjmFwd / j.nvtm * (x - j.vjmFwd);
    }
  } else {
    if (v < j.vjmRev) {
      const Dual<1> e = v / j.nvtm < -kExpThreshold ? Dual<1>(kMinExp) : Exp(x / j.nvtm);
      i = (e - 1) * (j.ivjmRev + j.slpRev * (x - j.vjmRev));
    } else if (v <= j.vjmFwd) {
      const Dual<1> e = v / j.nvtm < -kExpThreshold ? Dual<1>(kMinExp) : Exp(x / j.nvtm);
      const Dual<1> t1 = (j.bv + v) / j.nvtm > kExpThreshold ? Dual<1>(kMinExp) : Exp(-(j.bv + x) / j.nvtm);
      i = j.isat * (e + j.xExpBV - 1 - j.xjbv * t1);
    } else {
      i = j.ivjmFwd + j.slpFwd * (x - j.vjmFwd);
    }
  }
  // Trap-assisted tunnelling in reverse bias.
  const auto tat = [&](Real irev, Real vts, Real njts) -> Dual<1> {
    if (irev <= 0 || njts <= 0) return 0;
    Dual<1> t0;
    if (vts - v < vts * 1e-3) {
      t0 = -x / m.vtm0 / njts * 1e3;
    } else {
      t0 = -x / m.vtm0 / njts * vts / (vts - x);
    }
    return irev * (LimitedExp(t0) - 1);
  };
  i = i - tat(j.revArea, j.vts, j.njts) - tat(j.revSidewall, j.vtssw, j.njtssw) -
      tat(j.revGate, j.vtsswg, j.njtsswg);
  out.current = i + gmin * x;
  if (!charges) return out;
  // Depletion charges of the bottom, the sidewall and the gate-edge sidewall.
  Dual<1> q = 0;
  if (v < 0) {
    const auto layer = [&](Real cz, Real phiB, Real mj) -> Dual<1> {
      if (cz <= 0) return 0;
      const Dual<1> arg = 1 - x / phiB;
      const Dual<1> sarg = Exp(-mj * Log(arg));
      return phiB * cz * (1 - arg * sarg) / (1 - mj);
    };
    q = layer(j.czb, j.phiB, j.mj) + layer(j.czbsw, j.phiBSW, j.mjsw) + layer(j.czbswg, j.phiBSWG, j.mjswg);
  } else {
    const Real t0 = j.czb + j.czbsw + j.czbswg;
    const Real t1 = j.czb * j.mj / j.phiB + j.czbsw * j.mjsw / j.phiBSW + j.czbswg * j.mjswg / j.phiBSWG;
    q = x * (t0 + 0.5 * t1 * x);
  }
  out.charge = q;
  return out;
}

}  // namespace

namespace {

// The values of the source's junction, or of the drain's.
JunctionSide SideOf(const Bsim4Model& m, const Bsim4Instance& b4, bool drain) {
  const auto pick = [drain](Real source, Real drainValue) { return drain ? drainValue : source; };
  const Real weffCJ = b4.sizeSet->weffCJ;
  return {pick(b4.sourceSatCurrent, b4.drainSatCurrent),
          m.vtm * pick(m.njs, m.njd),
          pick(b4.xExpBVS, b4.xExpBVD),
          pick(m.xjbvs, m.xjbvd),
          pick(m.bvs, m.bvd),
          pick(b4.vjsmFwd, b4.vjdmFwd),
          pick(b4.ivjsmFwd, b4.ivjdmFwd),
          pick(b4.sslpFwd, b4.dslpFwd),
          pick(b4.vjsmRev, b4.vjdmRev),
          pick(b4.ivjsmRev, b4.ivjdmRev),
          pick(b4.sslpRev, b4.dslpRev),
          drain ? m.dunitAreaTempJctCap * b4.adeff : m.sunitAreaTempJctCap * b4.aseff,
          drain ? m.dunitLengthSidewallTempJctCap * b4.pdeff : m.sunitLengthSidewallTempJctCap * b4.pseff,
          pick(m.sunitLengthGateSidewallTempJctCap, m.dunitLengthGateSidewallTempJctCap) * weffCJ * b4.Nf(),
          pick(m.phiBS, m.phiBD),
          pick(m.phiBSWS, m.phiBSWD),
          pick(m.phiBSWGS, m.phiBSWGD),
          pick(m.mjs, m.mjd),
          pick(m.mjsws, m.mjswd),
          pick(m.mjswgs, m.mjswgd),
          pick(b4.sjctTempRevSatCur, b4.djctTempRevSatCur),
          pick(b4.sswTempRevSatCur, b4.dswTempRevSatCur),
          pick(b4.sswgTempRevSatCur, b4.dswgTempRevSatCur),
          pick(m.vtss, m.vtsd),
          pick(m.vtssws, m.vtsswd),
          pick(m.vtsswgs, m.vtsswgd),
          pick(m.njtsstemp, m.njtsdtemp),
          pick(m.njtsswstemp, m.njtsswdtemp),
          pick(m.njtsswgstemp, m.njtsswgdtemp)};
}

}  // namespace

Bsim4Junction Bsim4SourceJunction(const Bsim4Model& m, const Bsim4Instance& b4, Real vbs, Real gmin, bool charges) {
  return Junction(m, SideOf(m, b4, false), vbs, gmin, charges, m.diomod);
}

Bsim4Junction Bsim4DrainJunction(const Bsim4Model& m, const Bsim4Instance& b4, Real vbd, Real gmin, bool charges) {
  return Junction(m, SideOf(m, b4, true), vbd, gmin, charges, m.diomod);
}

}  // namespace orvane::ORVANE_PRECISION
