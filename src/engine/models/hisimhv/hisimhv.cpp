// The HiSIM_HV MOSFET: temperature pass, surface potentials, currents and charges, and the load, AC, noise and
// convergence of the kind.
//
// What this evaluation holds of the model, and what it leaves out, is said on the model's page of the manual.
// The surface potentials solve the charge-sheet Poisson equation by damped Newton steps (21 and 41 passes,
// tolerances 1e-12 V on the step and 1e-8 V on the residual); the current is the drift-diffusion current of the
// charge sheet with the inversion charge taken linear along the channel; the drift region is a series
// resistance (corsrd 1, 3) and a bias-dependent resistance folded into the current (corsrd 2, 3). The threshold
// terms of short and narrow channels, pockets, quantum correction, the clm2/clm3 terms of channel-length
// modulation, STI, the published substrate current (a simple one stands in),
// gate and GIDL currents, NQS and the bias-dependent overlap charge are not modelled: their parameters are read
// and range-checked but change nothing.
#include "engine/models/hisimhv/hisimhv.h"

#include <cmath>

#include "engine/core/truncation.h"

namespace orvane::ORVANE_PRECISION {

void HisimHvSetup(HisimHvModels& models, SimCircuit& circuit);
ParamTable<HisimHvModel> HisimHvModelParams();
ParamTable<HisimHvInstance> HisimHvInstanceParams();
void HisimHvRangeWarning(RunLog& log, Real value, Real low, Real high, const char* name);

namespace {

using M = HisimHvModel;
using I = HisimHvInstance;
using B = HisimHvBinned;
using Q = HisimHvQuantity;

constexpr Real kQ = 1.6021918e-19;
constexpr Real kK = 1.3806226e-23;
constexpr Real kEpsSi = 1.034943e-10;
constexpr Real kEps0 = 8.8541878e-12;
constexpr Real kPsConv = 1e-12;
constexpr Real kGsConv = 1e-8;

// The values that follow the device temperature, as dual numbers so that self-heating has their slopes.
struct TempGroup {
  Q beta, nin, muephT, vmaxT, rd0, rs0, eg;
  Q isbd, isbs;
  Real rth, powRatio;
};

TempGroup TemperatureGroup(const M& model, const I& mos, const Q& t) {
  const B& p = mos.atTemperature;
  const I::Derived& d = mos.d;
  const Real tn = model.tnomKelvin;
  TempGroup g;
  const Q dt1 = t - tn;
  const Q dt2 = t * t - tn * tn;
  g.eg = d.egTnom - p.bgtmp1 * dt1 - p.bgtmp2 * dt2;
  g.beta = kQ / (kK * t);
  const Real betaTnom = kQ / (kK * tn);
  g.nin = 1.04e16 * Pow(t / tn, 1.5) * Exp(-g.eg * g.beta / 2 + d.egTnom * betaTnom / 2);
  g.muephT = Pow(t / tn, p.muetmp) / d.muephSize;
  const Q ratio = t / tn;
  g.vmaxT = p.vmax * d.voverFactor * (1 + model.vmaxt1 * dt1 + model.vmaxt2 * dt2) /
            (1.8 + 0.4 * ratio + 0.1 * ratio * ratio + p.vtmp * (ratio - 1));
  const Real ambient = mos.ambient;
  const Real adt1 = ambient - tn, adt2 = ambient * ambient - tn * tn;
  g.rth = (p.rth0 + model.rthtemp1 * adt1 + model.rthtemp2 * adt2) * d.rthGeom;
  const Real px = p.powrat + model.prattemp1 * adt1 + model.prattemp2 * adt2 - 0.05;
  const Real py = 0.95 - (std::abs(px) + px) / 2;
  g.powRatio = 1 - (py + std::sqrt(py * py + 0.2)) / 2;
  const auto smoothFloor = [](const Q& r, Real rd) {
    const Q u = r - 0.01 * rd - 0.005 * rd;
    return 0.005 * rd + (u + Sqrt(u * u + 4 * (0.01 * rd) * (0.005 * rd))) / 2;
  };
  const Q rdT = d.rd0Size * (p.rd + model.scaled.rdtemp1 * dt1 + model.scaled.rdtemp2 * dt2);
  const Q rsT = d.rs0Size * (p.rs + model.scaled.rdtemp1 * dt1 + model.scaled.rdtemp2 * dt2);
  g.rd0 = p.rd > 0 ? smoothFloor(rdT, p.rd) : Q(0);
  g.rs0 = p.rs > 0 ? smoothFloor(rsT, p.rs) : Q(0);
  const Q x = d.egTnom * betaTnom - g.eg * g.beta;
  const Q jb = p.js0 * Exp((x + model.xti * Log(t / tn)) / p.nj);
  const Q jsw = p.js0sw * Exp((x + model.xti * Log(t / tn)) / model.njsw);
  g.isbd = mos.v.ad * jb + mos.v.pd * jsw;
  g.isbs = mos.v.as * jb + mos.v.ps * jsw;
  return g;
}

// Geometry and the values at the ambient temperature. Every pass starts from the binned values of set-up, so a
// sweep that comes back to a temperature repeats its result.
void Temperature(HisimHvModels& models, SimCircuit& circuit) {
  for (M& model : models.models) {
    model.vcrit = 0.025864952917090102 * std::log(1828928360274.5183);
    model.qmeOn = !((model.qme1 == 0 && model.qme3 == 0) || model.qme2 == 0);
    model.qmeFactor = model.qmeOn ? model.qme1 / (model.qme2 * model.qme2) : 0;
  }
  RunLog& log = circuit.log;
  ForEachListedInstance(models, [&](const M& model, I& mos) {
    const I::Values& v = mos.v;
    I::Derived& d = mos.d;
    B p = mos.binned;
    d.lgate = v.l + model.xl;
    d.wgate = v.w / v.nf + model.xw;
    d.lgUm = d.lgate * 1e6;
    d.wgUm = d.wgate * 1e6;
    d.wum = v.w * 1e6;
    const Real tn = model.tnomKelvin;
    d.egTnom = p.eg0 - tn * (9.025e-5 + 1e-7 * tn);
    d.epsOx = kEps0 * model.kappa;
    d.cox = d.epsOx / model.tox;
    if (model.codfm == 1 && mos.nsubcdfm) {
      HisimHvRangeWarning(log, v.nsubcdfm / 1e6, 1e16, 1e19, "NSUBCDFM");
      p.mueph1 *= 1 + model.mphdfm * (std::log(v.nsubcdfm) - std::log(p.nsubc));
      p.nsubp += v.nsubcdfm - p.nsubc;
      p.npext += v.nsubcdfm - p.nsubc;
      p.nsubc = v.nsubcdfm;
    }
    const Real lg = d.lgUm, wg = d.wgUm;
    d.muephSize = (1 + model.muephs / std::pow(lg * wg, model.muepsp)) * (1 + model.muephl / std::pow(lg, model.mueplp)) *
                  p.mueph1 * (1 + model.muephw / std::pow(wg, model.muepwp));
    d.muesrSize = model.muesr0 * (1 + model.muesrw / std::pow(wg, model.mueswp)) *
                  (1 + model.muesrl / std::pow(lg, model.mueslp));
    d.ndepEff = p.ndep * std::pow(lg, model.ndeplp) / (std::pow(lg, model.ndeplp) + model.ndepl) / kEpsSi;
    d.ninvEff = p.ninv / kEpsSi;
    d.ninvdSize = model.ninvd * (1 + model.ninvdw / std::pow(wg, model.ninvdwp));
    const Real pl = std::pow(d.lgate + model.lld, model.lln);
    d.leff = d.lgate - (model.scaled.ll / pl + model.xld) - (model.scaled.ll / pl + model.xldld);
    if (d.leff <= 0) {
      FatalError("HiSIM_HV: MOSFET(%s) MODEL(%s): effective channel length is negative or 0", mos.DisplayName(),
                 model.DisplayName());
    }
    const Real qw = std::pow(model.wld + d.wgate, model.wln);
    d.weff = d.wgate - 2 * (model.scaled.wl / qw + model.xwd);
    d.weffLd = d.wgate - 2 * (model.scaled.wl / qw + model.xwdld);
    d.weffC = d.wgate - 2 * (model.scaled.wl / qw + model.xwdc);
    if (d.weff <= 0) {
      FatalError("HiSIM_HV: MOSFET(%s) MODEL(%s): effective channel width is negative or 0", mos.DisplayName(),
                 model.DisplayName());
    }
    d.weffNf = d.weff * v.nf;
    d.weffCNf = d.weffC * v.nf;
    // The substrate density: the width-scaled channel doping, averaged with the pockets over the gate length.
    const Real np = p.nsubp * (1 + model.nsubp0 / std::pow(wg, model.nsubwp));
    p.nsubc *= 1 + model.nsubcw / std::pow(wg, model.nsubcwp);
    const Real nc = p.nsubc;
    const Real len = d.lgate;
    Real navg = nc;
    if (model.lp > 0) {
      navg = len <= model.lp ? np + (np - nc) * (model.lp - len) / model.lp
                             : (np * model.lp + (len - model.lp) * nc) / len;
    }
    const Real ext = Max(1 / (1 / model.lpext + 1 / (len / 2 - model.lp)), 0.0);
    d.nsub = navg + ext * (p.npext - nc) / len;
    d.fac1 = std::sqrt(2 * kQ * kEpsSi * d.nsub) / d.cox;
    d.voverFactor = (1 + p.vover / std::pow(lg, model.voverp)) * (1 + model.vovers / std::pow(lg * wg, model.voversp));
    // Gate resistance.
    d.gateConductance = 0;
    if (v.corg == 1) {
      const Real rg = model.rshg * (v.xgw + d.weff / (3 * v.ngcon)) / (v.ngcon * (d.lgate - v.xgl) * v.nf);
      if (rg <= 0.001) {
        d.gateConductance = mos.m * 1000;
        log.Printf("warning(HiSIM_HV): The gate conductance reset to 1.0e3 mho.\n");
      } else {
        d.gateConductance = mos.m / rg;
      }
    }
    // The drift region.
    d.rdSheet = model.rsh > 0 ? v.nrd * model.rsh : 0;
    d.rsSheet = model.rsh > 0 ? v.nrs * model.rsh : 0;
    const Real rdsFactor = 1 + model.rds / std::pow(d.wum * lg, model.rdsp);
    d.rd0Size = (model.rdslp2 * v.ldrift2 * 1e6 + model.rdict2) * (v.ldrift1 * p.rdslp1 * 1e6 + p.rdict1) * rdsFactor;
    d.rs0Size = (model.rdslp2 * v.ldrift2s * 1e6 + model.rdict2) * (v.ldrift1s * p.rdslp1 * 1e6 + p.rdict1) * rdsFactor;
    d.rd23Eff = 0;
    if (p.rd23 != 0) {
      const Real x = p.rd23 * (1 + model.rd23s / std::pow(d.wum * lg, model.rd23sp)) *
                     std::min<Real>(std::exp(-model.rd23l * std::pow(lg, model.rd23lp)), 583461742500000.0);
      d.rd23Eff = (x + std::sqrt(x * x + 4e-16)) / 2;
    }
    const auto body = [&](Real r) { return r >= 0.001 ? mos.m * (1 / r + model.gbmin) : mos.m * 1000; };
    mos.gateResistance.Set(1, d.gateConductance);
    d.clmFactor = 1 + model.clm6 * std::pow(lg, model.clm5);
    const Real x = Max(model.ddltslp * lg + model.ddltict, 0.0);
    d.ddltFactor = 1 + model.ddltmax * x / (model.ddltmax + x);
    d.cFringe = 2.1983327444149834e-11 * std::log(1 + model.tpoly / model.tox) * d.weffNf;
    d.rthGeom = (1 + model.rth0w / std::pow(d.wum, model.rth0wp)) / std::pow(v.nf, model.rth0nf) / (mos.m * d.weffNf);
    d.cth = mos.m * d.weffNf * model.scaled.cth0;
    mos.selfHeating = mos.hasTempNode && p.rth0 != 0;
    mos.atTemperature = p;
    mos.bodyConductance = {v.corbnet == 1 && v.rbpb > 0 ? body(v.rbpb) : 0,
                           v.corbnet == 1 && v.rbpd > 0 ? body(v.rbpd) : 0,
                           v.corbnet == 1 && v.rbps > 0 ? body(v.rbps) : 0};
    mos.ambient = circuit.temperature + v.dtemp;
    // The series resistances at the ambient temperature.
    const TempGroup g = TemperatureGroup(model, mos, HisimHvQuantity(mos.ambient));
    const Real rd = Max(g.rd0.value / d.weffLd / v.nf + d.rdSheet, 1e-4);
    const Real rs = Max(g.rs0.value / d.weffLd / v.nf + d.rsSheet, 1e-4);
    mos.drainResistance.Set(rd, mos.m);
    mos.sourceResistance.Set(rs, mos.m);
  });
}

// The Poisson residual of the surface potential ps, with the channel's quasi-Fermi potential vch against the
// source: F = Vgp - ps - fac1·sqrt(f(ps)/beta), f of the published charge-sheet form in chi = beta·(ps - vbs).
template <class N>
N Residual(const N& ps, const N& vgp, const N& vbs, const N& vch, const N& beta, const N& ratio2, Real fac1) {
  const N chi = beta * (ps - vbs);
  const N f = Exp(-chi) + chi - 1 + ratio2 * (Exp(chi - beta * (vch - vbs)) - Exp(-beta * (vch - vbs)));
  // In accumulation (chi < 0) the charge under the gate changes sign.
  const Real sign = chi.value < 0 ? -1 : 1;
  return vgp - ps - sign * fac1 * Sqrt(Max(f, N(1e-300)) / beta);
}

struct Surface {
  Q ps;
  bool converged;
};

// Damped Newton for one end of the channel, and the slopes by the implicit function.
Surface SolveSurface(Real start, Real floor, Real lowest, int passes, const Q& vgp, const Q& vbs, const Q& vch,
                     const Q& beta, const Q& ratio2, Real fac1) {
  using D = Dual<1>;
  Real ps = Max(start, floor);
  bool converged = false;
  for (int pass = 0; pass < passes && !converged; ++pass) {
    const D x = D::Variable(0, ps);
    const D f = Residual<D>(x, D(vgp.value), D(vbs.value), D(vch.value), D(beta.value), D(ratio2.value), fac1);
    const Real slope = f.slope[0];
    Real step = slope != 0 ? -f.value / slope : 0;
    const Real limit = 0.05 * (1 + Max(1.0, std::abs(ps)));
    if (std::abs(step) > limit) step = step >= 0 ? limit : -limit;
    Real next = Max(ps + step, floor);
    if (next < lowest) next = lowest;
    step = next - ps;
    ps = next;
    converged = std::abs(step) <= kPsConv && std::abs(f.value) <= kGsConv;
  }
  // Slopes: dps = -(dF/dx)/(dF/dps) at the final iterate.
  const D x = D::Variable(0, ps);
  const Real dfdps =
      Residual<D>(x, D(vgp.value), D(vbs.value), D(vch.value), D(beta.value), D(ratio2.value), fac1).slope[0];
  const Q fx = Residual<Q>(Q(ps), vgp, vbs, vch, beta, ratio2, fac1);
  Q out = ps;
  if (dfdps != 0) {
    for (int i = 0; i < kHvControlCount; ++i) out.slope[i] = -fx.slope[i] / dfdps;
  }
  return {out, converged};
}

struct Evaluation {
  Q ids;
  Q qd, qg, qs, qb;  // Intrinsic and overlap charges of the forward device.
  Q ibd, ibs, qbd, qbs;
  Q isub;       // Impact ionisation: from the (forward) drain into the body.
  bool isubAtDrain = true;
  Q rd, rs;          // Series resistances, per device.
  Q power;
  Real rth = 0;
  HisimHvResult result;
  HisimHvPrevious previous;
};

// The inversion charge per area at one end (negative), without the cancellation of a difference of roots.
Q InversionCharge(const Q& ps, const Q& vbs, const Q& vch, const Q& beta, const Q& ratio2, Real fac1, Real cox) {
  const Q chi = beta * (ps - vbs);
  const Q dep = Max(Exp(-chi) + chi - 1, Q(1e-300));
  const Q all = dep + ratio2 * (Exp(chi - beta * (vch - vbs)) - Exp(-beta * (vch - vbs)));
  return -cox * fac1 * (all - dep) / (Sqrt(beta) * (Sqrt(Max(all, Q(1e-300))) + Sqrt(dep)));
}

Q BulkCharge(const Q& ps, const Q& vbs, const Q& beta, Real fac1, Real cox) {
  const Q chi = beta * (ps - vbs);
  const Real sign = chi.value < 0 ? -1 : 1;
  return -sign * cox * fac1 * Sqrt(Max(Exp(-chi) + chi - 1, Q(1e-300)) / beta);
}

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

  // Charges: the sheet charges over the channel, the drain's share by a charge profile taken linear along the
  // channel (a third at pinch-off); the published partition is not reproduced.
  const Real area = d.weffCNf * lch;
  const Q qi = area * (qi0 + qil) / 2;
  const Q qb = area * (qb0 + qbl) / 2;
  const Q share = (qi0 + 2 * qil) / (3 * (qi0 + qil) - 1e-30);
  Q qd = qi * share;
  Q qgate = -(qi + qb);
  // Overlap and fringe: constant capacitances.
  const Q vgd = vgs - vds;
  const Real cgdo = p.cgdo * d.weffCNf + d.cFringe;
  const Real cgso = p.cgso * d.weffCNf + d.cFringe;
  const Real cgbo = p.cgbo * lch;
  const Q qgdo = cgdo * vgd, qgso = cgso * vgs, qgbo = cgbo * (vgs - vbs);
  qgate += qgdo + qgso + qgbo;
  qd -= qgdo;
  const Q qbTotal = qb - qgbo;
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
  out.result.mode = reversed ? -1 : 1;
  return out;
}


struct Rows {
  std::array<Q, kHvNodeCount> current{};
  std::array<Q, kHvNodeCount> charge{};
};

// The stamps read every control type-normalised and put the row's polarity on it; the temperature rise and the
// row of the temperature node carry no polarity, so where exactly one of row and control is thermal the slope and
// its tangent point take the type once more.
Q ForStamp(const Q& current, int type, bool thermalRow, std::array<Real, kHvControlCount>& point,
           const std::array<Real, kHvControlCount>& at) {
  Q out = current;
  for (int i = 0; i < kHvControlCount; ++i) {
    const int f = (thermalRow != (i == kHvDeltaT)) ? type : 1;
    out.slope[i] = f * current.slope[i];
    point[i] = f * at[i];
  }
  return out;
}

// The table of one bias point per converged iteration that the card's `show` asks for. The header is written once
// in the life of the program, before the first row of any instance.
void PrintBiasTable(const M& model, const Evaluation& e, const std::array<Real, kHvControlCount>& at, RunLog& log) {
  static bool headerPending = true;
  const int t = model.type;
  const auto clean = [](Real v) { return std::abs(v) < 1e-15 ? Real(0) : v; };
  const Real vds = clean(at[kHvVds]), vgs = clean(at[kHvVgs]), vbs = clean(at[kHvVbs]);
  const Real vgb = clean(at[kHvVgs] - at[kHvVbs]);
  const Real ids = e.ids.value * e.result.mode;  // Forward, as the evaluation sees it.
  const Real gm = e.ids.slope[kHvVgs], gds = e.ids.slope[kHvVds], gbs = e.ids.slope[kHvVbs];
  const Real cgg = e.qg.slope[kHvVgs], cgd = e.qg.slope[kHvVds], cgs = -(cgg + cgd + e.qg.slope[kHvVbs]);
  const Real cdg = e.qd.slope[kHvVgs], cbg = e.qb.slope[kHvVgs];
  const Real cgb = -(cgg + cgs + cgd), csg = -(cgg + cbg + cdg);
  const Real logIds = std::log10(std::abs(ids));
  struct Row {
    const char* header;
    Real x, y;
  };
  Row row{};
  switch (model.show) {
    case 1: row = {"Vds        Ids\n", t * vds, ids * e.result.mode}; break;
    case 2: row = {"Vgs        Ids\n", t * vgs, ids * e.result.mode}; break;
    case 3: row = {"Vgs        log10(|Ids|)\n", t * vgs, logIds}; break;
    case 4: row = {"log10(|Ids|)    gm/|Ids|\n", logIds, gm / ids}; break;
    case 5: row = {"Vds        gds\n", t * vds, gds}; break;
    case 6: row = {"Vgs        gm\n", t * vgs, gm}; break;
    case 7: row = {"Vbs        gbs\n", t * vbs, gbs}; break;
    case 8: row = {"Vgs        Cgg\n", t * vgs, cgg}; break;
    case 9: row = {"Vgs        Cgs\n", t * vgs, cgs}; break;
    case 10: row = {"Vgs        Cgd\n", t * vgs, cgd}; break;
    case 11: row = {"Vgs        Cgb\n", t * vgs, cgb}; break;
    case 12: row = {"Vds        Csg\n", t * vds, csg}; break;
    case 13: row = {"Vds        Cdg\n", t * vds, cdg}; break;
    case 14: row = {"Vds        Cbg\n", t * vds, cbg}; break;
    case 15: row = {"Vds        Cgg\n", t * vds, cgg}; break;
    case 16: row = {"Vds        Cgs\n", t * vds, cgs}; break;
    case 17: row = {"Vds        Cgd\n", t * vds, cgd}; break;
    case 18: row = {"Vds        Cgb\n", t * vds, cgb}; break;
    case 19: row = {"Vgs        Csg\n", t * vgs, csg}; break;
    case 20: row = {"Vgs        Cdg\n", t * vgs, cdg}; break;
    case 21: row = {"Vgs        Cbg\n", t * vgs, cbg}; break;
    case 22: row = {"Vgb        Cgb\n", t * vgb, cgb}; break;
    case 50: {
      if (headerPending) {
        log.Printf("Vgs  Vds  Vbs  Vgb  Ids  log10(|Ids|)  gm/|Ids|  gm  gds  gbs  Cgg  Cgs  Cgb  Cgd  Csg  Cbg  Cdg\n");
        headerPending = false;
      }
      log.Printf("%e %e %e %e %e %e %e %e %e %e %e %e %e %e %e %e %e\n", t * vgs, t * vds, t * vbs, t * vgb,
                 ids * e.result.mode, logIds, gm / ids, gm, gds, gbs, cgg, cgs, cgb, cgd, csg, cbg, cdg);
      return;
    }
    default: return;
  }
  if (headerPending) {
    log.Printf("%s", row.header);
    headerPending = false;
  }
  if (model.show == 4 && ids == 0) {
    log.Printf("I can't show gm/Ids - log10(Ids), because Ids = 0.\n");
    return;
  }
  log.Printf("%e %e\n", row.x, row.y);
}

void Load(const M& model, I& mos, SimCircuit& circuit, WorkerThreadRecord& worker) {
  HisimHvState& state = circuit.states[mos.state];
  const int type = model.type;
  std::array<Real, kHvControlCount> at{};
  bool converged = true;
  switch (BiasSourceOf(circuit, mos.off)) {
    case CompactBiasSource::kOperatingPoint:
      at = {state.vgs, state.vds, state.vbs, state.vdbd, state.vsbs, state.deltemp};
      break;
    case CompactBiasSource::kAccepted: {
      const HisimHvState& accepted = circuit.states.Previous(state);
      at = {accepted.vgs, accepted.vds, accepted.vbs, accepted.vdbd, accepted.vsbs, accepted.deltemp};
      break;
    }
    case CompactBiasSource::kStart: {
      const MosVoltages initial = {type * mos.icVgs.value_or(0), type * mos.icVds.value_or(0),
                                   type * mos.icVbs.value_or(0)};
      if (StartsFromGuess(circuit, initial)) {
        at = {0.1, 0.1, 0, 0, 0, 0};
      } else {
        at = {initial.vgs, initial.vds, initial.vbs, initial.vbs - initial.vds, initial.vbs, 0};
      }
      break;
    }
    case CompactBiasSource::kOff: at = {}; break;
    default: {
      std::array<Real, kHvControlCount> proposed;
      if (circuit.InMode(kModeInitPredictor)) {
        proposed = {circuit.PredictState(state.vgs),  circuit.PredictState(state.vds),
                    circuit.PredictState(state.vbs),  circuit.PredictState(state.vdbd),
                    circuit.PredictState(state.vsbs), circuit.PredictState(state.deltemp)};
      } else {
        proposed = mos.stamps.Voltages(circuit.solution, type);
        proposed[kHvDeltaT] *= type;
      }
      bool limited = false;
      const MosVoltages step = LimitCompactStep({proposed[kHvVgs], proposed[kHvVds], proposed[kHvVbs]},
                                                {state.vgs, state.vds, state.vbs}, mos.result.vth, model.vcrit,
                                                limited);
      at = proposed;
      at[kHvVgs] = step.vgs;
      at[kHvVds] = step.vds;
      at[kHvVbs] = step.vbs;
      if (mos.hasTempNode) {
        const Real old = state.deltemp;
        Real& t = at[kHvDeltaT];
        if (t > old + 1) {
          t = old + 1 + std::log10(t - old);
          limited = true;
        } else if (t < old - 1) {
          t = old - 1 - std::log10(old - t);
          limited = true;
        }
      }
      if (limited && !(mos.off && circuit.InMode(kModeInitFix))) {
        worker.ReportNonConvergence();
        converged = false;
      }
    }
  }
  if (!mos.hasTempNode) at[kHvDeltaT] = 0;
  state.vgs = at[kHvVgs];
  state.vds = at[kHvVds];
  state.vbs = at[kHvVbs];
  state.vdbd = at[kHvVdbd];
  state.vsbs = at[kHvVsbs];
  state.deltemp = at[kHvDeltaT];

  const bool reversed = at[kHvVds] < 0;
  if (model.info >= 5) {
    RunLog& log = circuit.log;
    const auto voltage = [&](int plus, int minus) {
      return type * (circuit.solution[mos.stamps.Node(plus)] - circuit.solution[mos.stamps.Node(minus)]);
    };
    log.Printf("--- variables given to the HiSIM_HV evaluation ----\n");
    log.Printf("type   = %s\n", type > 0 ? "NMOS" : "PMOS");
    log.Printf("mode   = %s\n", reversed ? "REVERSE" : "NORMAL");
    log.Printf("vbse vbs    = %12.5e %12.5e\n", double(voltage(kHvBp, kHvS)), double(at[kHvVbs]));
    log.Printf("vdse vds    = %12.5e %12.5e\n", double(voltage(kHvD, kHvS)), double(at[kHvVds]));
    log.Printf("vgse vgs    = %12.5e %12.5e\n", double(voltage(kHvGp, kHvS)), double(at[kHvVgs]));
    if (model.info >= 6) {
      const auto flag = [](int on) { return on ? "true" : "false"; };
      log.Printf("corsrd = %s\n", flag(model.corsrd));
      log.Printf("coadov = %s\n", flag(model.coadov));
      log.Printf("coisub = %s\n", flag(model.coisub));
      log.Printf("coiigs = %s\n", flag(model.coiigs));
      log.Printf("cogidl = %s\n", flag(model.cogidl));
      log.Printf("coovlp = %s\n", flag(model.coovlp));
      log.Printf("coovlps = %s\n", flag(model.coovlps));
      log.Printf("coflick = %s\n", flag(model.coflick));
      log.Printf("coisti = %s\n", flag(model.coisti));
      log.Printf("conqs  = %s\n", flag(model.conqs));
      log.Printf("cothrml = %s\n", flag(model.cothrml));
      log.Printf("coign = %s\n", flag(model.coign));
      log.Printf("cosym   = %s\n", flag(model.cosym));
      log.Printf("coselfheat = %s\n", flag(mos.v.coselfheat));
    }
  }
  const bool withCharges = circuit.InMode(kModeTransient | kModeTransientOp | kModeInitSmallSignal);
  const Evaluation e = Evaluate(model, mos, at, reversed, circuit.gmin, circuit.log);
  mos.result = e.result;
  mos.previous = e.previous;
  if (model.info > 0) {
    const Real gds = reversed ? e.ids.slope[kHvVds] + e.ids.slope[kHvVgs] + e.ids.slope[kHvVbs] : e.ids.slope[kHvVds];
    const Real gm = e.ids.slope[kHvVgs] * (reversed ? -1 : 1), gbs = e.ids.slope[kHvVbs] * (reversed ? -1 : 1);
    if (gbs < 0 || gds < 0 || gm < 0) {
      RunLog& log = circuit.log;
      log.Printf("*** warning(HiSIM): Negative Conductance\n");
      log.Printf(" type = %d  mode = %d\n", model.type, reversed ? -1 : 1);
      log.Printf(" Vbs = %12.5e Vds = %12.5e Vgse= %12.5e\n", at[kHvVbs], at[kHvVds], at[kHvVgs]);
      log.Printf(" Ids_dVbs   = %12.5e\n", gbs);
      log.Printf(" Ids_dVds   = %12.5e\n", gds);
      log.Printf(" Ids_dVgs   = %12.5e\n", gm);
    }
  }
  if (model.info >= 4) {
    // What the evaluation returned, by the forward device: conductances and the charges' capacitances.
    RunLog& log = circuit.log;
    const auto line = [&](const char* format, Real value) { log.Printf(format, double(value)); };
    log.Printf("--- variables returned from the HiSIM_HV evaluation ----\n");
    const Q& qg = e.qg;
    const Q& qd = e.qd;
    const Q& qb = e.qb;
    line("von    = %12.5e\n", e.result.vth);
    line("vdsat  = %12.5e\n", e.result.vdsat);
    line("ids    = %12.5e\n", e.ids.value);
    line("gds    = %12.5e\n", e.ids.slope[kHvVds]);
    line("gm     = %12.5e\n", e.ids.slope[kHvVgs]);
    line("gmbs   = %12.5e\n", e.ids.slope[kHvVbs]);
    line("qg     = %12.5e\n", qg.value);
    line("qd     = %12.5e\n", qd.value);
    line("qs     = %12.5e\n", e.qs.value);
    line("cggb   = %12.5e\n", qg.slope[kHvVgs]);
    line("cgsb   = %12.5e\n", -(qg.slope[kHvVgs] + qg.slope[kHvVds] + qg.slope[kHvVbs]));
    line("cgdb   = %12.5e\n", qg.slope[kHvVds]);
    line("cbgb   = %12.5e\n", qb.slope[kHvVgs]);
    line("cbsb   = %12.5e\n", -(qb.slope[kHvVgs] + qb.slope[kHvVds] + qb.slope[kHvVbs]));
    line("cbdb   = %12.5e\n", qb.slope[kHvVds]);
    line("cdgb   = %12.5e\n", qd.slope[kHvVgs]);
    line("cdsb   = %12.5e\n", -(qd.slope[kHvVgs] + qd.slope[kHvVds] + qd.slope[kHvVbs]));
    line("cddb   = %12.5e\n", qd.slope[kHvVds]);
    line("ibd    = %12.5e\n", e.ibd.value);
    line("ibs    = %12.5e\n", e.ibs.value);
    line("gbd    = %12.5e\n", e.ibd.slope[kHvVdbd]);
    line("gbs    = %12.5e\n", e.ibs.slope[kHvVsbs]);
    line("capbd  = %12.5e\n", e.qbd.slope[kHvVdbd]);
    line("capbs  = %12.5e\n", e.qbs.slope[kHvVsbs]);
    line("qbd    = %12.5e\n", e.qbd.value);
    line("qbs    = %12.5e\n", e.qbs.value);
    line("isub   = %12.5e\n", e.isub.value);
    log.Printf("S_flicker_noise * ( freq / gain ) = %.16e\n", double(e.result.noiFlick));
    log.Printf("S_thermal_noise / ( gain * 4kT )  = %.16e\n", double(e.result.noiThermal));
  }
  if (model.Given(kHvInt_show) && converged && circuit.InMode(kModeDc) &&
      !circuit.InMode(kModeInitFix | kModeInitJunction)) {
    PrintBiasTable(model, e, at, circuit.log);
  }

  // Currents into each node, of one device in its polarity.
  Rows rows;
  const Q idsIn = e.ids;  // From drain prime to source prime.
  rows.current[kHvDp] = idsIn;
  rows.current[kHvSp] = -idsIn;
  rows.current[e.isubAtDrain ? kHvDp : kHvSp] += e.isub;
  rows.current[kHvBp] -= e.isub;
  // Junctions: from the body nodes into the drain and source terminals.
  rows.current[kHvDb] += e.ibd;
  rows.current[kHvD] -= e.ibd;
  rows.current[kHvSb] += e.ibs;
  rows.current[kHvS] -= e.ibs;
  if (withCharges) {
    const Q dd = DisplacementCurrent(circuit, state.qd, e.qd);
    const Q dg = DisplacementCurrent(circuit, state.qg, e.qg);
    const Q db = DisplacementCurrent(circuit, state.qb, e.qb);
    rows.current[kHvDp] += dd;
    rows.current[kHvGp] += dg;
    rows.current[kHvBp] += db;
    rows.current[kHvSp] -= dd + dg + db;
    rows.charge[kHvDp] = e.qd;
    rows.charge[kHvGp] = e.qg;
    rows.charge[kHvBp] = e.qb;
    rows.charge[kHvSp] = e.qs;
    const Q jd = DisplacementCurrent(circuit, state.qbd, e.qbd);
    const Q js = DisplacementCurrent(circuit, state.qbs, e.qbs);
    rows.current[kHvDb] += jd;
    rows.current[kHvD] -= jd;
    rows.current[kHvSb] += js;
    rows.current[kHvS] -= js;
    rows.charge[kHvDb] = e.qbd;
    rows.charge[kHvD] = -e.qbd;
    rows.charge[kHvSb] = e.qbs;
    rows.charge[kHvS] = -e.qbs;
  }
  // The temperature node: heat flows out through Rth and Cth, the power flows in.
  if (mos.selfHeating) {
    const Real gth = e.rth > 1e-4 ? 1 / e.rth : 1e4;
    const Q t = Q::Variable(kHvDeltaT, at[kHvDeltaT]);
    Q heat = gth * t - e.power;
    if (withCharges) {
      const Q qth = mos.d.cth * t;
      heat += DisplacementCurrent(circuit, state.qth, qth);
      rows.charge[kHvT] = qth;
    }
    rows.current[kHvT] = heat;
  }

  // Series resistances, stamped as fixed conductances at this bias (their bias dependence is the temperature's).
  const Real m = mos.m;
  if (circuit.InMode(kModeInitSmallSignal)) {
    for (int r = 0; r < kHvNodeCount; ++r) mos.acCharge[r] = rows.charge[r].slope;
    // Conduction without the displacement currents.
    Rows dc;
    dc.current[kHvDp] = idsIn;
    dc.current[kHvSp] = -idsIn;
    dc.current[e.isubAtDrain ? kHvDp : kHvSp] += e.isub;
    dc.current[kHvBp] -= e.isub;
    dc.current[kHvDb] = e.ibd;
    dc.current[kHvD] = -e.ibd;
    dc.current[kHvSb] = e.ibs;
    dc.current[kHvS] = -e.ibs;
    if (mos.selfHeating) {
      const Real gth = e.rth > 1e-4 ? 1 / e.rth : 1e4;
      dc.current[kHvT] = gth * Q::Variable(kHvDeltaT, at[kHvDeltaT]) - e.power;
    }
    for (int r = 0; r < kHvNodeCount; ++r) mos.acConduction[r] = dc.current[r].slope;
    mos.acReady = true;
    return;
  }
  const std::array<Real, kHvControlCount> normalised = at;
  for (int r = 0; r < kHvNodeCount; ++r) {
    if (r == kHvG || (r == kHvT && !mos.selfHeating)) continue;
    std::array<Real, kHvControlCount> point;
    const bool thermal = r == kHvT;
    const Q current = ForStamp(rows.current[r], type, thermal, point, normalised);
    mos.tangentValue[r] = mos.stamps.Add(worker, r, current, point, m, thermal ? 1 : type);
    mos.tangentSlopes[r] = current.slope;
  }
}

void AddNoise(const M& model, const I& mos, const SimCircuit& circuit, NoiseRecord& noise) {
  const Real kelvin = mos.ambient + circuit.states[mos.state].deltemp;
  const Equation dp = mos.stamps.Node(kHvDp), sp = mos.stamps.Node(kHvSp);
  // The series resistances are noisy only with the channel's thermal noise switched on.
  const bool external = (model.corsrd == 1 || model.corsrd == 3) && model.cothrml != 0;
  const Real rd = external ? mos.drainResistance.Noise(noise, kelvin) : 0;
  const Real rs = external ? mos.sourceResistance.Noise(noise, kelvin) : 0;
  const Real id = noise.ThermalNoiseDensity(dp, sp, mos.m * mos.result.noiThermal, kelvin);
  const Real flicker = noise.NoiseGainSquared(dp, sp) * mos.m * mos.result.noiFlick / std::pow(noise.frequency, model.card.base.falph);
  const Real ign = 0;
  noise.AddSources(mos, {{".rd", rd}, {".rs", rs}, {".id", id}, {".1ovf", flicker}, {".ign", ign}});
}

}  // namespace

DeviceType HisimHvType() {
  using Models = HisimHvModels;
  DeviceType type{.kind = DeviceKind::kHisimHv,
                  .makeList = Models::Make,
                  .instanceParams = HisimHvInstanceParams() + MultiplierParams(),
                  .modelParams = HisimHvModelParams(),
                  .isNonlinear = AlwaysNonlinear};
  type.setup = HisimHvSetup;
  type.temperature = Temperature;
  type.fixedLoad = +[](Models& models, SimCircuit&, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const M&, const I& mos) {
      mos.drainResistance.Load(worker);
      mos.sourceResistance.Load(worker);
      mos.gateResistance.Load(worker);
      const ConductanceStamp* stamps[] = {&mos.bodyToBulk, &mos.bodyToDrainBody, &mos.bodyToSourceBody};
      for (int i = 0; i < 3; ++i) {
        if (stamps[i]->IsBound() && mos.bodyConductance[i] > 0) stamps[i]->Add(worker, mos.bodyConductance[i]);
      }
    });
  };
  type.serialLoad = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, [&](const M& model, I& mos) { Load(model, mos, circuit, worker); });
  };
  type.convergenceTest = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const M& model, const I& mos) {
      if (mos.off && circuit.InMode(kModeInitFix)) return;
      const HisimHvState& state = circuit.states[mos.state];
      std::array<Real, kHvControlCount> loaded = {state.vgs, state.vds, state.vbs, state.vdbd, state.vsbs, state.deltemp};
      auto solved = mos.stamps.Voltages(circuit.rhs, model.type);
      solved[kHvDeltaT] *= model.type;
      if (!mos.hasTempNode) solved[kHvDeltaT] = 0;
      for (int r : {kHvDp, kHvDb, kHvSb}) {
        const Real before = TangentCurrent<kHvControlCount>(mos.tangentValue[r], mos.tangentSlopes[r], loaded);
        const Real after = TangentCurrent<kHvControlCount>(mos.tangentValue[r], mos.tangentSlopes[r], solved);
        if (!MosCurrentHasSettled(before, after, circuit.options)) {
          worker.ReportNonConvergence();
          return;
        }
      }
    });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const M&, const I& mos) {
      const HisimHvState& state = circuit.states[mos.state];
      for (const Charge* charge : {&state.qb, &state.qg, &state.qd, &state.qbd, &state.qbs}) {
        TruncationTimestep(*charge, circuit, worker);
      }
    });
  };
  type.clearOffFlags = ClearOffFlags<Models>;
  type.setInitialConditions = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const M&, I& mos) {
      mos.icVds = mos.icVds.value_or(TerminalVoltage<1, 3>(mos, circuit));
      mos.icVgs = mos.icVgs.value_or(TerminalVoltage<2, 3>(mos, circuit));
      mos.icVbs = mos.icVbs.value_or(TerminalVoltage<4, 3>(mos, circuit));
    });
  };
  type.acLoad = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const M& model, const I& mos) {
      mos.drainResistance.AcLoad();
      mos.sourceResistance.AcLoad();
      mos.gateResistance.AcLoad();
      const ConductanceStamp* body[] = {&mos.bodyToBulk, &mos.bodyToDrainBody, &mos.bodyToSourceBody};
      for (int i = 0; i < 3; ++i) {
        if (body[i]->IsBound() && mos.bodyConductance[i] > 0) body[i]->AddAc(mos.bodyConductance[i]);
      }
      for (int r = 0; r < kHvNodeCount; ++r) {
        if (r == kHvG || (r == kHvT && !mos.selfHeating)) continue;
        std::array<Complex, kHvControlCount> y{};
        for (int i = 0; i < kHvControlCount; ++i) {
          const int f = ((r == kHvT) != (i == kHvDeltaT)) ? model.type : 1;
          y[i] = Real(f) * Complex{mos.acConduction[r][i], circuit.omega * mos.acCharge[r][i]};
        }
        mos.stamps.AddAc(r, y, mos.m);
      }
    });
  };
  type.noise = +[](Models& models, const SimCircuit& circuit, NoiseRecord& noise) {
    ForEachInstance(models, [&](const M& model, const I& mos) { AddNoise(model, mos, circuit, noise); });
  };
  // The currents are named, so that a reference to one is recognised, but none can be read: the waveform file
  // holds no device current of this kind, it adds to no dissipated power, and an expression that names one is
  // refused as an unknown device current.
  type.probes = {{"Id", {}, {}, "Vds", {}}, {"Ig", {}, {}, "Vgs", {}}, {"Ib", {}, {}, "Vbs", {}},
                 {"Is", {}, {}, {}, {}}, {{}, {}, {}, {}, {}}};
  type.probeUse = +[](const DeviceInstance&, int) { return ProbeUse::kAbsent; };
  type.isTransistor = true;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
