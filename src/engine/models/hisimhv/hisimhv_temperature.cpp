// The HiSIM_HV temperature pass: geometry, effective sizes, doping, and the values that follow the temperature.
#include <cmath>

#include "engine/models/hisimhv/hisimhv_eval.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

DiffusionLength DiffusionLengthOf(const M& model, const I::Values& v) {
  DiffusionLength lod;
  if (v.sa > 0 && v.sb > 0 && (v.nf == 1 || (v.nf > 1 && v.sd > 0))) {
    Real sum = 0;
    for (int i = 0; i < v.nf; ++i) {
      sum += 1 / (i * (v.sd + v.l) + v.l / 2 + v.sb) + 1 / (v.sa + v.l / 2 + i * (v.sd + v.l));
    }
    lod.ds = 2 * v.nf / sum;
  }
  lod.dref = 2 / (1 / (model.saref + v.l / 2) + 1 / (model.sbref + v.l / 2));
  return lod;
}

Real LodFactor(const DiffusionLength& lod, Real x1, Real x2, Real x3) {
  return (1 + std::pow(x1 / lod.ds, x3) / (1 + x2)) / (1 + std::pow(x1 / lod.dref, x3) / (1 + x2));
}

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
  const Real ambient = mos.ambient;
  // cotemp decides which temperature some members follow: the saturation velocity and the drain-side inversion
  // weight follow the device's only with cotemp 2, the drift resistances the ambient one with cotemp 1.
  const Q tv = model.cotemp == 2 ? t : Q(ambient);
  const Q tr = model.cotemp == 1 ? Q(ambient) : t;
  const Q ratio = tv / tn;
  const Q vdt1 = tv - tn, vdt2 = tv * tv - tn * tn;
  g.vmaxT = p.vmax * d.voverFactor * (1 + model.vmaxt1 * vdt1 + model.vmaxt2 * vdt2) /
            (1.8 + 0.4 * ratio + 0.1 * ratio * ratio + p.vtmp * (ratio - 1));
  g.ninvd = d.ninvdSize * (1 + model.ninvdt1 * vdt1 + model.ninvdt2 * vdt2);
  g.pb2 = 2 / g.beta * Log(d.nsub / g.nin);
  // Where the intrinsic density nears the doping (some 500 K above the room for 1e17 per cm³), 2φB would fall to 0 and
  // below; it is held above 25 mV, smoothly from 50 mV down, so a hot device stays solvable.
  constexpr Real kPb2Floor = 0.025;
  if (g.pb2.value < 2 * kPb2Floor) g.pb2 = kPb2Floor * (1 + Exp((g.pb2 - 2 * kPb2Floor) / kPb2Floor));
  g.ratio2 = Square(g.nin / d.nsub);
  g.stiNin2 = g.nin * g.nin * d.stiInvN2;
  const Q rdt1 = tr - tn, rdt2 = tr * tr - tn * tn;
  const Real adt1 = ambient - tn, adt2 = ambient * ambient - tn * tn;
  // The width-scaled thermal resistance of the channel, and rth0r (K/W) of the heat's path beyond it, which no
  // size scales. Unsure: rth0r as this width-independent part; the other reading is a factor on rth0 that grows
  // with the drift region.
  g.rth = (p.rth0 + model.rthtemp1 * adt1 + model.rthtemp2 * adt2) * d.rthGeom + model.rth0r;
  const Real px = p.powrat + model.prattemp1 * adt1 + model.prattemp2 * adt2 - 0.05;
  const Real py = 0.95 - (std::abs(px) + px) / 2;
  g.powRatio = 1 - (py + std::sqrt(py * py + 0.2)) / 2;
  const auto smoothFloor = [](const Q& r, Real rd) {
    const Q u = r - 0.01 * rd - 0.005 * rd;
    return 0.005 * rd + (u + Sqrt(u * u + 4 * (0.01 * rd) * (0.005 * rd))) / 2;
  };
  const Q rdT = d.rd0Size * (p.rd + model.scaled.rdtemp1 * rdt1 + model.scaled.rdtemp2 * rdt2);
  const Q rsT = d.rs0Size * (p.rs + model.scaled.rdtemp1 * rdt1 + model.scaled.rdtemp2 * rdt2);
  g.rd0 = p.rd > 0 ? smoothFloor(rdT, p.rd) : Q(0);
  g.rs0 = p.rs > 0 ? smoothFloor(rsT, p.rs) : Q(0);
  // The overlap parts of the drift region follow the device temperature only with cotemp 2.
  if (p.rdvd > 0) {
    const Q to = model.cotemp == 2 ? t : Q(ambient);
    const Q rdvdT = p.rdvd + model.scaled.rdvdtemp1 * (to - tn) + model.scaled.rdvdtemp2 * (to * to - tn * tn);
    const auto overlapFloor = [&](const Q& r) {
      const Q u = r - 0.015 * p.rdvd;
      return 0.005 * p.rdvd + (u + Sqrt(u * u + 4 * (0.01 * p.rdvd) * (0.005 * p.rdvd))) / 2;
    };
    g.rdOv = overlapFloor(d.ovGeomD * rdvdT);
    g.rsOv = overlapFloor(d.ovGeomS * rdvdT);
  }
  const Q x = d.egTnom * betaTnom - g.eg * g.beta;
  const auto densities = [&](Real xti) {
    return std::pair{p.js0 * Exp((x + xti * Log(t / tn)) / p.nj), p.js0sw * Exp((x + xti * Log(t / tn)) / model.njsw)};
  };
  const auto [jb, jsw] = densities(model.xti);
  const auto [jb2, jsw2] = densities(model.xti2);
  g.isbd = mos.v.ad * jb + mos.v.pd * jsw;
  g.isbs = mos.v.as * jb + mos.v.ps * jsw;
  g.isbd2 = mos.v.ad * jb2 + mos.v.pd * jsw2;
  g.isbs2 = mos.v.as * jb2 + mos.v.ps * jsw2;
  g.ctempFactor = Exp((t / tn - 1) * model.ctemp);
  return g;
}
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
    // The stress of the diffusion lengths moves the phonon mobility and (below) the pockets.
    const DiffusionLength lod = DiffusionLengthOf(model, v);
    if (lod.ds > 0) d.muephSize *= LodFactor(lod, p.muesti1, p.muesti2, p.muesti3);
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
    // The narrow-channel and STI sizes.
    d.lgateWl1 = d.lgate + model.wl1 / std::pow(lg * wg, model.wl1p);
    d.wl2Term = p.wl2 / std::pow(lg * wg, model.wl2p);
    d.wstiEff = p.wsti * (1 + model.wstil / std::pow(d.lgateWl1 * 1e6, model.wstilp)) *
                (1 + model.wstiw / std::pow(wg, model.wstiwp));
    d.stiCharge = std::sqrt(2 * kQ * p.nsti * kEpsSi);
    d.stiInvN2 = 1 / (p.nsti * p.nsti);
    // The substrate density: the width-scaled channel doping, averaged with the pockets over the gate length. The
    // pockets take the stress of the diffusion lengths.
    Real np = p.nsubp * (1 + model.nsubp0 / std::pow(wg, model.nsubwp));
    if (lod.ds > 0) np *= LodFactor(lod, p.nsubpsti1, p.nsubpsti2, p.nsubpsti3);
    d.nsubpEff = np;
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
    // Where the two pockets overlap, the density at the middle raises the barrier.
    d.pocketPot = 2 * model.lp < len ? 0 : std::log((2 * np - nc - (len / model.lp) * (np - nc)) / nc);
    d.pocketOn = p.pgd1 != 0;
    d.pgdFactor = p.pgd1 * std::pow(1 + 1 / lg, model.pgd4);
    d.wdFactor = std::sqrt(2 * kEpsSi / (kQ * d.nsub));
    d.wdFactorP = std::sqrt(2 * kEpsSi / (kQ * p.nsubp));
    d.pb2Nsub = 0.051702525384001115 * std::log(d.nsub * 9.615384615384616e-17);
    d.pb2Nsubc = 0.051702525384001115 * std::log(p.nsubc * 9.615384615384616e-17);
    d.xqy1Eff = 1e6 * d.weffNf * model.xqy1 / std::pow(lg, model.xqy2);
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
    // The drift region under the gate's overlap, as far as the overlap lengths reach into it.
    d.ovGeomD = d.ovGeomS = 0;
    if (p.rdvd > 0) {
      const Real rdvdFactor = std::min<Real>(std::exp(-model.rdvdl * std::pow(lg, model.rdvdlp)), 583461742500000.0) *
                              (1 + model.rdvds / std::pow(d.wum * lg, model.rdvdsp));
      const auto overlap = [&](Real lover, Real ldrift1, Real ldrift2) {
        const Real dd = (ldrift1 * p.rdslp1 * 1e6 + p.rdict1) * rdvdFactor * (ldrift2 * model.rdslp2 * 1e6 + model.rdict2);
        const Real a = (1 + model.rdov11) * dd;
        const Real b = (1 + model.rdov11 - model.rdov11 / (1e-50 + model.rdov12) * lover * 1e6) * dd - 0.01 - dd;
        const Real c = a - 5e-5 - (dd + (b + std::sqrt(b * b + 4 * dd * 0.01)) / 2);
        const Real x = (1 - p.rdov13) * lover * 1e6 * dd - 5e-5 + a - (c + std::sqrt(c * c + 4 * a * 5e-5)) / 2;
        return (std::abs(x) + x) / 2;
      };
      d.ovGeomD = overlap(v.loverld, v.ldrift1, v.ldrift2);
      d.ovGeomS = overlap(v.lovers, v.ldrift1s, v.ldrift2s);
    }
    const bool external = model.corsrd == 1 || model.corsrd == 3;
    mos.seriesVaries = external && (mos.drainResistance.IsPresent() || mos.sourceResistance.IsPresent()) &&
                       (p.rdvd > 0 || p.rdvg11 > 0 || p.rdvb > 0 || mos.hasSubstrateNode);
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
    const Real svgsW = std::pow(d.weff, model.svgswp);
    d.svgsEff = p.svgs * (1 + model.scaled.svgsl / std::pow(d.lgate, model.svgslp)) * svgsW / (model.scaled.svgsw + svgsW);
    d.svbsEff = p.svbs * (1 + model.scaled.svbsl / std::pow(d.lgate, model.svbslp));
    d.slgEff = model.scaled.slg * (1 + model.scaled.slgl / std::pow(d.lgate, model.slglp));
    d.sub1Eff = p.sub1 * (1 + model.scaled.sub1l / std::pow(d.lgate, model.sub1lp));
    d.sub2Eff = p.sub2 * (1 + model.scaled.sub2l / d.lgate);
    // Of one device: the rows of the temperature node count m devices, each heated by its own power, so m parallel
    // devices rise by as much as one.
    d.rthGeom = (1 + model.rth0w / std::pow(d.wum, model.rth0wp)) / std::pow(v.nf, model.rth0nf) / d.weffNf;
    d.cth = d.weffNf * model.scaled.cth0;
    mos.selfHeating = mos.hasTempNode && p.rth0 != 0;
    mos.atTemperature = p;
    // The substrate network of corbnet is the body prime's three resistors. rbdb and rbsb are read with them, but no
    // resistor of this network ties the drain's or the source's body to the bulk directly, so they change nothing.
    const Real network[] = {v.rbpb, v.rbpd, v.rbps};
    for (size_t i = 0; i < mos.bodyConductance.size(); ++i) {
      mos.bodyConductance[i] = v.corbnet == 1 && network[i] > 0 ? body(network[i]) : 0;
    }
    mos.ambient = circuit.temperature + v.dtemp;
    // The series resistances at the ambient temperature.
    mos.ambientGroup = TemperatureGroup(model, mos, HisimHvQuantity(mos.ambient));
    const TempGroup& g = mos.ambientGroup;
    const Real rd = Max(g.rd0.value / d.weffLd / v.nf + d.rdSheet, 1e-4);
    const Real rs = Max(g.rs0.value / d.weffLd / v.nf + d.rsSheet, 1e-4);
    mos.drainResistance.Set(rd, mos.m);
    mos.sourceResistance.Set(rs, mos.m);
  });
}
}  // namespace orvane::ORVANE_PRECISION::hisimhv
