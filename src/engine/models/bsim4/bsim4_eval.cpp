// The BSIM4 device equations. Every quantity carries its derivatives by the three intrinsic voltages, so the stamps,
// the small-signal model and the probes all follow from the values.
#include "engine/models/bsim4/bsim4_eval.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using D = B4Dual;

constexpr Real kEps0 = 8.85418e-12;
constexpr Real kEpsSi = 1.03594e-10;
constexpr Real kExpThreshold = 34;
constexpr Real kMinExp = 1.713908431e-15;
constexpr Real kMaxExp = 5.834617425e14;
constexpr Real kDelta3 = 0.02;
constexpr Real kDelta4 = 0.02;
constexpr Real kDelta1 = 0.02;
constexpr Real kInverseQ = 6.241457005723417e18;

// exp with the model's limits.
template <class T>
T LimitedExp(const T& x) {
  if (x.value > kExpThreshold) return T(kMaxExp);
  if (x.value < -kExpThreshold) return T(kMinExp);
  return Exp(x);
}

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

// Tunnelling exponent, limited as the model limits it.
D TunnelFactor(const D& exponent) {
  if (exponent.value > kExpThreshold) return D(kMaxExp);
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

Dual<1> Bsim4PolyDepletion(Real phi, Real ngate, Real epsgate, Real coxe, Real vg) {
  return PolyDepleted(phi, ngate, epsgate, coxe, Dual<1>::Variable(0, vg));
}

void Bsim4EvaluateIntrinsic(const Bsim4Model& m, const Bsim4Instance& b4, const Bsim4Bias& bias, bool charges,
                            Bsim4Intrinsic& out, Real temperature) {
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
  // vtm / q · (coxe + Cdep + Cit), the subthreshold charge factor of the flicker noise.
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

  // Flat band of the accumulation and depletion charges, shared by the gate currents and the charges.
  const Real vfbzb = b4.vfbzb;
  const D v3 = vfbzb - vgsEff + vbseff - kDelta3;
  const D vfbeff = vfbzb - 0.5 * (v3 + Sqrt(v3 * v3 + (vfbzb <= 0 ? -4 : 4) * kDelta3 * vfbzb));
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
    D pigcd;
    if (m.pigcdGiven) {
      pigcd = D(s.pigcd);
    } else {
      const D v = vgsteff + 1e-20;
      pigcd = (-s.bechvb) / (v * v) * (1 - 0.5 * vdseff / v);
    }
    const D x = pigcd * Vds;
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

  // The inversion charge that the channel noise of tnoimod 0 reads.
  out.qinv = 0;

  if (!charges || m.xpart < 0) {
    out.qgate = out.qdrain = out.qbulk = 0;
    out.qcheq = 0;
    const Real coxwl = m.coxe * s.weffCV * s.leffCV * nf;
    out.qinv = -coxwl * vgsteff.value;
    return;
  }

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
      qgate = coxWL * s.k1ox * (Sqrt(k * k + arg1) - k);
      qbulk = -qgate;
      qdrn = 0;
    } else {
      const D abulkCV = abulk0 * s.abulkCVfactor;
      const D vdsatCV = vgst / abulkCV;
      const D base = vgsEff - vfb - s.phi;
      if (vdsatCV.value <= Vds.value) {
        qgate = coxWL * (base - vdsatCV / 3);
        const D t2 = -2 * coxWL / 3 * vgst;
        qbulk = -(qgate + t2);
        qdrn = m.xpart > 0.5 ? D(0) : (m.xpart < 0.5 ? 0.4 * t2 : 0.5 * t2);
      } else {
        const D alphaz = vgst / vdsatCV;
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
      tcen = s.ldeb - 0.5 * (v3c + Sqrt(v3c * v3c + 4 * link * s.ldeb));
    }
    const Real cox = b4.coxp;
    D ccen = epssub / tcen;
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
      if (s.k1ox == 0) {
        t1q = k;
      } else if (t3.value < 0) {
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
        if (c0.value >= 0) {
          vdseffCV = vdsatCV - 0.5 * (c0 + c1);
        } else {
          vdseffCV = vdsatCV * (1 - 2 * kDelta4 / (c1 - c0));
        }
        if (Vds.value == 0) vdseffCV = 0;
      }
      const D c0 = abulkCV * vdseffCV;
      const D c1 = vgsteffCv - deltaPhi;
      const D c2 = 12 * (c1 - 0.5 * c0 + 1e-20);
      const D c3 = c0 / c2;
      qgate = coxWLcen * (c1 - c0 * (0.5 - c3));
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
      qgate = qgate + qac0 + qsub0 - qbulk;
      qbulk = qbulk - (qac0 + qsub0);
      qdrn = -(qgate + qbulk + qsrc);
    }
  }
  out.qcheq = qdrn + qsrc;
  out.drainShare = std::abs(out.qcheq.value) > 1e-30 ? (mode > 0 ? qdrn : qsrc).value / out.qcheq.value : 0.5;
  // Back to the device's own drain and source.
  out.qgate = qgate;
  out.qbulk = qbulk;
  out.qdrain = mode > 0 ? qdrn : qsrc;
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

Bsim4Junction Bsim4SourceJunction(const Bsim4Model& m, const Bsim4Instance& b4, Real vbs, Real gmin, bool charges) {
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const JunctionSide side{b4.sourceSatCurrent,
                          m.vtm * m.njs,
                          b4.xExpBVS,
                          m.xjbvs,
                          m.bvs,
                          b4.vjsmFwd,
                          b4.ivjsmFwd,
                          b4.sslpFwd,
                          b4.vjsmRev,
                          b4.ivjsmRev,
                          b4.sslpRev,
                          m.sunitAreaTempJctCap * b4.aseff,
                          m.sunitLengthSidewallTempJctCap * b4.pseff,
                          m.sunitLengthGateSidewallTempJctCap * s.weffCJ * b4.Nf(),
                          m.phiBS,
                          m.phiBSWS,
                          m.phiBSWGS,
                          m.mjs,
                          m.mjsws,
                          m.mjswgs,
                          b4.sjctTempRevSatCur,
                          b4.sswTempRevSatCur,
                          b4.sswgTempRevSatCur,
                          m.vtss,
                          m.vtssws,
                          m.vtsswgs,
                          m.njtsstemp,
                          m.njtsswstemp,
                          m.njtsswgstemp};
  return Junction(m, side, vbs, gmin, charges, m.diomod);
}

Bsim4Junction Bsim4DrainJunction(const Bsim4Model& m, const Bsim4Instance& b4, Real vbd, Real gmin, bool charges) {
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const JunctionSide side{b4.drainSatCurrent,
                          m.vtm * m.njd,
                          b4.xExpBVD,
                          m.xjbvd,
                          m.bvd,
                          b4.vjdmFwd,
                          b4.ivjdmFwd,
                          b4.dslpFwd,
                          b4.vjdmRev,
                          b4.ivjdmRev,
                          b4.dslpRev,
                          m.dunitAreaTempJctCap * b4.adeff,
                          m.dunitLengthSidewallTempJctCap * b4.pdeff,
                          m.dunitLengthGateSidewallTempJctCap * s.weffCJ * b4.Nf(),
                          m.phiBD,
                          m.phiBSWD,
                          m.phiBSWGD,
                          m.mjd,
                          m.mjswd,
                          m.mjswgd,
                          b4.djctTempRevSatCur,
                          b4.dswTempRevSatCur,
                          b4.dswgTempRevSatCur,
                          m.vtsd,
                          m.vtsswd,
                          m.vtsswgd,
                          m.njtsdtemp,
                          m.njtsswdtemp,
                          m.njtsswgdtemp};
  return Junction(m, side, vbd, gmin, charges, m.diomod);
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
    const Dual<1> t4 = Sqrt(1 - 4 * t2 / kappa);
    q = (c + cl) * v - cl * (t2 + 0.5 * kappa * (t4 - 1));
  }
  return b4.Nf() != 1 ? b4.Nf() * q : q;
}

}  // namespace orvane::ORVANE_PRECISION
