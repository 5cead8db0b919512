// The BSIM4 device equations of the channel: body bias, threshold, overdrive, bulk charge, mobility, saturation and
// the current with its output conductance and its impact ionisation; and the evaluation of the intrinsic device that
// goes on to the leakages and the charges. Every quantity carries its derivatives by the three intrinsic voltages, so
// the stamps, the small-signal model and the probes all follow from the values.
#include "engine/models/bsim4/bsim4_parts.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using namespace bsim4;
using D = B4Dual;

constexpr Real kDelta3 = 0.02;
constexpr Real kInverseQ = 6.241457005723417e18;

// exp(x) / (exp(x) - 1)², held finite for long channels.
D ShortChannelShape(const D& x) {
  if (x.value >= kExpThreshold) return D(1 / (kMaxExp - 2));
  const D e = Exp(x), e1 = e - 1;
  return e / (e1 * e1 + 2 * e * kMinExp);
}

template <class T>
T PolyDepleted(Real phi, Real ngate, Real epsgate, Real coxe, const T& vg) {
  if (!(ngate > 1e18 && ngate < 1e25 && vg.value > phi && epsgate != 0)) return vg;
  const Real t1 = 1.602176462e-13 * epsgate * ngate / (coxe * coxe);
  const T t8 = vg - phi;
  const T t4 = Sqrt(1 + 2 * t8 / t1);
  const T t2 = 2 * t8 / (t4 + 1);
  const T vpoly = 0.5 * t2 * t2 / t1;
  const T t7 = 1.07 - vpoly;
  const T t6 = Sqrt(t7 * t7 + 0.224);
  const T t5 = 1.12 - 0.5 * (t7 + t6);
  return vg - t5;
}

Bsim4Channel EvaluateChannel(const Bsim4Model& m, const Bsim4Instance& b4, const Bsim4Bias& bias, Bsim4Intrinsic& out,
                             Real temperature) {
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const Real nf = b4.Nf();
  const D vgsP = D::Variable(kB4ByVgs, bias.vgs), vdsP = D::Variable(kB4ByVds, bias.vds);
  const D vbsP = D::Variable(kB4ByVbs, bias.vbs);
  const D vgdP = vgsP - vdsP, vbdP = vbsP - vdsP;
  const int mode = bias.vds >= 0 ? 1 : -1;
  out.mode = mode;
  // The frame of the channel: its drain is the end at the higher potential.
  const D Vds = mode > 0 ? vdsP : -vdsP;
  const D Vbs = mode > 0 ? vbsP : vbdP;

  const Real toxe = m.toxeUsed;
  const Real epssub = m.epssub;
  const Real epsgate = m.mtrlmod != 0 ? m.epsrgate * kEps0 : kEpsSi;
  const Real vtm = m.vtm;
  const Real vtmPocket = m.tempmod < 2 ? m.vtm : m.vtm0;

  // Effective body bias, kept between vbsc and phi.
  const Real vbsc = b4.vbsc;
  D t0 = Vbs - vbsc - 0.001;
  D t1 = Sqrt(t0 * t0 - 0.004 * vbsc);
  D vbseff = t0.value >= 0 ? vbsc + 0.5 * (t0 + t1) : vbsc * (1 + (-0.002) / (t1 - t0));
  {
    const Real t9 = 0.95 * s.phi;
    const D u = t9 - vbseff - 0.001;
    vbseff = t9 - 0.5 * (u + Sqrt(u * u + 0.004 * t9));
  }
  const D phis = s.phi - vbseff;
  const D sqrtPhis = Sqrt(phis);
  const D xdep = s.xdep0 * sqrtPhis / s.sqrtPhi;
  const Real leff = s.leff;

  // Threshold voltage.
  const D sqrtXdep = Sqrt(xdep);
  const Real v0 = s.vbi - s.phi;
  const auto lengthFactor = [](const D& x) {
    if (x.value >= -0.5) return 1 + x;
    const D t4 = 1 / (3 + 8 * x);
    return (1 + 3 * x) * t4;
  };
  const D lt1 = m.factor1 * sqrtXdep * lengthFactor(s.dvt2 * vbseff);
  const D ltw = m.factor1 * sqrtXdep * lengthFactor(s.dvt2w * vbseff);
  const D theta0 = ShortChannelShape(s.dvt1 * leff / lt1);
  const D thetavth = s.dvt0 * theta0;
  const D deltVth = thetavth * v0;
  const D narrowShape = ShortChannelShape(s.dvt1w * s.weff * leff / ltw);
  const D deltVthW = s.dvt0w * narrowShape * v0;
  const Real tempRatio = temperature / m.tnom - 1;
  const Real lpe = std::sqrt(1 + s.lpe0 / leff);
  const D tempAndPocket = s.k1ox * (lpe - 1) * s.sqrtPhi +
                          (s.kt1 + s.kt1l / leff + s.kt2 * vbseff) * tempRatio;
  const Real vthNarrowW = toxe * s.phi / (s.weff + s.w0);
  D eta = b4.eta0 + s.etab * vbseff;
  if (eta.value < 1e-4) eta = (2e-4 - eta) / (3 - 2e4 * eta);
  const D diblSft = eta * s.theta0vb0 * Vds;
  const Real lpeVb = std::sqrt(1 + s.lpeb / leff);
  D vth = m.type * b4.vth0 + (s.k1ox * sqrtPhis - s.k1 * s.sqrtPhi) * lpeVb - b4.k2ox * vbseff - deltVth -
          deltVthW + (s.k3 + s.k3b * vbseff) * vthNarrowW + tempAndPocket - diblSft;

  // Subthreshold swing.
  const D tmp2 = s.nfactor * epssub / xdep;
  const D tmp3 = s.cdsc + s.cdscb * vbseff + s.cdscd * Vds;
  const D tmp4 = (tmp2 + tmp3 * theta0 + s.cit) / m.coxe;
  const D n = tmp4.value >= -0.5 ? 1 + tmp4 : (1 + 3 * tmp4) / (3 + 8 * tmp4);
  // Drain-induced threshold shift of pocket implants.
  if (s.dvtp0 > 0) {
    const D e = LimitedExp(-s.dvtp1 * Vds);
    const D t3 = leff + s.dvtp0 * (1 + e);
    vth = vth - n * (vtmPocket * Log(leff / t3));
  }
  out.von = vth.value;
  out.thetavth = thetavth.value;
  // vtm / q · (coxe + Cdep + Cit), the subthreshold charge factor of the flicker noise. Unsure: whether Cdep carries
  // nfactor here, as it does in the swing.
  out.nstar = vtm * kInverseQ * (m.coxe + tmp2.value + s.cit);

  // Poly depletion of the gate, at both ends of the channel.
  const Real polyPhi = b4.vfb + s.phi;
  const D vgsEffP = PolyDepleted(polyPhi, s.ngate, epsgate, m.coxe, vgsP);
  const D vgdEffP = PolyDepleted(polyPhi, s.ngate, epsgate, m.coxe, vgdP);
  const D vgsEff = mode > 0 ? vgsEffP : vgdEffP;

  // Effective overdrive.
  const D vgst = vgsEff - vth;
  const D nVt = n * vtm;
  D numerator;
  {
    const D x = s.mstar * vgst / nVt;
    if (x.value > kExpThreshold) {
      numerator = s.mstar * vgst;
    } else if (x.value < -kExpThreshold) {
      numerator = vtm * std::log1p(kMinExp) * n / n;
    } else {
      numerator = nVt * Log(1 + Exp(x));
    }
  }
  D denominator;
  {
    const D x = (s.voffcbn - (1 - s.mstar) * vgst) / nVt;
    const Real ratio = m.coxe / s.cdep0;
    if (x.value < -kExpThreshold) {
      denominator = s.mstar + ratio * kMinExp * n;
    } else if (x.value > kExpThreshold) {
      denominator = s.mstar + ratio * kMaxExp * n;
    } else {
      denominator = s.mstar + n * ratio * Exp(x);
    }
  }
  const D vgsteff = numerator / denominator;
  out.vgsteff = vgsteff.value;

  // Width under bias.
  const D t9w = sqrtPhis - s.sqrtPhi;
  D weff = s.weff - 2 * (s.dwg * vgsteff + s.dwb * t9w);
  if (weff.value < 2e-8) weff = 2e-8 * (4e-8 - weff) / (6e-8 - 2 * weff);
  out.weff = weff.value;
  out.leff = leff;

  // The source/drain resistance inside the channel equations.
  D rds = 0;
  if (m.rdsmod == 0) {
    const D t2 = 1 / (1 + s.prwg * vgsteff) + s.prwb * t9w;
    const D t3 = t2 + Sqrt(t2 * t2 + 0.01);
    rds = s.rdswmin + t3 * (s.rds0 * 0.5);
  }

  // Bulk charge factor.
  const D t9a = 0.5 * s.k1ox * lpeVb / sqrtPhis;
  const D t1a = t9a + b4.k2ox - s.k3b * vthNarrowW;
  const D t9bD = Sqrt(s.xj * xdep);
  const D t5a = leff / (leff + 2 * t9bD);
  const D t2a = s.a0 * t5a + s.b0 / (s.weff + s.b1);
  const D t6a = t5a * t5a, t7a = t5a * t6a;
  D abulk0 = 1 + t1a * t2a;
  const D dAbulkDvg = -t1a * s.ags * s.a0 * t7a;
  D abulk = abulk0 + dAbulkDvg * vgsteff;
  if (abulk0.value < 0.1) abulk0 = (0.2 - abulk0) / (3 - 20 * abulk0);
  if (abulk.value < 0.1) abulk = (0.2 - abulk) / (3 - 20 * abulk);
  {
    const D k = s.keta * vbseff;
    const D factor = k.value >= -0.9 ? 1 / (1 + k) : (17 + 20 * k) / (0.8 + k);
    abulk = abulk * factor;
    abulk0 = abulk0 * factor;
  }
  out.abulk = abulk.value;

  // Mobility.
  D denomi;
  {
    const D t12 = Sqrt(vth * vth + 0.0001);
    const D t10 = toxe / (vgsteff + 2 * t12);
    const D coulomb = s.ud * t10 * t10 * vth * vth;  // Unsure: the ud term as we read the published mobility law.
    D t5;
    if (m.mobmod == 0) {
      const D t3 = (vgsteff + vth + vth) / toxe;
      t5 = t3 * (s.ua + s.uc * vbseff + s.ub * t3) + coulomb;
    } else if (m.mobmod == 1) {
      const D t3 = (vgsteff + vth + vth) / toxe;
      t5 = t3 * (s.ua + s.ub * t3) * (1 + s.uc * vbseff) + coulomb;
    } else {
      const D t0m = (vgsteff + b4.vtfbphi1) / toxe;
      t5 = Exp(s.eu * Log(t0m)) * (s.ua + s.uc * vbseff) + coulomb;
    }
    denomi = t5.value >= -0.8 ? 1 + t5 : (0.6 + t5) / (7 + 10 * t5);
  }
  // Unsure: the length dependence of the low-field mobility, u0·(1 - up·exp(-Leff/lp)), as we read it.
  const Real u0Length = s.up != 0 && s.lp > 0 ? 1 - s.up * std::exp(-leff / s.lp) : 1;
  const D ueff = b4.u0temp * u0Length / denomi;
  out.ueff = ueff.value;

  // Saturation voltage.
  const Real vsat = b4.vsattemp;
  const D wvcox = weff * vsat * m.coxe;
  const D wvcoxRds = wvcox * rds;
  D esat = 2 * vsat / ueff;
  D esatL = esat * leff;
  out.esatL = esatL.value;
  D lambda;
  if (s.a1 == 0) {
    lambda = D(s.a2);
  } else if (s.a1 > 0) {
    const Real c0 = 1 - s.a2;
    const D c1 = c0 - s.a1 * vgsteff - 0.0001;
    lambda = s.a2 + c0 - 0.5 * (c1 + Sqrt(c1 * c1 + 0.0004 * c0));
  } else {
    const D c1 = s.a2 + s.a1 * vgsteff - 0.0001;
    lambda = 0.5 * (c1 + Sqrt(c1 * c1 + 0.0004 * s.a2));
  }
  const D vgst2Vtm = vgsteff + 2 * vtm;
  D vdsat;
  if (rds.value == 0 && lambda.value == 1) {
    vdsat = esatL * vgst2Vtm / (abulk * esatL + vgst2Vtm);
  } else {
    const D c9 = abulk * wvcoxRds;
    const D c7 = vgst2Vtm * c9;
    const D c6 = vgst2Vtm * wvcoxRds;
    const D c0 = 2 * abulk * (c9 - 1 + 1 / lambda);
    const D c1 = vgst2Vtm * (2 / lambda - 1) + abulk * esatL + 3 * c7;
    const D c2 = vgst2Vtm * (esatL + 2 * c6);
    const D c3 = Sqrt(c1 * c1 - 2 * c0 * c2);
    vdsat = (c1 - c3) / c0;
  }
  out.vdsat = vdsat.value;

  // Effective drain voltage.
  D vdseff;
  {
    const D c1 = vdsat - Vds - s.delta;
    const D c2 = Sqrt(c1 * c1 + 4 * s.delta * vdsat);
    vdseff = vdsat - 0.5 * (c1 + c2);
    if (Vds.value == 0) vdseff = 0;
    if (vdseff.value > Vds.value) vdseff = Vds;
  }
  out.vdseff = vdseff.value;
  const D diffVds = Vds - vdseff;

  // Velocity overshoot: the field of saturation rises by lambda/(Leff·µeff), in full once the drain lies well beyond
  // saturation. Unsure: this form, and that it acts on what follows Vdseff only, are as we recall the model.
  if (m.lambdaGiven && s.lambda > 0) {
    const D t2 = s.lambda / (leff * ueff);
    const D t6 = 1 + diffVds / (esat * s.litl);
    const D t8 = 1 - 2 / (t6 * t6 + 1);
    esatL = esatL * (1 + t2 * t8);
    esat = esatL / leff;
    out.esatL = esatL.value;
  }

  // Velocity saturation at Vdsat.
  const D tmp4s = 1 - 0.5 * abulk * vdsat / vgst2Vtm;
  const D vasat = (esatL + vdsat + 2 * wvcoxRds * vgsteff * tmp4s) / (2 / lambda - 1 + wvcoxRds * abulk);

  // The channel current before the output-conductance factors.
  D coxeff;
  {
    const D tcenArg = (vgsteff + b4.vtfbphi2) / (2e8 * b4.toxp);
    const D tcen = m.ados * 1.9e-9 / (1 + Exp(m.bdos * 0.7 * Log(tcenArg)));
    coxeff = epssub * b4.coxp / (epssub + b4.coxp * tcen);
  }
  const D coxeffWovL = coxeff * weff / leff;
  const D beta = ueff * coxeffWovL;
  const D fgche1 = vgsteff * (1 - 0.5 * vdseff * abulk / vgst2Vtm);
  const D fgche2 = 1 + vdseff / esatL;
  const D gche = beta * fgche1 / fgche2;
  const D idl = gche * vdseff / (1 + gche * rds);

  // Output conductance: DIBL, DITS, channel-length modulation and substrate current body effect.
  D vadibl;
  if (s.thetaRout > 0) {
    const D c8 = abulk * vdsat;
    vadibl = (vgst2Vtm - vgst2Vtm * c8 / (vgst2Vtm + c8)) / s.thetaRout;
    const D c7 = s.pdiblcb * vbseff;
    vadibl = c7.value >= -0.9 ? vadibl / (1 + c7) : vadibl * (17 + 20 * c7) / (0.8 + c7);
  } else {
    vadibl = D(kMaxExp);
  }
  const D fp = s.fprout <= 0 ? D(1) : 1 / (1 + s.fprout * std::sqrt(leff) / vgst2Vtm);
  D pvagTerm = 1;
  if (s.pvag != 0) {
    const D c9 = s.pvag * vgsteff / esatL;
    pvagTerm = c9.value >= -0.9 ? 1 + c9 : (0.8 + c9) / (17 + 20 * c9);
  }
  D vadits;
  if (s.pdits > kMinExp) {
    const D ed = (s.pditsd * Vds).value > kExpThreshold ? D(kMaxExp) : Exp(s.pditsd * Vds);
    vadits = (1 + (1 + m.pditsl * leff) * ed) / s.pdits * fp;
  } else {
    vadits = D(kMaxExp);
  }
  D idsa = idl * (1 + diffVds / vadibl);
  idsa = idsa * (1 + diffVds / vadits);
  if (s.pclm > 0 && diffVds.value > 1e-10) {
    const D cclm = fp * pvagTerm * (1 + rds * gche) * (leff + vdsat / esat) / (s.pclm * s.litl);
    const D vaclm = cclm * diffVds;
    const D va = vasat + vaclm;
    idsa = idsa * (1 + Log(va / vasat) / cclm);
  }
  D vascbe;
  if (s.pscbe2 > 0 && diffVds.value > s.pscbe1 * s.litl / kExpThreshold) {
    vascbe = leff * Exp(s.pscbe1 * s.litl / diffVds) / s.pscbe2;
  } else {
    vascbe = D(kMaxExp * leff / (s.pscbe2 > 0 ? s.pscbe2 : 1));
  }
  D ids = idsa * (1 + diffVds / vascbe);

  // Source-end velocity limit.
  if (m.vtlGiven && m.card.base.vtl > 0 && s.vtl > 0 && s.tfactor > 0 && vgsteff.value > 0) {
    // Unsure: the exponent 2·1.5 of the limiting function, as we read the published model.
    constexpr Real kMm = 1.5;
    const D vs = ids / (vgsteff * coxeffWovL * leff);
    const D ratio = vs / (s.vtl * s.tfactor);
    if (ratio.value > 0) ids = ids / Exp(Log(1 + Exp(2 * kMm * Log(ratio))) / (2 * kMm));
  }

  // Impact ionisation.
  D isub = 0;
  {
    const Real a = s.alpha0 + s.alpha1 * leff;
    if (a > 0 && s.beta0 > 0) {
      const Real t2 = a / leff;
      isub = diffVds.value > s.beta0 / kExpThreshold ? t2 * diffVds * Exp(-s.beta0 / diffVds) * idsa
                                                      : t2 * kMinExp * diffVds * idsa;
    }
  }
  out.ids = nf * ids;
  out.isub = nf * isub;
  out.idovvds = Vds.value != 0 ? ids.value * nf / Vds.value : gche.value * nf;

  // Gate-resistance conductance of the channel.
  if (b4.rgate > 1 || b4.trnqs != 0 || b4.acnqs != 0) {
    // 1/Rii = xrcrg1 · (Ids/Vdseff + xrcrg2 · Weff·µeff·Coxeff·kT/q / Leff), for all fingers.
    const D rii = s.xrcrg1 * ((vdseff.value != 0 ? ids / vdseff : gche) + s.xrcrg2 * weff * ueff * coxeff * vtm / leff);
    out.gcrg = nf * rii;
    // Unsure: the relaxation rate of the channel charge, taken as the channel's input conductance over its oxide
    // capacitance.
    out.gtau = out.gcrg / (m.coxe * s.weffCV * s.leffCV * nf);
    if (b4.rgate == 2) out.gcrg = out.gcrg * b4.grgeltd / (out.gcrg + b4.grgeltd);
  }

  // Flat band of the accumulation and depletion charges, shared by the gate currents and the charges.
  const Real vfbzb = b4.vfbzb;
  const D v3 = vfbzb - vgsEff + vbseff - kDelta3;
  const D vfbeff = vfbzb - 0.5 * (v3 + Sqrt(v3 * v3 + (vfbzb <= 0 ? -4 : 4) * kDelta3 * vfbzb));

  return {.mode = mode,
          .vgsP = vgsP,
          .vdsP = vdsP,
          .vbsP = vbsP,
          .vgdP = vgdP,
          .vbdP = vbdP,
          .vds = Vds,
          .vbseff = vbseff,
          .sqrtPhis = sqrtPhis,
          .vth = vth,
          .n = n,
          .vgsEffP = vgsEffP,
          .vgdEffP = vgdEffP,
          .vgsEff = vgsEff,
          .vgsteff = vgsteff,
          .abulk0 = abulk0,
          .vdseff = vdseff,
          .vfbeff = vfbeff};
}

}  // namespace

Dual<1> Bsim4PolyDepletion(Real phi, Real ngate, Real epsgate, Real coxe, Real vg) {
  return PolyDepleted(phi, ngate, epsgate, coxe, Dual<1>::Variable(0, vg));
}

void Bsim4EvaluateIntrinsic(const Bsim4Model& m, const Bsim4Instance& b4, const Bsim4Bias& bias, bool charges,
                            Bsim4Intrinsic& out, Real temperature) {
  const Bsim4Channel channel = EvaluateChannel(m, b4, bias, out, temperature);
  Bsim4EvaluateLeakages(m, b4, channel, out);

  // The inversion charge that the channel noise of tnoimod 0 reads.
  out.qinv = 0;
  if (!charges || m.xpart < 0) {
    const Bsim4SizeParamSet& s = *b4.sizeSet;
    out.qgate = out.qdrain = out.qbulk = 0;
    out.qcheq = 0;
    const Real coxwl = m.coxe * s.weffCV * s.leffCV * b4.Nf();
    out.qinv = -coxwl * channel.vgsteff.value;
    return;
  }
  Bsim4EvaluateCharges(m, b4, channel, out);
}

}  // namespace orvane::ORVANE_PRECISION
