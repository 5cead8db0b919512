// The drain current and the intrinsic charges of the published BSIM3 (3.3.0) model, written over dual numbers so
// that every conductance and capacitance is the exact derivative of its current or charge. Voltages are those of an
// n-channel device in forward operation (vds >= 0).
#include "engine/models/bsim3/bsim3.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using Q = MosQuantity;
using B = Dual<1>;  // A function of the body bias alone, which costs a third of one of all three voltages.

Q Lift(const B& x) {
  Q lifted = x.value;
  lifted.slope[kByVbs] = x.slope[0];
  return lifted;
}

constexpr Real kExpThreshold = 34;
constexpr Real kMinExp = 1.713908431e-15;
constexpr Real kMaxExp = 5.834617425e14;
constexpr Real kDelta3 = 0.02;  // V, of the flat-band smoothing
constexpr Real kDelta4 = 0.02;  // V, of the saturation smoothing of the charges

// Published: factors 1 + x that bend away from 0 below a knee instead of crossing it.
template <class T>
T BoundedOnePlus09(const T& x) {  // 1 + x, and (0.8 + x)/(17 + 20x) below −0.9
  if (x.value >= -0.9) return 1 + x;
  return (0.8 + x) / (17 + 20 * x);
}
template <class T>
T InverseOnePlus09(const T& x) {  // 1/(1 + x), and (17 + 20x)/(0.8 + x) below −0.9
  if (x.value >= -0.9) return 1 / (1 + x);
  return (17 + 20 * x) / (0.8 + x);
}
template <class T>
T BoundedOnePlus05(const T& x) {  // 1 + x, and (1 + 3x)/(3 + 8x) below −0.5
  if (x.value >= -0.5) return 1 + x;
  return (1 + 3 * x) / (3 + 8 * x);
}

}  // namespace

Bsim3Evaluation EvaluateBsim3(const Bsim3Model& model, const Bsim3SizeParamSet& p, const MosVoltages& forward,
                              bool withCharges) {
  const auto& warm = model.warm;
  const Real cox = model.cox;
  const Real tox = model.tox;
  const Real vtm = warm.vtm;
  const Q vgs = forward.Vgs();
  const Q vds = forward.Vds();
  Bsim3Evaluation out;

  // The effective body bias stays above the body-effect knee vbsc.
  const B bias = B::Variable(0, forward.vbs);
  const B t0 = bias - p.vbsc - 0.001;
  const B t1 = Sqrt(t0 * t0 - 0.004 * p.vbsc);
  B body = p.vbsc + 0.5 * (t0 + t1);
  if (body < bias) body = bias;

  B phisB;
  B rootPhis;
  if (body.value > 0) {
    phisB = p.phi * p.phi / (p.phi + body);
    rootPhis = p.phis3 / (p.phi + 0.5 * body);
  } else {
    phisB = p.phi - body;
    rootPhis = Sqrt(phisB);
  }
  const B depletion = p.xdep0 * rootPhis / p.sqrtPhi;
  const Real leff = p.leff;

  // Threshold voltage: body effect, short and narrow channel, DIBL, temperature.
  const B rootDepletion = Sqrt(depletion);
  const Real v0 = p.vbi - p.phi;
  const B lt1 = warm.factor1 * rootDepletion * BoundedOnePlus05(p.dvt2 * body);
  const auto rollOff = [](const B& exponent) {
    const B e = exponent.value > -kExpThreshold ? Exp(exponent) : exponent.Chain(kMinExp, 0);
    return e * (1 + 2 * e);
  };
  const B theta0B = rollOff(-0.5 * p.dvt1 * leff / lt1);
  B narrowShift = 0;
  if (p.dvt0w != 0) {
    const B ltw = warm.factor1 * rootDepletion * BoundedOnePlus05(p.dvt2w * body);
    narrowShift = p.dvt0w * rollOff(-0.5 * p.dvt1w * p.weff * leff / ltw) * v0;
  }
  const Real tempRatio = warm.ratio - 1;
  const B lateral = p.k1ox * (std::sqrt(1 + p.nlx / leff) - 1) * p.sqrtPhi +
                    (p.kt1 + p.kt1l / leff + p.kt2 * body) * tempRatio;
  const Real narrowWidth = tox * p.phi / (p.weff + p.w0);
  B eta = p.eta0 + p.etab * body;
  if (eta.value < 1e-4) eta = (2e-4 - eta) / (3 - 2e4 * eta);
  const int type = model.polarity;
  const B vthAtNoDrain = type * p.vth0 - p.k1 * p.sqrtPhi + p.k1ox * rootPhis - p.k2ox * body -
                         p.dvt0 * theta0B * v0 - narrowShift + (p.k3 + p.k3b * body) * narrowWidth + lateral;
  const Q vbseff = Lift(body);
  const Q sqrtPhis = Lift(rootPhis);
  const Q phis = Lift(phisB);
  const Q theta0 = Lift(theta0B);
  const Q vth = Lift(vthAtNoDrain) - Lift(eta * p.theta0vb0) * vds;
  out.von = vth.value;
  out.thetavth = p.dvt0 * theta0B.value;

  // Subthreshold swing.
  const Q swing = Lift((p.nfactor * kCompactSiliconPermittivity / depletion + (p.cdsc + p.cdscb * body) * theta0B +
                        p.cit) / cox) +
                  p.cdscd / cox * vds * theta0;
  const Q n = BoundedOnePlus05(swing);

  // Poly-silicon gate depletion.
  Q vgsEff = vgs;
  if (p.ngate > 1e18 && p.ngate < 1e25 && vgs.value > p.vfb + p.phi) {
    const Real t1 = 1e6 * kCompactCharge * kCompactSiliconPermittivity * p.ngate / (cox * cox);
    const Q t4 = Sqrt(1 + 2 * (vgs - p.vfb - p.phi) / t1);
    const Q t2 = t1 * (t4 - 1);
    const Q t3 = 0.5 * t2 * t2 / t1;
    const Q t7 = 1.12 - t3 - 0.05;
    const Q t6 = Sqrt(t7 * t7 + 0.224);
    vgsEff = vgs - (1.12 - 0.5 * (t7 + t6));
  }

  // The effective gate drive, one expression from weak to strong inversion.
  const Q vgst = vgsEff - vth;
  const Q t10 = 2 * n * vtm;
  const Q vgstNVt = vgst / t10;
  const Q expArg = (2 * p.voff - vgst) / t10;
  Q vgsteff;
  if (vgstNVt.value > kExpThreshold) {
    vgsteff = vgst;
  } else if (expArg.value > kExpThreshold) {
    vgsteff = vtm * p.cdep0 / cox * Exp((vgst - p.voff) / (n * vtm));
  } else {
    const Q numerator = t10 * Log(1 + Exp(vgstNVt));
    vgsteff = numerator / (1 + t10 * cox / (vtm * p.cdep0) * Exp(expArg));
  }
  out.vgsteff = vgsteff.value;

  // Bias-dependent width and source-drain resistance.
  const Q rootShift = sqrtPhis - p.sqrtPhi;
  Q weff = p.weff - 2 * (p.dwg * vgsteff + p.dwb * rootShift);
  if (weff.value < 2e-8) weff = 2e-8 * (4e-8 - weff) / (6e-8 - 2 * weff);
  const Q rds = p.rds0 * BoundedOnePlus09(p.prwg * vgsteff + p.prwb * rootShift);
  out.rds = rds.value;

  // The bulk-charge factor.
  const B t5 = leff / (leff + 2 * Sqrt(p.xj * depletion));
  const B halfK1 = 0.5 * p.k1ox / rootPhis;
  B abulkAtNoGate = 1 + halfK1 * (p.a0 * t5 + p.b0 / (p.weff + p.b1));
  const B gateTerm = -halfK1 * p.ags * p.a0 * t5 * t5 * t5;
  Q abulk = Lift(abulkAtNoGate) + Lift(gateTerm) * vgsteff;
  if (abulkAtNoGate.value < 0.1) abulkAtNoGate = (0.2 - abulkAtNoGate) / (3 - 20 * abulkAtNoGate);
  if (abulk.value < 0.1) abulk = (0.2 - abulk) / (3 - 20 * abulk);
  const B keta = InverseOnePlus09(p.keta * body);
  abulk = abulk * Lift(keta);
  const Q abulk0 = Lift(abulkAtNoGate * keta);
  out.abulk = abulk.value;

  // Mobility degradation by the vertical field.
  Q degradation;
  if (model.mobMod == 1) {
    const Q field = (vgsteff + 2 * vth) / tox;
    degradation = field * (p.ua + p.uc * vbseff + p.ub * field);
  } else if (model.mobMod == 2) {
    degradation = vgsteff / tox * (p.ua + p.uc * vbseff + p.ub * vgsteff / tox);
  } else {
    const Q field = (vgsteff + 2 * vth) / tox;
    degradation = field * (p.ua + p.ub * field) * (1 + p.uc * vbseff);
  }
  const Q denominator = degradation.value >= -0.8 ? 1 + degradation : (0.6 + degradation) / (7 + 10 * degradation);
  const Q ueff = p.u0temp / denominator;
  out.ueff = ueff.value;

  // Saturation voltage, with the source-drain resistance.
  const Q wvCox = weff * p.vsattemp * cox;
  const Q wvCoxRds = wvCox * rds;
  const Q esat = 2 * p.vsattemp / ueff;
  const Q esatL = esat * leff;
  Q lambda;
  if (p.a1 == 0) {
    lambda = p.a2;
  } else if (p.a1 > 0) {
    const Real t0 = 1 - p.a2;
    const Q t1 = t0 - p.a1 * vgsteff - 0.0001;
    lambda = p.a2 + t0 - 0.5 * (t1 + Sqrt(t1 * t1 + 0.0004 * t0));
  } else {
    const Q t1 = p.a2 + p.a1 * vgsteff - 0.0001;
    lambda = 0.5 * (t1 + Sqrt(t1 * t1 + 0.0004 * p.a2));
  }
  const Q vgst2Vtm = vgsteff + 2 * vtm;
  out.abovVgst2Vtm = abulk.value / vgst2Vtm.value;
  Q vdsat;
  if (rds.value == 0 && lambda.value == 1) {
    vdsat = esatL * vgst2Vtm / (abulk * esatL + vgst2Vtm);
  } else {
    const Q t9 = abulk * wvCoxRds;
    const Q t7 = vgst2Vtm * t9;
    const Q t6 = vgst2Vtm * wvCoxRds;
    const Q a = 2 * abulk * (t9 - 1 + 1 / lambda);
    const Q b = vgst2Vtm * (2 / lambda - 1) + abulk * esatL + 3 * t7;
    const Q c = vgst2Vtm * (esatL + 2 * t6);
    vdsat = (b - Sqrt(b * b - 2 * a * c)) / a;
  }
  out.vdsat = vdsat.value;

  // The effective drain voltage approaches vdsat smoothly.
  const Q t1v = vdsat - vds - p.delta;
  Q vdseff = vdsat - 0.5 * (t1v + Sqrt(t1v * t1v + 4 * p.delta * vdsat));
  if (vds.value == 0) vdseff = 0;
  if (vdseff > vds) vdseff = vds;
  out.vdseff = vdseff.value;
  const Q diffVds = vds - vdseff;

  // Early voltage: channel-length modulation, DIBL, the gate's effect on both, then substrate current induced body
  // effect.
  const Q vasat = (esatL + vdsat + 2 * wvCoxRds * vgsteff * (1 - 0.5 * abulk * vdsat / vgst2Vtm)) /
                  (2 / lambda - 1 + wvCoxRds * abulk);
  Q vaclm = kMaxExp;
  if (p.pclm > 0 && diffVds.value > 1e-10) {
    vaclm = leff * (abulk + vgsteff / esatL) / (p.pclm * abulk * p.litl) * diffVds;
  }
  Q vadibl = kMaxExp;
  if (p.thetaRout > 0) {
    const Q t8 = abulk * vdsat;
    vadibl = (vgst2Vtm - vgst2Vtm * t8 / (vgst2Vtm + t8)) / p.thetaRout * Lift(InverseOnePlus09(p.pdiblcb * body));
  }
  const Q pvag = p.pvag == 0 ? Q(1) : BoundedOnePlus09(p.pvag / esatL * vgsteff);
  const Q va = vasat + pvag * vaclm * vadibl / (vaclm + vadibl);
  Q vascbe = kMaxExp;
  if (p.pscbe2 > 0) {
    if (diffVds.value > p.pscbe1 * p.litl / kExpThreshold) {
      vascbe = leff * Exp(p.pscbe1 * p.litl / diffVds) / p.pscbe2;
    } else {
      vascbe = kMaxExp * leff / p.pscbe2;
    }
  }

  // The drain current.
  const Q beta = ueff * cox * weff / leff;
  out.beta = beta.value;
  const Q fgche1 = vgsteff * (1 - 0.5 * vdseff * abulk / vgst2Vtm);
  const Q fgche2 = 1 + vdseff / esatL;
  const Q gche = beta * fgche1 / fgche2;
  const Q idl = gche * vdseff / (1 + gche * rds);
  const Q idsa = idl * (1 + diffVds / va);
  out.ids = idsa * (1 + diffVds / vascbe);

  // Impact ionisation.
  const Real alpha = p.alpha0 + p.alpha1 * leff;
  if (alpha > 0 && p.beta0 > 0) {
    const Real t2 = alpha / leff;
    const Q ionisation = diffVds.value > p.beta0 / kExpThreshold ? t2 * diffVds * Exp(-p.beta0 / diffVds)
                                                                  : t2 * kMinExp * diffVds;
    out.isub = ionisation * idsa;
  }

  if (!withCharges || model.xpart < 0) return out;

  // The intrinsic charges, over the whole gate Cox·Wcv·Lcv.
  const Real coxWL = cox * p.weffCV * p.leffCV;
  const Q vbseffCV = vbseff.value < 0 ? vbseff : p.phi - phis;
  Q qgate;
  Q qbulk;
  Q qdrn;
  if (model.capMod == 0) {
    const Real vfb = p.vfbcv;
    // The threshold of the charges has its own flat band and the plain root of the surface potential, so that the
    // depletion charge below it and the inversion charges above it meet at every body bias (the current's root
    // of a forward-biased body is an expansion, which would open a small step here).
    const Q vthCV = vfb + p.phi + p.k1ox * Sqrt(phis);
    const Q gateDrive = vgsEff - vthCV;
    const Q arg1 = vgsEff - vbseffCV - vfb;
    if (arg1.value <= 0) {
      qgate = coxWL * arg1;
      qbulk = -qgate;
    } else if (gateDrive.value <= 0) {
      const Real half = 0.5 * p.k1ox;
      qgate = coxWL * p.k1ox * (Sqrt(half * half + arg1) - half);
      qbulk = -qgate;
    } else {
      const Q abulkCV = abulk0 * p.abulkCVfactor;
      const Q vdsatCV = gateDrive / abulkCV;
      const Q vdsCV = vds < vdsatCV ? vds : vdsatCV;
      const ChannelCharge channel = PartitionedCharge(gateDrive, abulkCV * vdsCV, model.xpart);
      // The gate holds the depletion charge at the source, less what the drain's field takes off it.
      qgate = coxWL * (vgsEff - vfb - p.phi - 0.5 * vdsCV + abulkCV * vdsCV * vdsCV /
                                                              (12 * (gateDrive - 0.5 * abulkCV * vdsCV)));
      qdrn = coxWL * channel.drain;
      qbulk = -(qgate + coxWL * channel.inversion);
      out.qinv = coxWL * channel.inversion;
    }
  } else {
    // The charge models share a gate drive of their own, without the subthreshold offset of the current.
    const Q noff = n * p.noff;
    const Q scale = vtm * noff;
    const Q drive = (vgst - p.voffcv) / scale;
    Q vgsteffCV;
    if (drive.value > kExpThreshold) {
      vgsteffCV = vgst - p.voffcv;
    } else if (drive.value < -kExpThreshold) {
      vgsteffCV = scale * std::log(1 + kMinExp);
    } else {
      vgsteffCV = scale * Log(1 + Exp(drive));
    }
    const Q abulkCV = abulk0 * p.abulkCVfactor;
    if (model.capMod == 1) {
      const Real vfb = p.vfbzb;
      const Q arg1 = vgsEff - vbseffCV - vfb - vgsteffCV;
      if (arg1.value <= 0) {
        qgate = coxWL * arg1;
      } else {
        const Real half = 0.5 * p.k1ox;
        qgate = coxWL * p.k1ox * (Sqrt(half * half + arg1) - half);
      }
      qbulk = -qgate;
      const Q vdsatCV = vgsteffCV / abulkCV;
      const Q vdsCV = vds < vdsatCV ? vds : vdsatCV;
      const Q e = abulkCV * vdsCV;
      const ChannelCharge channel = PartitionedCharge(vgsteffCV, e, model.xpart);
      const Q t3 = e * vdsCV / (12 * (vgsteffCV - 0.5 * e + 1e-20));
      qgate += coxWL * (vgsteffCV - 0.5 * vdsCV + t3);
      qbulk += coxWL * (1 - abulkCV) * (0.5 * vdsCV - t3);
      qdrn = coxWL * channel.drain;
      out.qinv = coxWL * channel.inversion;
    } else {
      // Accumulation and depletion, smoothed into one another at the flat band.
      const Real vfbzb = p.vfbzb;
      const Q v3 = vfbzb - vgsEff + vbseffCV - kDelta3;
      const Q root = vfbzb <= 0 ? Sqrt(v3 * v3 - 4 * kDelta3 * vfbzb) : Sqrt(v3 * v3 + 4 * kDelta3 * vfbzb);
      const Q vfbeff = vfbzb - 0.5 * (v3 + root);
      Real toxCV = tox;
      Real coxCV = cox;
      Real coxWLCV = coxWL;
      if (model.capMod == 3 && model.dtoxcv != 0) {
        // An oxide that is thinner for the charges than for the current: the capacitance scales with it.
        toxCV = tox - model.dtoxcv;
        coxCV = kCompactOxidePermittivity / toxCV;
        coxWLCV = coxWL * tox / toxCV;
      }
      // With capmod 3 the charge sits below the surface, at a depth that the field sets (the charge-thickness
      // model), which takes off a series capacitance.
      Q coxWLacc = coxWLCV;
      Q coxWLinv = coxWLCV;
      Q deltaPhi = 0;
      if (model.capMod == 3) {
        const Real toxScaled = 1e8 * toxCV;
        const Q exponent = (vgsEff - vbseffCV - vfbzb) / toxScaled * p.acde;
        Q tcen;
        if (exponent.value > -kExpThreshold && exponent.value < kExpThreshold) {
          tcen = p.ldeb * Exp(exponent);
        } else {
          tcen = exponent.Chain(p.ldeb * (exponent.value <= -kExpThreshold ? kMinExp : kMaxExp), 0);
        }
        const Real link = 1e-3 * toxCV;
        const Q v3c = p.ldeb - tcen - link;
        tcen = p.ldeb - 0.5 * (v3c + Sqrt(v3c * v3c + 4 * link * p.ldeb));
        const Q ccen = kCompactSiliconPermittivity / tcen;
        coxWLacc = coxWLCV * ccen / (coxCV + ccen);
        // The surface potential still rises a little above threshold.
        Real denomi;
        Real t0;
        if (p.k1ox <= 0) {
          denomi = 0.25 * p.moin * vtm;
          t0 = 0.5 * p.sqrtPhi;
        } else {
          denomi = p.moin * vtm * p.k1ox * p.k1ox;
          t0 = p.k1ox * p.sqrtPhi;
        }
        deltaPhi = vtm * Log(1 + (2 * t0 + vgsteffCV) * vgsteffCV / denomi);
        const Q t3 = 4 * (vth - vfbzb - p.phi);
        const Real doubleTox = 2 * toxScaled;
        const Q t0v = t3.value >= 0 ? (vgsteffCV + t3) / doubleTox : (vgsteffCV + 1e-20) / doubleTox;
        const Q tcenInv = 1.9e-9 / (1 + Pow(t0v, 0.7));
        const Q ccenInv = kCompactSiliconPermittivity / tcenInv;
        coxWLinv = coxWLCV * ccenInv / (coxCV + ccenInv);
      }
      const Q qac0 = coxWLacc * (vfbeff - vfbzb);
      const Real half = 0.5 * p.k1ox;
      const Q t3 = vgsEff - vfbeff - vbseffCV - vgsteffCV;
      Q t1;
      if (p.k1ox == 0) {
        t1 = half;
      } else if (t3.value < 0) {
        t1 = half + t3 / p.k1ox;
      } else {
        t1 = Sqrt(half * half + t3);
      }
      const Q qsub0 = coxWLacc * p.k1ox * (t1 - half);

      const Q driveCV = vgsteffCV - deltaPhi;
      const Q vdsatCV = driveCV / abulkCV;
      const Q v4 = vdsatCV - vds - kDelta4;
      Q vdseffCV = vdsatCV - 0.5 * (v4 + Sqrt(v4 * v4 + 4 * kDelta4 * vdsatCV));
      if (vds.value == 0) vdseffCV = 0;
      const Q e = abulkCV * vdseffCV;
      const ChannelCharge channel = PartitionedCharge(driveCV, e, model.xpart);
      const Q tInv = e * vdseffCV / (12 * (driveCV - 0.5 * e + 1e-20));
      const Q channelBulk = coxWLinv * (1 - abulkCV) * (0.5 * vdseffCV - tInv);
      // The gate mirrors the inversion charge and the bulk charge that the drain's field removes.
      qgate = -coxWLinv * channel.inversion - channelBulk + qac0 + qsub0;
      qbulk = channelBulk - qac0 - qsub0;
      qdrn = coxWLinv * channel.drain;
      out.qinv = coxWLinv * channel.inversion;
    }
  }
  out.charges = {qdrn, qgate, qbulk};
  return out;
}

}  // namespace orvane::ORVANE_PRECISION
