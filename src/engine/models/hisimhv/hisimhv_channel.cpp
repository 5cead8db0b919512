// The HiSIM_HV bias point: currents, charges, junctions, series resistances, power and noise coefficients.
#include <cmath>

#include "engine/models/hisimhv/hisimhv_eval.h"
#include "engine/models/hisimhv/hisimhv_periphery.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

namespace {

// A junction: its current with gmin, and its charge, of one device.
void Junction(const M& model, const B& p, const Q& is, const Q& beta, const Q& vj, Real area, Real perimeter,
              Real weffNf, Real tDiff, Real tcj, Real tcjsw, Real tcjswg, Real gmin, Q& current, Q& charge) {
  const Q betaNj = beta / p.nj;
  const Q limit = p.nj / beta * Log(p.vdiffj * 1.0 / (is + 1e-50) + 1);
  if (vj >= limit) {
    const Q e = Exp(limit * betaNj);
    current = is * (e * (1 + betaNj * (vj - limit)) - 1);
  } else {
    const Q arg = vj * betaNj;
    current = is * ((arg.value < -34 ? Q(0) : Exp(arg)) - 1);
  }
  current += model.divx * is * vj + gmin * vj;
  const auto layer = [&](Real c0, Real pb, Real mj) -> Q {
    if (c0 == 0) return Q(0);
    if (vj.value > 0) return c0 * vj + c0 * mj / (2 * pb) * vj * vj;
    // The integral of c0·(1 - v/pb)^(-mj).
    const Q x = 1 - vj / pb;
    if (mj == 1) return -c0 * pb * Log(x);
    return c0 * pb * (1 - Pow(x, 1 - mj)) / (1 - mj);
  };
  const Real gate = std::min<Real>(perimeter, weffNf);
  const Real field = Max(perimeter - weffNf, 0.0);
  charge = layer(model.cj * area * (1 + tcj * tDiff), model.pb, model.mj) +
           layer(model.cjswg * gate * (1 + tcjswg * tDiff), model.pbswg, model.mjswg) +
           layer(model.cjsw * field * (1 + tcjsw * tDiff), model.pbsw, model.mjsw);
}
}  // namespace

Evaluation Evaluate(const M& model, const I& mos, const std::array<Real, kHvControlCount>& at, bool reversed,
                    Real gmin, RunLog& log) {
  const I::Derived& d = mos.d;
  const B& p = mos.atTemperature;
  Evaluation out;
  // Forward voltages of the intrinsic device.
  Q vgs = Q::Variable(kHvVgs, at[kHvVgs]);
  Q vds = Q::Variable(kHvVds, at[kHvVds]);
  Q vbs = Q::Variable(kHvVbs, at[kHvVbs]);
  if (reversed) {
    vgs = vgs - vds;
    vbs = vbs - vds;
    vds = -vds;
  }
  const Q dT = mos.selfHeating ? Q::Variable(kHvDeltaT, at[kHvDeltaT]) : Q(0);
  const Q t = mos.ambient + dT;
  const TempGroup g = TemperatureGroup(model, mos, t);
  const Real cox = d.cox;
  const Q nsub = d.nsub;
  const Q ratio2 = (g.nin / nsub) * (g.nin / nsub);
  const Q pb2 = 2 / g.beta * Log(nsub / g.nin);

  // The body bias, clamped smoothly below the built-in limits.
  const Real vbsMax = std::min<Real>({0.8, pb2.value - model.vzadd0});
  const Real vbsBound = std::min<Real>(0.4, vbsMax / 2);
  Q vbsc = vbs;
  if (vbs.value > vbsBound) {
    const Q s = (vbs - vbsBound) / (vbsMax - vbsBound);
    vbsc = vbsBound + (vbsMax - vbsBound) * (1 - 1 / (1 + s + s * s + s * s * s + s * s * s * s));
  }
  const Q vgp = vgs - p.vfbc;
  const Real fac1 = d.fac1;
  const Q vth = p.vfbc + pb2 + fac1 * Sqrt(Max(pb2 - vbsc, Q(1e-6)));
  out.result.vth = vth.value;

  // Source end.
  const Real floor = vbsc.value + kPsConv / 2;
  const Real f2 = fac1 * fac1;
  const Real dep = vgp.value - vbsc.value - 1 / g.beta.value;
  const Real ps0A = dep > 0 ? vbsc.value + 1 / g.beta.value + Square((-fac1 + std::sqrt(f2 + 4 * dep)) / 2)
                            : vgp.value;
  Real start = ps0A;
  if (vgs.value > vth.value) {
    // Strong inversion: the potential at which the electrons carry the gate charge, held below the depletion one.
    const Real qs = Max(vgp.value - ps0A, 1e-3);
    const Real b = vbsc.value + pb2.value + std::log(Max(g.beta.value * qs * qs / f2, 1e-30)) / g.beta.value;
    const Real u = b - ps0A - 8e-4;
    start = b - (u + std::sqrt(u * u + 4 * b * 8e-4)) / 2;
  }
  const Q zero = Q(0);
  // Below the flat band the surface accumulates: the potential lies below the body's, and no channel forms.
  const bool accumulation = vgp.value < vbsc.value;
  const Real lowest = accumulation ? -1e10 : floor;
  if (accumulation) start = vbsc.value - 1e-3;
  // The previous bias point gives a better start when it lies near, in the same mode, and the card allows it: its
  // potential moved along its slopes, unless that moves it by more than 0.1 V.
  const HisimHvPrevious& prev = mos.previous;
  const std::array<Real, 3> forward = {vgs.value, vds.value, vbs.value};
  if (model.copprv > 0 && prev.valid && prev.mode == (reversed ? -1 : 1) && !accumulation &&
      vgs.value >= (p.vfbc + vth.value) / 2) {
    Real moved = 0, distance = 0;
    for (int i = 0; i < 3; ++i) {
      moved += prev.ps0Slopes[i] * (forward[i] - prev.bias[i]);
      distance += std::abs(forward[i] - prev.bias[i]);
    }
    if (distance <= 0.101 && std::abs(moved) <= 0.1) start = Max(prev.ps0 + moved, floor);
  }
  const Surface source = SolveSurface(start, lowest, lowest, 21, vgp, vbsc, zero, g.beta, ratio2, fac1);
  if (!source.converged) {
    log.Printf("*** warning(HiSIM): Went Over Iteration Maximum (Ps0)\n");
    log.Printf(" Vbse   = %7.3f Vdse = %7.3f Vgse = %7.3f\n", at[kHvVbs], at[kHvVds], at[kHvVgs]);
    if (model.info >= 2) log.Printf("*** warning(HiSIM): Went Over Iteration Maximum (Ps0)\n");
  }
  const Q ps0 = source.ps;
  out.result.ps0Converged = source.converged;
  out.previous = {true, reversed ? -1 : 1, forward, ps0.value, {ps0.slope[kHvVgs], ps0.slope[kHvVds], ps0.slope[kHvVbs]}};
  if (reversed) {
    // The slopes are by the terminal voltages; the memory keeps them by the forward ones.
    const Real byVgs = ps0.slope[kHvVgs], byVbs = ps0.slope[kHvVbs];
    const Real byVds = -(ps0.slope[kHvVds] + byVgs + byVbs);
    out.previous.ps0Slopes = {byVgs, byVds, byVbs};
  }

  // Drain end, at the effective drain voltage that saturates at the pinch-off.
  const Q qi0 = InversionCharge(ps0, vbsc, zero, g.beta, ratio2, fac1, cox);
  const Q qb0 = BulkCharge(ps0, vbsc, g.beta, fac1, cox);
  const Q chiDep = Max(vgp - vbsc - 1 / g.beta, Q(0));
  const Q pinch = vbsc + 1 / g.beta + Square((-fac1 + Sqrt(f2 + 4 * chiDep)) / 2);
  const Q psatRaw = pinch - ps0;
  const Q psat = (psatRaw + Sqrt(psatRaw * psatRaw + 4e-4)) / 2;
  Q mu = 1;
  // Mobility: Coulomb, phonon and roughness scattering at the effective field, in cm²/Vs. The Coulomb term's
  // dependence on the inversion charge and the units of the effective field are our reading of the published
  // model and may differ from it.
  const Q eeff = Max(0.01 * (d.ndepEff * 100 * -qb0 + d.ninvEff * 100 * -qi0), Q(1));
  const Q inv = 1 / (p.muecb0 + p.muecb1 * (-qi0 * 1e-4) / (kQ * 1e11)) + Pow(eeff, model.mueph0) * g.muephT +
                Pow(eeff, d.muesrSize) / p.muesr1;  // muesrSize: muesr0 with its size terms.
  mu = 1 / inv;
  const Real lch = d.leff;
  // Velocity saturation lowers the saturation voltage.
  const Q ecl = g.vmaxT * lch / (mu * 1e-4);
  const Q vdsat = psat * ecl / (psat + ecl);
  out.result.vdsat = vdsat.value;
  Q vdseff = vds;
  if (vds.value > 0) {
    const Real D = d.ddltFactor;
    vdseff = vds / Pow(1 + Pow(vds / vdsat, D), 1 / D);
  }
  Q psl = ps0;
  if (!accumulation && vdseff.value > 2.220446049250313e-15 && -qi0.value > 1e-12) {
    const Q pds0 = Min(psat, vdseff);
    const Surface drain = SolveSurface(ps0.value + pds0.value, floor, ps0.value, 41, vgp, vbsc, vdseff, g.beta,
                                       ratio2, fac1);
    if (!drain.converged) {
      log.Printf("*** warning(HiSIM): Went Over Iteration Maximum (Psl)\n");
      log.Printf(" Vbse   = %7.3f Vdse = %7.3f Vgse = %7.3f\n", at[kHvVbs], at[kHvVds], at[kHvVgs]);
      if (model.info >= 2) log.Printf("*** warning(HiSIM): Went Over Iteration Maximum (Psl)\n");
    }
    out.result.pslConverged = drain.converged;
    psl = drain.ps;
  }
  const Q pds = Max(psl - ps0, Q(0));
  out.result.ps0 = ps0.value;
  out.result.pds = pds.value;
  const Q qil = InversionCharge(psl, vbsc, vdseff, g.beta, ratio2, fac1, cox);
  const Q qbl = BulkCharge(psl, vbsc, g.beta, fac1, cox);

  // Channel-length modulation: the pinched-off part takes the drain voltage beyond saturation over a depletion
  // length. A simple form in clm1 and the size factor of clm5, clm6 stands for the published one, whose terms in
  // clm2 and clm3 are not reproduced here.
  Q lchQ = lch;
  if (p.clm1 > 0 && vds.value > 0) {
    const Q beyond = vds - vdseff;
    const Real width = std::sqrt(2 * kEpsSi / (kQ * d.nsub));
    const Q shortening = p.clm1 * d.clmFactor * width * (Sqrt(beyond + 1e-4) - 1e-2);
    lchQ = lch - shortening;
    if (lchQ.value < 1e-9) {
      log.Printf("*** warning(HiSIM): actual channel length is too small. (Lch=%e[m])\n", double(lchQ.value));
      log.Printf("                    CLM5 and/or CLM6 might be too large.\n");
      lchQ = 1e-9;
    }
  }

  // The drift-diffusion current of the charge sheet, with the velocity saturation of exponent bb.
  const Q field = mu * 1e-4 * pds / (lch * g.vmaxT);
  const Q muEff = mu * 1e-4 / Pow(1 + Pow(field, model.bb), 1 / model.bb);
  Q ids = d.weffNf / lchQ * muEff * (-(qi0 + qil) / 2 * pds + (qil - qi0) / g.beta);
  // The drift region folded into the current: a resistance that grows with the drain voltage. Its form in rd23,
  // rd24, rd25, rd22 and rd21 is our reading; rd20 and rd22d are not used, and the drain voltage of the drift region
  // is taken as the intrinsic one.
  if ((model.corsrd == 2 || model.corsrd == 3) && (g.rd0.value > 0 || g.rs0.value > 0)) {
    const Q vdse = Max(vds, Q(0));
    const Q vpow = vdse.value >= 2e-11 ? Pow(vdse + 1e-12, model.rd21) : Pow(Q(2e-11 + 1e-12), model.rd21) + 0 * vdse;
    Q rdrift = (d.rd23Eff + p.rd24 * Max(vgs - model.rd25, Q(0))) * (1 + p.rd22 * vbs) * vpow / d.weffNf;
    rdrift = Max(rdrift, Q(0));
    ids = ids / (1 + rdrift * ids / (vds + 1e-50));
  }
  out.ids = ids;
  // Impact ionisation in the pinched-off part of the channel, where the drain voltage exceeds the effective one:
  // sub1·(Vds − Vdseff)·Ids·exp(−sub2/(Vds − Vdseff)), with the length terms of sub1l and sub2l. This is a simple
  // form of the published substrate current; svgs, svbs, svds, slg and the drift part of subld1 are not used.
  if (model.coisub != 0 && p.sub1 > 0 && vds.value > 0 && ids.value > 0) {
    const Real sub1 = p.sub1 * (1 + model.scaled.sub1l / std::pow(d.lgate, model.sub1lp));
    const Real sub2 = p.sub2 * (1 + model.scaled.sub2l / d.lgate);
    const Q excess = vds - vdseff;
    const Q arg = -sub2 / (excess + 1e-50);
    out.isub = arg.value < -34 ? Q(0) : sub1 * excess * ids * Exp(arg);
  }
  out.isubAtDrain = !reversed;
  out.result.ids = ids.value;
  {
    Leakage leak = LeakageCurrents(model, mos, {vgs, vds, vbs, ps0, pds, pb2, qi0, qb0, t, g.eg, lch});
    if (reversed) {
      std::swap(leak.igd, leak.igs);
      std::swap(leak.igidl, leak.igisl);
    }
    out.igd = leak.igd, out.igs = leak.igs, out.igb = leak.igb, out.igidl = leak.igidl, out.igisl = leak.igisl;
  }

  // Charges: the sheet charges over the channel, the drain's share by a charge profile taken linear along the
  // channel (a third at pinch-off); the published partition is not reproduced.
  const Real area = d.weffCNf * lch;
  const Q qi = area * (qi0 + qil) / 2;
  const Q qb = area * (qb0 + qbl) / 2;
  const Q share = (qi0 + 2 * qil) / (3 * (qi0 + qil) - 1e-30);
  out.inversionCharge = qi, out.bulkCharge = qb, out.drainShare = share;
  Q qd = qi * share;
  Q qgate = -(qi + qb);
  const Overlaps overlap = OverlapCharges(model, mos, vgs, vds, vbs, lch, g.beta, g.nin);
  qgate += overlap.drain + overlap.source + overlap.bulk;
  qd -= overlap.drain;
  const Q qbTotal = qb - overlap.bulk;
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
  const Q vdbd = Q::Variable(kHvVdbd, at[kHvVdbd]);
  const Q vsbs = Q::Variable(kHvVsbs, at[kHvVsbs]);
  const Real tDiff = mos.ambient + at[kHvDeltaT] * mos.selfHeating - model.tnomKelvin;
  Junction(model, mos.atTemperature, g.isbd, g.beta, vdbd, mos.v.ad, mos.v.pd, d.weffNf, tDiff, model.tcjbd,
           model.tcjbdsw, model.tcjbdswg, gmin, out.ibd, out.qbd);
  Junction(model, mos.atTemperature, g.isbs, g.beta, vsbs, mos.v.as, mos.v.ps, d.weffNf, tDiff, model.tcjbs,
           model.tcjbssw, model.tcjbsswg, gmin, out.ibs, out.qbs);

  // Series resistances of the drift region.
  out.rd = Max(g.rd0 / d.weffLd / mos.v.nf + d.rdSheet, Q(1e-4));
  out.rs = Max(g.rs0 / d.weffLd / mos.v.nf + d.rsSheet, Q(1e-4));
  if (reversed) std::swap(out.rd, out.rs);
  // The power heats the device: the channel's, by the power ratio.
  const Q vdsReal = Q::Variable(kHvVds, at[kHvVds]);
  out.power = g.powRatio * out.ids * vdsReal;
  out.rth = g.rth;

  // Noise. The channel's thermal-noise conductance is that of the charge sheet, mobility·W/L·|mean inversion
  // charge| weighted by (2/3)(1 + r + r²)/(1 + r), r the ratio of the drain charge to the source's: 1 at no drain
  // voltage, 2/3 at pinch-off. The flicker coefficient is the carrier-number form of nftrp over the inversion
  // charge. Both are the textbook forms; the published model's coefficients may differ.
  const Real q0 = -qi0.value, ql = -qil.value;
  if (model.cothrml != 0 && q0 > 0) {
    const Real r = ql / q0;
    const Real shape = (2.0 / 3) * (1 + r + r * r) / (1 + r);
    out.result.noiThermal = muEff.value * d.weffNf / lch * (q0 + ql) / 2 * shape;
  }
  if (model.coflick != 0 && q0 > 0) {
    const Real q = (q0 + ql) / 2;
    out.result.noiFlick = kQ * kQ * model.scaled.nftrp * 1e-4 * ids.value * ids.value / (d.weffNf * lch * q * q) /
                          std::max<Real>(1e-30, kK * t.value / kQ);
  }
  if (model.coign != 0 && model.cothrml != 0 && !accumulation &&
      qgate.slope[kHvVgs] > 1e-6 * cox * d.weffNf * lch) {
    const GateNoise gate = InducedGateNoise(mos, qi0.value, qil.value, muEff.value, lch, t.value);
    out.result.noiIgate = gate.igate;
    out.result.noiCross = gate.cross;
  }
  out.result.mode = reversed ? -1 : 1;
  return out;
}
}  // namespace orvane::ORVANE_PRECISION::hisimhv
