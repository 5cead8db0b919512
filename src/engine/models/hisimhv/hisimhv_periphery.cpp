// The HiSIM_HV terms around the channel: gate tunnelling, GIDL and GISL, the bias-dependent overlap charges and the
// induced gate noise.
#include "engine/models/hisimhv/hisimhv_periphery.h"

#include <cmath>

namespace orvane::ORVANE_PRECISION::hisimhv {

namespace {

// A field kept positive: the smooth maximum of e and 0, of width 2 (V/m).
Q PositiveField(const Q& e) { return (e + Sqrt(e * e + 4)) / 2; }

// exp(arg), where an argument below -34 gives exactly 0 (and no slopes).
Q CutExp(const Q& arg) { return arg.value < -34 ? Q(0) : Exp(arg); }

// Tunnelling through the oxide over an overlap at the field e (V/m, either sign): a·|e|·e·exp(−b/|e|), with the
// barrier coefficient b of a positive field and that of a negative one. The current follows the sign of the
// field and vanishes with every slope as the field goes to 0.
Q OverlapTunnelling(const Q& e, Real a, Real positiveBarrier, Real negativeBarrier) {
  const Q magnitude = Sqrt(e * e + 4);
  const Real barrier = e.value >= 0 ? positiveBarrier : negativeBarrier;
  return a * e * magnitude * CutExp(-std::abs(barrier) / magnitude);
}

// The gate current through the channel, of one device.
// Unsure: the published form of the gate-to-channel current is not known to us in full. What is built is the
// tunnelling density q·gleak1·E²/√Eg·exp(−gleak2·Eg^1.5/E) with the oxide field E taken at the channel point
// gleak3 of the way from the source to the drain-end potential (its rise limited smoothly to gleak6), and a gate
// factor that is odd in the gate voltage and saturates beyond 10·vzadd0, so that no current flows at zero bias.
// The three size terms are our reading of their units: gleak5 is a field that a short channel adds to the oxide
// field, fading over the length 1/gleak4 (gleak5·exp(−gleak4·Lch)); gleak7 is the gate area below which a device
// leaks less than its area says (the area W·Lch taken as W·Lch/(1 + gleak7/(W·Lch))).
Q GateToChannel(const M& model, const I& mos, const LeakageBias& b, const Q& egigSqrt, const Q& egig15) {
  const B& p = mos.atTemperature;
  const Q rise = p.gleak6 - ((p.gleak6 - b.pds) + Sqrt((p.gleak6 - b.pds) * (p.gleak6 - b.pds) + 4e-6)) / 2;
  const Real shortChannel = model.scaled.gleak5 * std::exp(-model.scaled.gleak4 * b.lch);
  const Q field = PositiveField((b.vgs - p.vfbc - b.ps0 - p.gleak3 * rise) / model.tox + shortChannel);
  const Q arg = -p.gleak2 * egig15 / field;
  if (arg.value < -34) return Q(0);
  const Q vg = (b.vgs + Sqrt(b.vgs * b.vgs + 4e-6)) / 2 - 1e-3;
  const Real width = 10 * model.vzadd0;
  const Q gate = vg / Sqrt(vg * vg + width * width);
  const Real area = mos.d.weffNf * b.lch;
  const Real leakingArea = area / (1 + model.scaled.gleak7 / area);
  return kQ * p.gleak1 * field * field / egigSqrt * Exp(arg) * gate * leakingArea;
}

// Tunnelling from the gate to the body over the channel's area, at the field e (V/m, either sign), in the form of
// the overlaps with the barrier b = glkb2 of a positive field and glkb3 of a negative one. glkb1 is read as the
// current density at half the barrier glkb2, where E²·exp(−b/E) is b²/(4e²): the density is glkb1·e²/(0.25·b²)
// times the overlaps' form. A zero glkb2 leaves glkb1 times the form.
// Unsure: this is our reading of where the published factors e² and 0.25 enter.
Q GateToBody(const Q& e, Real density, Real positiveBarrier, Real negativeBarrier) {
  const Real b = std::abs(positiveBarrier);
  const Real norm = b > 0 ? 7.38905609893065 / (0.25 * b * b) : 1;
  return OverlapTunnelling(e, density * norm, positiveBarrier, negativeBarrier);
}

// Gate-induced leakage of one side: the drain (or, mirrored, the source) into the body, of one device.
// The side's voltage v is made smooth at 0 as v − (w + √(w² + 4e-5·v))/2, w = (1 − 100·v)·v − 1e-5; the field is
// ((v′ + gidl4)·gidl3 + pb2·gidl5 − vgx)/tox. The coefficient gidl1 counts per elementary charge: the product
// gidl1·W·E²·exp(−gidl2·Eg^1.5/E) alone gives 1e5 A and more at ordinary drain voltages, so it is taken times q.
// Unsure: the cubic factor that the published model puts on a positive result is built as the smooth step
// 3s² − 2s³ in the side-to-body voltage over its first 0.1 V, which holds the current at 0 when the side and the
// body are at one potential.
Q SideLeakage(const M& model, const I& mos, const Q& v, const Q& vgx, const Q& vxb, const LeakageBias& b) {
  const B& p = mos.atTemperature;
  const Q w = (1 - 100 * v) * v - 1e-5;
  const Q smooth = v - (w + Sqrt(Max(w * w + 4e-5 * v, Q(0)))) / 2;
  const Q field = PositiveField(((smooth + model.gidl4) * model.gidl3 + b.pb2 * model.gidl5 - vgx) / model.tox);
  const Q arg = -p.gidl2 * Pow(b.eg, 1.5) / field;
  if (arg.value < -34 || vxb.value <= 0) return Q(0);
  const Q current = kQ * p.gidl1 * mos.d.weffNf * field * field * Exp(arg);
  if (vxb.value >= 0.1) return current;
  const Q s = vxb / 0.1;
  return current * s * s * (3 - 2 * s);
}

}  // namespace

Leakage LeakageCurrents(const M& model, const I& mos, const LeakageBias& b) {
  Leakage out;
  const B& p = mos.atTemperature;
  if (model.coiigs != 0) {
    // The band gap that the tunnelling sees, with its own temperature terms.
    const Real tn = model.tnomKelvin;
    const Q gap = mos.d.egTnom + model.egig + model.igtemp2 * (1 / b.t - 1 / tn) +
                  model.igtemp3 * (1 / (b.t * b.t) - 1 / (tn * tn));
    const Q egigSqrt = Sqrt(gap);
    const Q igate = GateToChannel(model, mos, b, egigSqrt, gap * egigSqrt);
    // The overlaps over drain and source; glksd3 is the barrier coefficient of a field from the terminal to the
    // gate. Unsure: the published overlap current may differ in form.
    const Real width = mos.d.weffNf;
    const Q overDrain =
        OverlapTunnelling((b.vgs - b.vds) / model.tox, p.glksd1 * width, p.glksd2, model.scaled.glksd3);
    const Q overSource = OverlapTunnelling(b.vgs / model.tox, p.glksd1 * width, p.glksd2, model.scaled.glksd3);
    out.igd = model.glpart1 * igate + overDrain;
    out.igs = (1 - model.glpart1) * igate + overSource;
    // Gate to body, over the channel's area, by the body's share of the gate's charge: all of it in accumulation
    // and depletion, little once the channel screens the body. glkb3 is the barrier of a field from the body to
    // the gate. Unsure: the share and glkb3's role are our reading.
    const Q share = Abs(b.qb0) / (Abs(b.qb0) + Abs(b.qi0) + 1e-30);
    out.igb = share * GateToBody((b.vgs - b.vbs) / model.tox, p.glkb1 * width * b.lch, p.glkb2, model.glkb3);
  }
  if (model.cogidl != 0) {
    out.igidl = SideLeakage(model, mos, b.vds, b.vgs, b.vds - b.vbs, b);
    out.igisl = SideLeakage(model, mos, -b.vds, b.vgs - b.vds, -b.vbs, b);
  }
  return out;
}

// Off a doped overlap (nover > 0) the gate charge follows the overlap's own surface potential. Seen from the overlap's
// majority carriers, v = vfbover − vgx (with the shift below) is the gate's voltage over the flat band, positive where
// it depletes the overlap and negative where it accumulates it, and the charge is −Cox·(v − ψ) over the overlap's area.
// ψ is the potential of the majority carriers alone (the closed forms of the channel's surface: below the flat band the
// accumulation cubic, above it the weak-depletion cubic or the depletion root, then the channel's Newton). The closed
// forms alone are exact at the flat band but not in strong accumulation, where the cubic runs deep: it misses the
// gate's charge by 1.3 % and its capacitance by 1.6 % at the default oxide and doping, and by 11 % and 12 % on a 3 nm
// oxide over 3e16 cm⁻³; so the Newton keeps the overlap's potential exact, as it does the channel's. That potential
// stops smoothly, over qovsm, at the overlap's inversion potential, beyond which the charge again follows Cox: the
// smooth minimum of the two, less its value at the flat band so that the charge is 0 there. Below chi = β·ψ = 3 it is
// the depletion form within 1 mV at the defaults, and from chi = 5 the inversion form, so one smooth function serves
// every zone; a blend of the two forms between chi = 3 and 5, as the channel's, put a bump of 2 % into the overlap's
// capacitance there. Without doping the overlap is a plain oxide capacitor. The gate voltage of both is shifted by
// ovmag·ovslp/Lgate (0.1 V at the defaults and a 1 µm gate).
// Unsure: that shift, a flat band that moves with the gate length, is our reading of ovslp and ovmag; and whether the
// published overlap keeps its closed form unrefined.
Q OverlapCharge(const M& model, const I& mos, const Q& vgx, Real lov, Real nover, const Q& beta, const Q& nin) {
  const B& p = mos.atTemperature;
  const Real cox = mos.d.cox;
  const Real area = mos.d.weffCNf * lov;
  const Real shift = mos.d.lgate > 0 ? model.ovmag * model.scaled.ovslp / mos.d.lgate : 0;
  if (nover <= 0) return cox * area * (vgx - shift);
  // Everything below depends on the controls only through v, β and nin: it is worked in duals of those three and
  // chained to the controls at the end.
  using D = Dual<3>;
  const Q vq = p.vfbover + shift - vgx;
  const D v = D::Variable(0, vq.value), b = D::Variable(1, beta.value), n = D::Variable(2, nin.value);
  const D fac1 = Sqrt(2 * kQ * kEpsSi * nover / b) / cox;
  const D majority = MajorityPotential(v, b, fac1);
  // The potential of the overlap's inversion (as for the channel, with the overlap's Debye charge).
  const D ratio = (nover / n) / fac1;
  const D inversion = Log(100 * ratio * ratio) / (b + 0.2);
  const Real delta2 = model.qovsm * model.qovsm;
  const D gap = inversion - majority;
  const D atFlatBand = (inversion - Sqrt(inversion * inversion + delta2)) / 2;
  const D psi = (inversion + majority - Sqrt(gap * gap + delta2)) / 2 - atFlatBand;
  const D q = -cox * area * (v - psi);
  Q out = q.value;
  for (int i = 0; i < kHvControlCount; ++i) {
    out.slope[i] = q.slope[0] * vq.slope[i] + q.slope[1] * beta.slope[i] + q.slope[2] * nin.slope[i];
  }
  return out;
}

Overlaps OverlapCharges(const M& model, const I& mos, const Q& vgs, const Q& vds, const Q& vbs, const Q& vdseff,
                        const Q& lch, bool reversed, const Q& beta, const Q& nin) {
  Overlaps out;
  if (model.coadov != 1) return out;
  const B& p = mos.atTemperature;
  const I::Derived& d = mos.d;
  // Each overlap keeps its own switch, length and doping whichever terminal is the higher, so that its charge is
  // the same on both sides of a change of the device's orientation.
  struct Side {
    int on;
    Real length, doping, capacitance;
  };
  const Side drain = {model.coovlp, mos.v.loverld, p.nover, p.cgdo};
  const Side source = {model.coovlps, mos.v.lovers, p.novers, p.cgso};
  // The real drain's constant overlap capacitance falls as the drain rises above the gate and depletes the drift
  // region under it: C0/(1 − cvdsover·Vgd) below Vgd = 0, whose charge is −C0·ln(1 − cvdsover·Vgd)/cvdsover; with
  // cosym the source's as well. Unsure: this form of the published drain dependence of the overlap capacitance.
  const auto constant = [&](const Side& side, const Q& v) {
    const Real c0 = side.capacitance * d.weffCNf;
    const bool drift = &side == &drain || model.cosym == 1;
    if (!drift || !(p.cvdsover > 0) || v.value >= 0) return c0 * v;
    return -c0 * Log(1 - p.cvdsover * v) / p.cvdsover;
  };
  // `v` is the gate against the terminal, `under` against the region below the overlap.
  const auto overlapOf = [&](const Side& side, const Q& v, const Q& under) {
    return side.on != 0 ? OverlapCharge(model, mos, under, side.length, side.doping, beta, nin) : constant(side, v);
  };
  const Q vgd = vgs - vds;
  // The drain's voltage beyond the channel's end falls along the drift region, and the part of the drift region
  // under the drain's overlap sees qdftvd of it (all of it at the default 1); with the drain below the source the
  // channel ends at the drain, and the overlap sees the drain, unless cosym gives the source its own drift region.
  // Unsure: the published drift-region charge takes its drain dependence through qdftvd in a form that we read as
  // this share.
  Q vgDrift = vgd;
  if ((!reversed || model.cosym == 1) && model.qdftvd != 1) {
    const Q u = vds - vdseff;
    vgDrift = vgd + (1 - model.qdftvd) * (u + Sqrt(u * u + 4e-8)) / 2;
  }
  const Q atDrain = overlapOf(reversed ? source : drain, vgd, vgDrift);
  const Q atSource = overlapOf(reversed ? drain : source, vgs, vgs);
  out.drain = atDrain + d.cFringe * vgd;
  out.source = atSource + d.cFringe * vgs;
  out.drift = reversed ? atSource : atDrain;
  out.bulk = p.cgbo * lch * (vgs - vbs);
  return out;
}

// The substrate below the drift region depletes it from beneath: the junction between them holds vbisub plus the
// drift region's potential (rdvdsub of the way to the drain) less the substrate's voltage, held above 0; its depletion
// reaches into the drift region (of the overlap's doping nover, over the substrate's nsubsub) by
// √(2εSi·V·Na/(q·Nd·(Na + Nd))), and rdvsub of that narrows the drift region's depth ddrift, whose narrowing is held
// below 0.9 of it. Unsure: the published factor is built from nsubc and nsubp in place of these densities; this is
// the textbook depletion of the drift region over its substrate.
Q SubstrateFactor(const M& model, const I& mos, const Q& vds, const Q& vsub) {
  const Real na = model.scaled.nsubsub;
  const Real nd = Max(mos.atTemperature.nover, 1e6);
  const Q v = model.vbisub + model.rdvdsub * vds - vsub;
  const Q reverse = (v + Sqrt(v * v + 4e-18)) / 2;
  const Q depth = Sqrt(2 * kEpsSi * reverse * na / (kQ * nd * (na + nd)));
  const Q narrowed = model.rdvsub * depth / model.ddrift;
  const Q gap = 0.9 - narrowed;
  const Q held = 0.9 - (gap + Sqrt(gap * gap + 4e-4)) / 2;
  return 1 / (1 - held);
}

void AddLeakageCurrents(std::array<Q, kHvNodeCount>& current, const Evaluation& e) {
  current[kHvGp] += e.igd + e.igs + e.igb;
  current[kHvDp] += e.igidl - e.igd;
  current[kHvSp] += e.igisl - e.igs;
  current[kHvBp] -= e.igb + e.igidl + e.igisl;
}

// The channel as a distributed RC line whose charge u = |Q|/Cox falls from u0 at the source to uL at the drain,
// the inversion charge being linear along the square of u (drift-diffusion of the charge sheet). A noise source
// at each point of the channel moves the profile, and so the gate charge: with c0 = (u0 + uL)/2 and d = u0 − uL,
//   S_ig = 4kT·ω²·W·Cox·L³/µ · J/c0³,  J = c0²/12 − d²/120 + d⁴/(1728·c0²),
//   c²   = d²·(c0/12 − d²/(144·c0))² / (c0·J·m),  m = c0 + d²/(12·c0),
// which at pinch-off give 16/135 of 4kT·ω²·(Cox·W·L)²/gd0 and c = √(5/32), and at no drain voltage the 1/12 of an
// RC line with c = 0. Derived here for the charge sheet; the published coefficient is written in other terms.
GateNoise InducedGateNoise(const I& mos, Real qi0, Real qil, Real muEff, Real lch, Real kelvin) {
  GateNoise out;
  const Real cox = mos.d.cox;
  const Real u0 = std::abs(qi0) / cox, ul = std::abs(qil) / cox;
  if (!(u0 >= 2.220446049250313e-15 && ul >= 2.220446049250313e-15) || muEff <= 0) return out;
  const Real c0 = (u0 + ul) / 2, d = u0 - ul;
  const Real j = c0 * c0 / 12 - d * d / 120 + d * d * d * d / (1728 * c0 * c0);
  const Real m = c0 + d * d / (12 * c0);
  const Real omega2 = 4 * M_PI * M_PI;
  out.igate = Max(4 * kK * kelvin * omega2 * mos.d.weffNf * cox * lch * lch * lch / muEff * j / (c0 * c0 * c0), 0.0);
  const Real k = c0 / 12 - d * d / (144 * c0);
  out.cross = j > 0 ? std::sqrt(d * d * k * k / (c0 * j * m)) : 0;
  return out;
}

}  // namespace orvane::ORVANE_PRECISION::hisimhv
