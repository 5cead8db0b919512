// The HiSIM_HV bias point: currents, charges, junctions, series resistances, power and noise coefficients.
#include <algorithm>
#include <cmath>

#include "engine/models/hisimhv/hisimhv_eval.h"
#include "engine/models/hisimhv/hisimhv_periphery.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

namespace {

// A junction: its current with gmin, and its charge, of one device, as duals by its voltage and the temperature.
using J = Dual<2>;
void Junction(const M& model, const B& p, const J& is, const J& is2, const J& ctempFactor, const J& beta,
              const J& vj, Real area, Real perimeter, Real weffNf, Real tDiff, Real tcj, Real tcjsw, Real tcjswg,
              Real gmin, J& current, J& charge) {
  const J betaNj = beta / p.nj;
  const J limit = p.nj / beta * Log(p.vdiffj * 1.0 / (is + 1e-50) + 1);
  if (vj >= limit) {
    const J e = Exp(limit * betaNj);
    current = is * (e * (1 + betaNj * (vj - limit)) - 1);
  } else {
    const J arg = vj * betaNj;
    current = is * ((arg.value < -34 ? J(0) : Exp(arg)) - 1);
  }
  // The reverse components: is2·cisb (at the temperature by ctemp) and cisbk grow as exp(−cvb·β/nj·V) and
  // exp(−cvbk·β/nj·V) under reverse bias and vanish at V = 0; they are negative, as the reverse current, for V < 0.
  // Unsure: the published combination of these terms; cisbk is taken as a current of its own, not per area.
  const auto rising = [&](Real c) {
    const J arg = -c * betaNj * vj;
    return (arg.value < -34 ? J(0) : Exp(arg)) - 1;
  };
  if (model.cisb != 0) current -= is2 * model.cisb * ctempFactor * rising(model.cvb);
  if (p.cisbk != 0) current -= p.cisbk * rising(model.cvbk);
  current += model.divx * is2 * vj + gmin * vj;
  const auto layer = [&](Real c0, Real pb, Real mj) -> J {
    if (c0 == 0) return J(0);
    if (vj.value > 0) return c0 * vj + c0 * mj / (2 * pb) * vj * vj;
    // The integral of c0·(1 - v/pb)^(-mj).
    const J x = 1 - vj / pb;
    if (mj == 1) return -c0 * pb * Log(x);
    return c0 * pb * (1 - Pow(x, 1 - mj)) / (1 - mj);
  };
  const Real gate = std::min<Real>(perimeter, weffNf);
  const Real field = Max(perimeter - weffNf, 0.0);
  charge = layer(model.cj * area * (1 + tcj * tDiff), model.pb, model.mj) +
           layer(model.cjswg * gate * (1 + tcjswg * tDiff), model.pbswg, model.mjswg) +
           layer(model.cjsw * field * (1 + tcjsw * tDiff), model.pbsw, model.mjsw);
}

// The same with the slopes placed at the junction's control and the temperature rise of the device's duals.
void Junction(const M& model, const B& p, const Q& is, const Q& is2, const Q& ctempFactor, const Q& beta, int control,
              Real vj, Real area, Real perimeter, Real weffNf, Real tDiff, Real tcj, Real tcjsw, Real tcjswg, Real gmin,
              Q& current, Q& charge) {
  const auto narrow = [](const Q& x) {
    J j = x.value;
    j.slope[1] = x.slope[kHvDeltaT];
    return j;
  };
  J i, q;
  Junction(model, p, narrow(is), narrow(is2), narrow(ctempFactor), narrow(beta), J::Variable(0, vj), area, perimeter,
           weffNf, tDiff, tcj, tcjsw, tcjswg, gmin, i, q);
  const auto widen = [&](const J& j) {
    Q x = j.value;
    x.slope[control] = j.slope[0];
    x.slope[kHvDeltaT] = j.slope[1];
    return x;
  };
  current = widen(i);
  charge = widen(q);
}

constexpr Real kTiny = 2.220446049250313e-15;

// Mobility in cm²/Vs: Coulomb, phonon and surface-roughness scattering at the effective field (V/cm, which ndep and
// ninv carry with their unit), from the bulk and inversion charges per area (both positive here).
C Mobility(const M& model, const I& mos, const ChannelTemperature& g, const C& bulk, const C& inversion, const C& ninvScale) {
  const I::Derived& d = mos.d;
  const B& p = mos.atTemperature;
  const C eeff = Max(d.ndepEff * bulk + d.ninvEff * ninvScale * inversion, C(1));
  const C coulomb = p.muecb0 + p.muecb1 * (inversion * 1e-4) / (kQ * 1e11);
  return 1 / (1 / coulomb + Pow(eeff, model.mueph0) * g.muephT + Pow(eeff, d.muesrSize) / p.muesr1);
}

// Velocity saturation of exponent bb, with the closed forms of exponents 1 and 2.
C Saturated(const C& mu, const C& field, const C& vmax, Real bb) {
  const C x = Max(mu * field / vmax, C(1e-30));
  if (bb > 0.9999999999999978 && bb < 1.0000000000000022) return mu / (1 + x);
  if (bb > 1.9999999999999978 && bb < 2.000000000000002) return mu / Sqrt(1 + x * x);
  return mu / Pow(1 + Pow(x, bb), 1 / bb);
}

// The leakage of the parasitic channel along the isolation edges: its own surface potential at the STI density,
// its threshold shift vthsti, its short-channel lowering scsti1, scsti2 and its drain-induced lowering vdsti; the
// current is that of diffusion under the edges of width wsti. Unsure: the published edge model in this reading.
C StiCurrent(const M& model, const I& mos, const ChannelTemperature& g, const ChannelBias& b, const Threshold& th,
             const C& mu) {
  const I::Derived& d = mos.d;
  const B& p = mos.atTemperature;
  const C pb2 = 2 / g.beta * Log(p.nsti / g.nin);
  const C dep = Max(pb2 - b.vbsz, C(1e-6));
  const Real lsti = d.lgateWl1 - model.parl2;
  const C wd = Sqrt(2 * kEpsSi * dep / (kQ * p.nsti));
  const C lowering = kEpsSi / th.cox * wd * 2 * (model.vbi - pb2) / (lsti * lsti) * (p.scsti1 + p.scsti2 * b.vdsz) +
                     model.vdsti * b.vdsz;
  const C vgp = b.vgsz - p.vfbc - p.vthsti + lowering;
  const C fac1 = Sqrt(1 / g.beta) * d.stiCharge / th.cox;
  const C zero = C(0);
  if (vgp.value < b.vbsz.value) return zero;
  // The edge's threshold, as an effective gate voltage: 2φB and the depletion charge there.
  const Real onset = (pb2 + Sqrt(2 * kQ * p.nsti * kEpsSi * dep) / th.cox).value;
  const Real start =
      SourceStart(vgp.value, b.vbsz.value, vgp.value, onset, g.beta.value, fac1.value, g.stiNin2.value);
  const Real floor = b.vbsz.value + kPsConv / 2;
  const Surface edge = SolveSurface(start, floor, floor, 21, vgp, b.vbsz, zero, g.beta, g.stiNin2, fac1);
  const C qi = -SheetChargesAt(edge.ps, b.vbsz, zero, g.beta, g.stiNin2, fac1, th.cox).inversion;
  return d.wstiEff * mos.v.nf / lsti * mu * 1e-4 * qi * (1 - Exp(-g.beta * b.vds)) / g.beta;
}

}  // namespace

Evaluation Evaluate(const M& model, const I& mos, const std::array<Real, kHvControlCount>& at, bool reversed,
                    Real gmin, RunLog& log) {
  const I::Derived& d = mos.d;
  const B& p = mos.atTemperature;
  Evaluation out;
  // Forward voltages of the intrinsic device.
  C vgs = C::Variable(kHvVgs, at[kHvVgs]);
  C vds = C::Variable(kHvVds, at[kHvVds]);
  C vbs = C::Variable(kHvVbs, at[kHvVbs]);
  if (reversed) {
    vgs = vgs - vds;
    vbs = vbs - vds;
    vds = -vds;
  }
  const Q dT = mos.selfHeating ? Q::Variable(kHvDeltaT, at[kHvDeltaT]) : Q(0);
  const Q t = mos.ambient + dT;
  // Without self-heating the device is at the ambient temperature, whose group the temperature pass made.
  const TempGroup g = mos.selfHeating ? TemperatureGroup(model, mos, t) : mos.ambientGroup;
  const ChannelTemperature gc{Narrowed(g.beta),  Narrowed(g.nin),   Narrowed(g.ratio2), Narrowed(g.pb2),
                              Narrowed(g.muephT), Narrowed(g.vmaxT), Narrowed(g.ninvd),  Narrowed(g.stiNin2)};
  const C& beta = gc.beta;
  const C& ratio2 = gc.ratio2;

  const ChannelBias bias = ChannelBiasOf(model, mos, vgs, vds, vbs);
  const Threshold th = ThresholdOf(model, mos, gc, bias);
  const C& vbsc = bias.vbsz;
  const C& vgp = th.vgp;
  const C& fac1 = th.fac1;
  const C& cox = th.cox;
  out.result.vth = th.vth.value;

  // Source end. Below the flat band the surface accumulates: the potential lies below the body's and no channel
  // forms. The closed-form accumulation potential starts the same Newton there, which takes it to the exact root:
  // the cubic's potential is exact near the flat band but too deep in strong accumulation (4 V below the flat band
  // by 0.03 V with the default oxide, by 0.17 V where β·fac1 is 1), and the holes' charge at that potential would be
  // well above the gate's. Unsure: whether the published model keeps the closed form as the solution in
  // accumulation; refined, the potential, charges and their slopes pass through the flat band without a seam.
  const Real floor = vbsc.value + kPsConv / 2;
  const bool accumulation = vgp.value < vbsc.value;
  const Real lowest = accumulation ? -1e10 : floor;
  Real start = accumulation ? AccumulationStart(vgp.value, vbsc.value, beta.value, fac1.value)
                            : SourceStart(vgp.value, vbsc.value, bias.vgsz.value, th.vth.value, beta.value,
                                          fac1.value, ratio2.value);
  // The previous bias point gives a better start when it lies near, in the same mode, and the card allows it: its
  // potential moved along its slopes, unless that moves it by more than 0.1 V.
  const HisimHvPrevious& prev = mos.previous;
  const int mode = reversed ? -1 : 1;
  const std::array<Real, 3> forward = {vgs.value, vds.value, vbs.value};
  Reuse reuse = ReuseOf(model, prev, mode, forward, t.value);
  if (accumulation || vgs.value < (p.vfbc + th.vth.value) / 2) reuse.level = 0;
  // The pinch-off potential: where the depletion charge alone would carry the gate's.
  const C f2 = fac1 * fac1;
  const C tx = Max(1 + 4 * (beta * (vgp - vbsc) - 1) / (f2 * beta * beta), C(kTiny));
  const C pinch = vgp + f2 * beta * 0.5 * (1 - Sqrt(tx));
  Real pslLimit = pinch.value;
  if (reuse.level > 0) {
    const std::optional<Real> moved =
        Extrapolate(reuse, prev, prev.ps0, prev.ps0Slopes, prev.ps0ByT, prev.older.ps0Slopes);
    if (moved) {
      pslLimit = Max(*moved, pslLimit);
      start = Max(*moved, floor);
    } else {
      reuse.level = 0;
    }
  }
  const C zero = C(0);
  const Surface source = SolveSurface(start, lowest, lowest, 21, vgp, vbsc, zero, beta, ratio2, fac1);
  if (!source.converged) {
    log.Printf("*** warning(HiSIM): Went Over Iteration Maximum (Ps0)\n");
    log.Printf(" Vbse   = %7.3f Vdse = %7.3f Vgse = %7.3f\n", at[kHvVbs], at[kHvVds], at[kHvVgs]);
    if (model.info >= 2) log.Printf("*** warning(HiSIM): Went Over Iteration Maximum (Ps0)\n");
  }
  const C ps0 = source.ps;
  out.result.ps0Converged = source.converged;
  const SheetCharges at0 = SheetChargesAt(ps0, vbsc, zero, beta, ratio2, fac1, cox);
  const C qi0 = -at0.inversion, qb0 = -at0.bulk;  // Positive for electrons over acceptors.

  // The zone: depletion (no channel) below chi = 3, inversion from 5, and between them a blend of the two whose
  // weight rises as 6s⁵ − 15s⁴ + 10s³.
  const C chi0 = beta * (ps0 - vbsc);
  const int zone = accumulation || chi0.value < 3 ? 1 : chi0.value < 5 ? 2 : 3;
  C weight = zone == 3 ? C(1) : C(0);
  if (zone == 2) {
    const C s = (chi0 - 3) / 2;
    weight = s * s * s * (10 + s * (-15 + 6 * s));
  }

  // The saturation voltage: the potential drop at which the channel pinches off, lowered by velocity saturation
  // over the channel (Unsure: the published saturation voltage in this form).
  const C psatRaw = pinch - ps0;
  const C psat = (psatRaw + Sqrt(psatRaw * psatRaw + 4e-4)) / 2;
  const C one = C(1);
  const C muSource = Mobility(model, mos, gc, qb0, qi0, one);
  const Real leff = d.leff;
  const C ecl = gc.vmaxT * leff / (muSource * 1e-4);
  const C vdsat = psat * ecl / (psat + ecl);
  out.result.vdsat = vdsat.value;
  // The channel sees the drain voltage of the widened frame.
  const C& vdsz = bias.vdsz;
  C vdseff = vdsz;
  if (vdsz.value > 0) {
    const Real D = d.ddltFactor;
    vdseff = vdsz / Pow(1 + Pow(vdsz / vdsat, D), 1 / D);
  }

  // Drain end.
  C psl = ps0;
  if (zone > 1 && vdseff.value > kTiny && qi0.value > 1e-12) {
    Real drop = DrainStartDrop(ps0.value, pslLimit, vdseff.value);
    // coiprv lets the drop of the previous point, which carries its current, start this one. Unsure: the published
    // switch starts an iteration of the current itself; this model has none (the drift resistance enters the current
    // in closed form), so it governs the start of the drop that the current follows.
    if (reuse.level > 0 && model.coiprv != 0) {
      const std::optional<Real> moved =
          Extrapolate(reuse, prev, prev.pds, prev.pdsSlopes, prev.pdsByT, prev.older.pdsSlopes);
      if (moved) drop = std::clamp<Real>(*moved, 0, vdseff.value);
    }
    const Surface drain = SolveSurface(Max(ps0.value + drop, floor), floor, ps0.value, 41, vgp, vbsc, vdseff, beta,
                                       ratio2, fac1);
    if (!drain.converged) {
      log.Printf("*** warning(HiSIM): Went Over Iteration Maximum (Psl)\n");
      log.Printf(" Vbse   = %7.3f Vdse = %7.3f Vgse = %7.3f\n", at[kHvVbs], at[kHvVds], at[kHvVgs]);
      if (model.info >= 2) log.Printf("*** warning(HiSIM): Went Over Iteration Maximum (Psl)\n");
    }
    out.result.pslConverged = drain.converged;
    psl = drain.ps;
  }
  const C pds = Max(psl - ps0, C(0));
  out.result.ps0 = ps0.value;
  out.result.pds = pds.value;
  // The memory for the next bias point: slopes by the forward voltages (in reverse the controls are the terminal
  // ones), and the previous point's slopes as the older ones.
  const auto byForward = [&](const C& x) -> std::array<Real, 3> {
    const Real byVgs = x.slope[kHvVgs], byVds = x.slope[kHvVds], byVbs = x.slope[kHvVbs];
    if (!reversed) return {byVgs, byVds, byVbs};
    return {byVgs, -(byVds + byVgs + byVbs), byVbs};
  };
  out.previous.valid = true;
  out.previous.mode = mode;
  out.previous.bias = forward;
  out.previous.temperature = t.value;
  out.previous.ps0 = ps0.value;
  out.previous.pds = pds.value;
  out.previous.ps0Slopes = byForward(ps0);
  out.previous.pdsSlopes = byForward(pds);
  out.previous.ps0ByT = ps0.slope[kHvDeltaT];
  out.previous.pdsByT = pds.slope[kHvDeltaT];
  out.previous.older = {prev.valid, prev.mode, prev.bias, prev.ps0Slopes, prev.pdsSlopes};
  const SheetCharges atL = SheetChargesAt(psl, vbsc, vdseff, beta, ratio2, fac1, cox);
  const C qil = -atL.inversion, qbl = -atL.bulk;

  // Channel-length modulation: beyond saturation the pinched-off part holds the rest of the drain voltage over a
  // length that the one-dimensional Poisson equation gives, ΔL = (εSi/qN)·(sqrt(E0² + 2·qN·(Vds − Vdseff)/εSi) − E0),
  // with the charge density qN of clm2 times the acceptors and clm3 times the carriers spread over the drain's
  // depletion depth, the field E0 at the pinch-off point (at least 1e5 V/m), the strength clm1 with its size terms,
  // and held below the effective length by an eighth-power ceiling. Unsure: the published form of ΔL. The
  // shortening comes in with the channel, by the weight of the transition zone: the depletion zone has no channel
  // to shorten, and a full ΔL from its edge on would step the charges over weffCNf·Lch there.
  C lch = leff;
  if (p.clm1 > 0 && vdsz.value > 0 && zone > 1) {
    const C beyond = Max(vdsz - vdseff, C(0));
    C qN = kQ * d.nsub;
    if (p.clm2 >= kTiny || p.clm3 >= kTiny) {
      const C wdl = d.wdFactor * Sqrt(Max(psl - vbsc, C(1e-6)));
      qN = p.clm2 * kQ * d.nsub + p.clm3 * qil / wdl;
    }
    const C e0 = pds / leff + 1e5;
    const C a = kEpsSi / qN;
    C dl = p.clm1 * d.clmFactor * a * (Sqrt(e0 * e0 + 2 * beyond / a) - e0);
    const C r2 = Square(dl / leff), r4 = r2 * r2, r8 = r4 * r4;
    dl = dl / Sqrt(Sqrt(Sqrt(1 + r8)));
    lch = leff - weight * dl;
    if (lch.value < 1e-9) {
      log.Printf("*** warning(HiSIM): actual channel length is too small. (Lch=%e[m])\n", double(lch.value));
      log.Printf("                    CLM5 and/or CLM6 might be too large.\n");
      lch = 1e-9;
    }
  }

  // The drift-diffusion current of the charge sheet from the two potentials: the drift term of the mean inversion
  // charge, less the curvature of the depletion charge along the channel (the exact integral of its square root,
  // written without cancellation), and the diffusion term of the difference of the end charges; with the mobility
  // at the drain-weighted effective field and velocity saturation.
  C ids = 0, muEff = 0;
  // The widened frame drives the channel by Vdsz; what must vanish at Vds = 0 is brought back to the real drain
  // voltage by Vds/Vdsz, which keeps the frame's slope at small Vds. Unsure: how the published model undoes the
  // offset; this ratio is our reading.
  const C back = vdsz.value > vds.value ? vds / vdsz : C(1);
  if (zone > 1) {
    // Unsure: ninvd as a weight 1/(1 + ninvd·Pds) on ninv.
    const C ninvScale = 1 / (1 + gc.ninvd * pds);
    const C mu = Mobility(model, mos, gc, qb0, qi0, ninvScale);
    // The lateral field of velocity saturation sees the drop widened as the drain voltage is by vzadd0: by pzadd0,
    // Pds + 2·pzadd0/((e^y − 1)/y), y = Pds/pzadd0, even in Pds and never 0, so that no exponent bb leaves a corner
    // at Vds = 0; it is Pds itself from a few tenths of a volt. Unsure: where the published pzadd0 enters.
    const C pdsz = pds + 2 * SymmetryOffset(pds, model.pzadd0);
    muEff = Saturated(mu, pdsz / lch, gc.vmaxT / 1e-4, model.bb) * 1e-4;
    const C chiL = beta * (psl - vbsc);
    const C roots = Sqrt(Max(chiL - 1, C(kTiny))) + Sqrt(Max(chi0 - 1, C(kTiny)));
    const C curvature = cox * fac1 * beta * beta * pds * pds * pds / (6 * roots * roots * roots);
    C idd = (qi0 + qil) / 2 * pds - curvature + (qi0 - qil) / beta;
    if (idd.value < 0) idd = 0;
    // The current, so that it is odd across Vds = 0.
    ids = weight * d.weffNf / lch * muEff * idd * back;
  }
  // The drift region folded into the current, at the external drain voltage and body bias.
  const Q vgsW = Wide(vgs), vdsW = Wide(vds), vbsW = Wide(vbs), vdseffW = Wide(vdseff);
  Q idsW = Wide(ids);
  const Q vdse = Q::Variable(kHvVdse, at[kHvVdse]);
  const Q vgse = Q::Variable(kHvVgse, at[kHvVgse]);
  const Q vbse = Q::Variable(kHvVbse, at[kHvVbse]);
  const ExternalBias external{vdse, vgse, vbse, Q::Variable(kHvVsubs, at[kHvVsubs])};
  if ((model.corsrd == 2 || model.corsrd == 3) && (g.rd0.value > 0 || g.rs0.value > 0)) {
    const ExternalBias forwardExternal =
        reversed ? ExternalBias{-vdse, vgse - vdse, vbse - vdse, external.vsubs - vdse} : external;
    const Q rdrift = DriftResistance(model, mos, forwardExternal);
    idsW = idsW / (1 + rdrift * idsW / (vdsW + 1e-50));
  }
  if (model.coisti != 0 && d.wstiEff > 0) idsW = idsW + Wide(StiCurrent(model, mos, gc, bias, th, muSource));
  out.ids = idsW;
  // Impact ionisation in the pinched-off part of the channel, over which the drain voltage beyond the saturation
  // voltage of the ionisation falls: Isub = sub1Eff·X·Ids·exp(−sub2Eff/(X·(1 + slgEff/Lch))), X the smoothed
  // svds·Vdsz − Vsat. Vsat is the share svgsEff of the gate overdrive above the threshold of the depletion charge
  // (its body bias weighted by svbsEff), limited by velocity saturation over the channel. The size terms are
  // svgsl, svgsw, svbsl, slgl, sub1l, sub2l. Unsure: the published model has these ingredients (svgs, svbs, svds,
  // slg, the depletion charge of twoQNsubEps over Cox, smooth limits of width 4e-6, exp(−sub2/field)); how they
  // combine here, and slg as a field enhancement of short channels, are our reading.
  if (model.coisub != 0 && zone > 1 && vdsW.value > 0 && idsW.value > 0) {
    if (d.sub1Eff > 0 && p.vmax > 0) {
      const auto held = [](const C& u) { return (u + Sqrt(u * u + 4e-6)) / 2; };
      const C depletion = held(gc.pb2 - d.svbsEff * vbsc);
      const C vthSub = p.vfbc + gc.pb2 + Sqrt(2 * kQ * d.nsub * kEpsSi * depletion) / cox;
      const C overdrive = held(d.svgsEff * (bias.vgsz - vthSub));
      const C vsat = overdrive * ecl / (overdrive + ecl + 1e-50);
      const Q x = Wide(held(p.svds * vdsz - vsat));
      const Q field = x * (1 + d.slgEff / Wide(lch)) + 1e-50;
      const Q arg = -d.sub2Eff / field;
      out.isub = arg.value < -34 ? Q(0) : d.sub1Eff * x * idsW * Exp(arg);
    }
    // And in the drift region, over which the external drain voltage beyond the channel's saturation falls: the
    // drift length is ldrift1 + ldrift2, and the overlap loverld too unless coldrift is 1. Unsure: this form,
    // subld1·V·Ids·exp(−subld2·Ldrift/V).
    if (mos.v.subld1 != 0) {
      const Real ldrift = mos.v.ldrift1 + mos.v.ldrift2 + (model.coldrift == 0 ? mos.v.loverld : 0);
      const Q vdseF = reversed ? -vdse : vdse;
      const Q u = vdseF - vdseffW;
      const Q drop = (u + Sqrt(u * u + 4e-12)) / 2;
      const Q arg = -mos.v.subld2 * ldrift / (drop + 1e-50);
      if (arg.value >= -34) out.isub = out.isub + mos.v.subld1 * drop * idsW * Exp(arg);
    }
    // The holes that the ionisation leaves in the body lift it and raise the channel current in turn.
    if (p.ibpc1 != 0 && out.isub.value > 0) {
      const Q shift = Wide(bias.vgsz - p.vfbc - vgp);
      idsW = idsW + p.ibpc1 * (1 + p.ibpc2 * shift) * out.isub;
      out.ids = idsW;
    }
  }
  out.isubAtDrain = !reversed;
  out.result.ids = idsW.value;
  {
    Leakage leak = LeakageCurrents(model, mos, {vgsW, vdsW, vbsW, Wide(ps0), Wide(pds), g.pb2, Wide(qi0), Wide(qb0), t, g.eg, lch.value});
    if (reversed) {
      std::swap(leak.igd, leak.igs);
      std::swap(leak.igidl, leak.igisl);
    }
    out.igd = leak.igd, out.igs = leak.igs, out.igb = leak.igb, out.igidl = leak.igidl, out.igisl = leak.igisl;
  }

  // Charges from the two potentials: with the inversion charge linear in the potential along the channel and the
  // position from its drift, the channel holds (2/3)(q0² + q0·qL + qL²)/(q0 + qL) per area and the bulk the mean
  // of its own profile weighted the same way; in the depletion zone only the bulk charge of the source end. The
  // drain takes half of the inversion charge, or 0.6 less the charge ratio where that is smaller. Over the same
  // profile the drain's share of the charge weighted by the distance from the source is 0.6 − q exactly, with
  // q = (1 + 2η)/(5(1 + η)(1 + η + η²)), η = qL/q0: half at no drain voltage, 0.4 at pinch-off, and smooth between
  // (Unsure: the published charge ratio is written in other terms; it meets this one at both ends).
  const C area = d.weffCNf * lch;
  C qi = 0, qb = area * -qb0;
  C share = 0.5;
  if (zone > 1) {
    const C sum = qi0 + qil + 1e-300;
    const C mean = (2.0 / 3) * (qi0 * qi0 + qi0 * qil + qil * qil) / sum;
    // The bulk's mean in the ratio of the end charges, so that it stays the depletion charge's where the
    // electrons are too few to weigh by (a strong reverse body bias leaves them below 1e-300).
    const C ends = qil / (qi0 + 1e-300);
    const C bulk = qb0 + (qbl - qb0) * (1 + 2 * ends) / (3 * (1 + ends));
    qi = -weight * area * mean;
    qb = -area * (weight * bulk + (1 - weight) * qb0);
    const C eta = Min(Max(ends, C(0)), C(1));
    const C ratio = (1 + 2 * eta) / (5 * (1 + eta) * (1 + eta * (1 + eta)));
    // The frame's share falls below half already at Vds = 0; brought back by Vds/Vdsz, the drain and the source
    // hold half each there, so the charges do not step where the orientation flips.
    share = 0.5 - (0.5 - Min(C(0.5), 0.6 - ratio)) * back;
  }
  // The field of the drain beyond the pinch-off holds more depletion charge under the gate's edge (Unsure: the
  // form −xqy1Eff·(Vds − Pds), with xqy as its switch).
  if (model.xqy != 0) qb = qb - d.xqy1Eff * Max(vdsz - pds, C(0));
  out.inversionCharge = Wide(qi), out.bulkCharge = Wide(qb), out.drainShare = Wide(share);
  Q qd = out.inversionCharge * out.drainShare;
  Q qgate = -(out.inversionCharge + out.bulkCharge);
  const Overlaps overlap = OverlapCharges(model, mos, vgsW, vdsW, vbsW, vdseffW, Wide(lch), reversed, g.beta, g.nin);
  out.driftOverlap = overlap.drift;
  qgate += overlap.drain + overlap.source + overlap.bulk;
  qd -= overlap.drain;
  const Q qbTotal = out.bulkCharge - overlap.bulk;
  out.qd = qd;
  out.qg = qgate;
  out.qb = qbTotal;
  out.qs = -(qd + qgate + qbTotal);
  if (reversed) {
    // Back to the terminals: the forward drain is the real source.
    std::swap(out.qd, out.qs);
    out.ids = -out.ids;
  }

  // Junctions, of the real drain and source.
  const Real tDiff = mos.ambient + at[kHvDeltaT] * mos.selfHeating - model.tnomKelvin;
  Junction(model, mos.atTemperature, g.isbd, g.isbd2, g.ctempFactor, g.beta, kHvVdbd, at[kHvVdbd], mos.v.ad,
           mos.v.pd, d.weffNf, tDiff, model.tcjbd, model.tcjbdsw, model.tcjbdswg, gmin, out.ibd, out.qbd);
  Junction(model, mos.atTemperature, g.isbs, g.isbs2, g.ctempFactor, g.beta, kHvVsbs, at[kHvVsbs], mos.v.as,
           mos.v.ps, d.weffNf, tDiff, model.tcjbs, model.tcjbssw, model.tcjbsswg, gmin, out.ibs, out.qbs);

  // Series resistances of the drift region.
  const SeriesPair series = SeriesResistances(model, mos, g, external);
  out.rd = series.drain;
  out.rs = series.source;
  // The power heats the device: the channel's, by the power ratio.
  const Q vdsReal = Q::Variable(kHvVds, at[kHvVds]);
  out.power = g.powRatio * out.ids * vdsReal;
  out.rth = g.rth;

  // Noise. The channel's thermal-noise conductance is that of the charge sheet, mobility·W/L·|mean inversion
  // charge| weighted by (2/3)(1 + r + r²)/(1 + r), r the ratio of the drain charge to the source's: 1 at no drain
  // voltage, 2/3 at pinch-off (the textbook form; the published coefficient may differ).
  const Real q0 = qi0.value, ql = qil.value;
  if (model.cothrml != 0 && q0 > 0 && zone > 1) {
    const Real r = ql / q0;
    const Real shape = (2.0 / 3) * (1 + r + r * r) / (1 + r);
    out.result.noiThermal = muEff.value * d.weffNf / lch.value * (q0 + ql) / 2 * shape;
  }
  // Flicker noise from the traps of density nftrp that exchange carriers with the channel, with the mobility's
  // share through nfalp: Ids²·Nt/(β·Lch·W)·[1/((N0 + N*)(NL + N*)) + 2µE·nfalp·ln((NL + N*)/(N0 + N*))/(NL − N0)
  // + (µE·nfalp)² + P/(NL + N*)²], N0, NL the carriers per area at the ends, N* = (Cox + Cdep + cit)/(q·β),
  // E = Pds/Lch. The pinched-off part of the channel, ΔL = Leff − Lch, adds its own carriers' fluctuation at the
  // drain end's density, weighted by P = fn1·ΔL/Leff + fn2·ΔL + fn3·(ΔL/Leff)²; the traps that the channel reaches
  // follow the body bias, Nt = nftrp·exp(−fvbs·Vbs). Unsure: the roles of fn1..fn3 and fvbs are our reading (the
  // unit of fn2, per length, fits its factor ΔL); the bracket's first three terms are the published ones.
  if (model.coflick != 0 && q0 > 0 && zone > 1) {
    const Real b = beta.value;
    const Real cdep = cox.value * fac1.value * b / (2 * std::sqrt(Max(chi0.value - 1, Real(kTiny))));
    const Real nStar = (cox.value + cdep + model.scaled.cit) / (kQ * b);
    const Real n0 = q0 / kQ + nStar, nl = ql / kQ + nStar;
    const Real drift = muEff.value * pds.value / lch.value * p.nfalp;
    Real mobility = 0;
    if (std::abs(nl - n0) > 1e-12 * n0) mobility = 2 * drift * std::log(nl / n0) / (nl - n0);
    const Real dl = Max(leff - lch.value, Real(0)), r = dl / leff;
    const Real pinched = (p.fn1 * r + p.fn2 * dl + p.fn3 * r * r) / (nl * nl);
    const Real bracket = 1 / (n0 * nl) + mobility + drift * drift + pinched;
    const Real traps = p.nftrp * std::exp(-p.fvbs * vbsc.value);
    out.result.noiFlick = ids.value * ids.value * traps / (b * lch.value * d.weffNf) * bracket;
  }
  if (model.coign != 0 && model.cothrml != 0 && zone > 1 &&
      qgate.slope[kHvVgs] > 1e-6 * cox * d.weffNf * lch.value) {
    const GateNoise gate = InducedGateNoise(mos, qi0.value, qil.value, muEff.value, lch.value, t.value);
    out.result.noiIgate = gate.igate;
    out.result.noiCross = gate.cross;
  }
  out.result.mode = reversed ? -1 : 1;
  return out;
}
}  // namespace orvane::ORVANE_PRECISION::hisimhv
