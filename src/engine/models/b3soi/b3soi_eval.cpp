// The equations of the silicon-on-insulator MOSFET: its body potential, threshold, channel, junction, bipolar,
// impact-ionisation and tunnelling currents, and its intrinsic charges, as dual numbers over the instance's controls.
#include "engine/models/b3soi/b3soi.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using D = SoiDual;

constexpr Real kExp100 = 2.688117142e43;
constexpr Real kExpMinus100 = 3.720075976e-44;
constexpr Real kEpsSi = kCompactSiliconPermittivity;

// The exponential of the device equations, straight above 100 and constant below −100.
D E(const D& x) {
  if (x.value > 100) return kExp100 * (1 + x - 100);
  if (x.value < -100) return D(kExpMinus100);
  return Exp(x);
}

// The smooth minimum and maximum of the published model: `limit` − ½(t + √(t² + s)) with t = limit − x.
D SmoothMin(const D& x, Real limit, Real square) {
  const D t = limit - x;
  return limit - 0.5 * (t + Sqrt(t * t + square));
}
D SmoothMax(const D& x, const D& floor, Real square) {
  const D t = x - floor;
  return floor + 0.5 * (t + Sqrt(t * t + square));
}

// The short-channel factor e^(−y/2)·(1 + 2e^(−y/2)).
D RollOff(const D& y) {
  const D x = -0.5 * y;
  if (x.value <= -100) return D(kExpMinus100);
  const D e = Exp(x);
  return e * (1 + 2 * e);
}

// The rise of the surface potential above its value at threshold as the gate's drive vg grows, the inversion
// layer screening the rest: vt·ln(1 + vg·(vg + 2·k1·root)/(moin·k1²·vt)).
D SurfacePotentialRise(const D& vtm, const D& vg, Real k1, Real root, Real moin) {
  return vtm * Log(1 + vg * (vg + 2 * k1 * root) / (moin * k1 * k1 * vtm));
}

// The temperature quantities of the load: at the circuit's temperature, or at the device's own under self-heating,
// then as functions of the temperature rise.
struct Warm {
  Real ni = 0;
  D temperature, vtm, ratioMinus1, vbi, vfbb, jbjt, ahli, jdif, jrec, jtun, u0temp, vsattemp, rds0, ua, ub, uc;
};

Warm WarmAt(const B3soiModel& model, const B3soiInstance& mos, const D& delTemp, Real circuitTemperature) {
  const B3soiSizeParams& s = *mos.size;
  const Real tnom = *model.tnom;
  Warm w;
  if (!mos.selfHeating) {
    w.temperature = circuitTemperature;
    w.vtm = model.vtm;
    w.ni = model.ni;
    w.ratioMinus1 = circuitTemperature / tnom - 1;
    w.vbi = s.vbi;
    w.vfbb = s.vfbb;
    w.jbjt = s.jbjt;
    w.ahli = s.ahliTemp;
    w.jdif = s.jdif;
    w.jrec = s.jrec;
    w.jtun = s.jtun;
    w.u0temp = s.u0temp;
    w.vsattemp = s.vsattemp;
    w.rds0 = s.rds0;
    w.ua = s.ua;
    w.ub = s.ub;
    w.uc = s.uc;
    return w;
  }
  const D t = circuitTemperature + delTemp;
  w.temperature = t;
  w.vtm = kCompactBoltzmannOverCharge * t;
  const D eg = 1.16 - 7.02e-4 * t * t / (t + 1108);
  const D ni = 1.45e10 * Pow(t, 1.5) * 1.9230584e-4 * Exp(21.5565981 - eg / (2 * w.vtm));
  w.ni = ni.value;
  w.ratioMinus1 = t / tnom - 1;
  w.vbi = w.vtm * Log(1e20 * s.nch / (ni * ni));
  w.vfbb = s.nsub > 0 ? -model.type * w.vtm * std::log(s.nch / s.nsub) : -model.type * w.vtm * Log(-s.nch * s.nsub / (ni * ni));
  const D x = 1.115 / w.vtm * w.ratioMinus1;
  const D bjt = E(s.xbjt * x / s.ndiode);
  w.jbjt = s.isbjt * bjt;
  w.ahli = s.ahli * bjt;
  w.jdif = s.isdif * E(s.xdif * x / s.ndiode);
  w.jrec = s.isrec * E(s.xrec * x / s.nrecf0);
  w.jtun = s.istun * E(s.xtun * w.ratioMinus1);
  w.u0temp = s.u0 * Pow(t / tnom, s.ute);
  w.vsattemp = s.vsat - s.at * w.ratioMinus1;
  w.rds0 = (s.rdsw + s.prt * w.ratioMinus1) / s.rdsWidthFactor;
  w.ua = s.uaNominal + s.ua1 * w.ratioMinus1;
  w.ub = s.ubNominal + s.ub1 * w.ratioMinus1;
  w.uc = s.ucNominal + s.uc1 * w.ratioMinus1;
  return w;
}

// The reverse-bias term e^(−v·v0 / ((v0 − v)·ideality)) of the recombination and tunnelling currents; within 1 mV
// of v0 it takes its value at v0 − 1 mV, with no slope.
D ReverseTerm(const D& v, Real v0, const D& ideality) {
  if (v0 - v.value < 0.001) return D(E(-1000 * v * v0 / ideality).value);
  return E(-v * v0 / ((v0 - v) * ideality));
}

// One side's body junction: diffusion, recombination, tunnelling and the bipolar part of the base current, from the
// body into the side. `width` is the side's junction width.
struct Junction {
  D total, tunnelling, diffusion;
  D injection;  // e^(v / (ndiode·vtm)), which the bipolar transistor's transport current shares.
};

Junction JunctionCurrent(const B3soiModel& model, const B3soiSizeParams& s, const Warm& w, Real width, const D& v) {
  const Real area = width * model.p().tsi;
  const D nvt = s.ndiode * w.vtm;
  Junction j;
  j.injection = E(v / nvt);
  // Diffusion, with the published length factor of the diffusion current. A term of no saturation current is
  // left out, which saves its exponentials.
  if (s.isdif != 0) j.diffusion = area * w.jdif * s.diffusionLengthRatio * (j.injection - 1);
  // The base current that the parasitic bipolar transistor draws through this side.
  const D bipolar = area * w.jbjt * s.bjtLengthRatio * (1 - s.bjtTransportFactor) * (j.injection - 1);
  j.total = j.diffusion + bipolar;
  // Recombination, with a forward and a reverse ideality; near vrec0 the reverse term stays finite.
  if (s.isrec != 0) {
    const D forwardIdeality = s.nrecf0 * (1 + s.ntrecf * w.ratioMinus1) * 0.026;
    const D reverseIdeality = s.nrecr0 * (1 + s.ntrecr * w.ratioMinus1) * 0.026;
    j.total += area * w.jrec * (E(v / forwardIdeality) - ReverseTerm(v, s.vrec0, reverseIdeality));
  }
  // Tunnelling in reverse bias: the form of the recombination's reverse term, with the tunnelling ideality over the
  // thermal voltage at the device's temperature.
  if (s.istun != 0) {
    j.tunnelling = -area * w.jtun * (ReverseTerm(v, s.vtun0, s.ntun * w.vtm) - 1);
    j.total += j.tunnelling;
  }
  return j;
}

// The bulk-charge factors Abulk0 and Abulk at the body bias `body`.
struct BulkFactors {
  D abulk0 = 1, abulk = 1;
};

BulkFactors BulkChargeFactors(const B3soiSizeParams& s, Real phi, const D& body, const D& xdep, const D& vgsteff) {
  BulkFactors f;
  if (s.a0 == 0) return f;
  // The bulk-charge factor sees the surface potential raised by ketas.
  const Real phiK = phi + s.ketas;
  const D t = body / phiK;
  // In forward bias the published 1/√(1 − t) grows without bound as the body nears the surface potential, and the
  // keta factor 1/(1 + keta·v), fitted in reverse bias, grows with it for a negative keta (the default): together
  // they raised Abulk faster than the threshold fell, and the drain current fell as the body went forward, where
  // a MOSFET's current only rises. Past zero bias the root goes on along its tangent 1 + t/2, as the bulk MOSFET's
  // factor does, and keta acts in reverse bias only.
  const D root = t.value > 0 ? 1 + 0.5 * t : 1 / Sqrt(1 - t);
  const D t1 = 0.5 * s.k1eff / std::sqrt(phiK) * root;
  const D t9 = Sqrt(s.xj * xdep);
  const D t5 = s.leff / (s.leff + 2 * t9);
  const D t2 = s.a0 * t5;
  const D width = s.b0 / (s.weff + s.b1);
  f.abulk0 = 1 + t1 * (t2 + width);
  f.abulk = 1 + t1 * (t2 * (1 - s.ags * vgsteff * t5 * t5) + width);
  const D kx = body.value > 0 ? D(0) : s.keta * body;
  const D keta = kx.value >= -0.9 ? 1 / (1 + kx) : (17 + 20 * kx) / (0.8 + kx);
  f.abulk0 *= keta;
  f.abulk *= keta;
  if (f.abulk0.value < 0.01) f.abulk0 = (0.02 - f.abulk0) / (3 - 200 * f.abulk0);
  if (f.abulk.value < 0.01) f.abulk = (0.02 - f.abulk) / (3 - 200 * f.abulk);
  return f;
}

}  // namespace

B3soiCurrents EvaluateB3soi(const B3soiModel& model, const B3soiInstance& mos, const B3soiBias& bias) {
  const B3soiSizeParams& s = *mos.size;
  const B3soiPlain& p = model.p();
  const int type = model.type;
  B3soiCurrents c;
  const Warm w = WarmAt(model, mos, bias.delTemp, bias.circuitTemperature);
  c.temperature = w.temperature;
  c.vtm = w.vtm;
  c.ni = w.ni;
  const D& vtm = w.vtm;
  const D& Vgs = bias.vgs;
  const D& Vds = bias.vds;
  const D& Vbs = bias.vbs;
  const D& Ves = bias.ves;
  const D Vesfb = Ves - w.vfbb;
  const Real leff = s.leff;
  const Real weff = s.weff;
  const Real cox = model.cox;
  const Real phi = mos.phi;
  const Real sqrtPhi = std::sqrt(phi);
  const Real xdep0 = mos.selfHeating ? std::sqrt(2.07188e-10 / (kCompactCharge * s.nch * 1e6)) * sqrtPhi : s.xdep0;
  const Real vfb = s.vfb;

  // Gate depletion.
  D vgsEff = Vgs;
  if (s.ngate > 1e18 && s.ngate < 1e25 && Vgs.value > vfb + phi) {
    const Real t1 = 1.6597727086e-23 * s.ngate / (cox * cox);
    const D t4 = Sqrt(1 + 2 * (Vgs - vfb - phi) / t1);
    const D t2 = t1 * (t4 - 1);
    const D t3 = 1.07 - 0.5 * t2 * t2 / t1;
    const D t7 = Sqrt(t3 * t3 + 0.224);
    vgsEff = Vgs - (1.12 - 0.5 * (t7 + t3));
  }
  c.vgsEff = vgsEff;

  // The body bias of the channel, by the body model.
  D vbsmos = Vbs;
  if (mos.soiMod != 0) {
    // The fully depleted body potential, that of the film's back surface. The front surface sits at the film
    // potential at threshold and rises with the gate's drive as the charges' surface potential does, with the fully
    // depleted body's own smoothing (nofffd, vofffd) and coefficient (moinfd). Across the depleted film (charge qsi,
    // capacitance csi) and the box (cbox) in series to the substrate, the back surface then takes
    // csi/(csi + cbox)·(front − qsi/(2·csi)) + cbox/(csi + cbox)·(the substrate's drive).
    // Unsure: the substrate's drive k1b·Vesfb − k2b·smooth(Vesfb − dk2b), that is the roles of k2b and dk2b, and the
    // threshold of the front gate's drive (vth0, without body effect) are this system's reading.
    const Real x = p.dvbd1 * leff / s.litl;
    const Real theta = std::exp(-0.5 * x) + 2 * std::exp(-x);
    const Real film = 0.8 + p.vbsa + p.dvbd0 * theta;
    const D nfd = p.nofffd * vtm;
    const D drive = nfd * Log(1 + E((vgsEff - type * s.vth0 - p.vofffd) / nfd));
    const D front = film + SurfacePotentialRise(vtm, drive, Max(s.k1eff, Real(1e-3)), sqrtPhi, p.moinfd);
    const Real coupling = model.cbox / (model.cbox + model.csi);
    const D over = Vesfb - p.dk2b;
    const D substrate = p.k1b * Vesfb - p.k2b * 0.5 * (over + Sqrt(over * over + 1e-4));
    D vbs0 = (1 - coupling) * (front - 0.5 * s.qsi / model.csi) + coupling * substrate;
    vbs0 = SmoothMin(vbs0, film - 0.005, 2.5e-5);
    vbs0 = SmoothMin(vbs0, phi - 0.02, 0.02);
    const D body = mos.soiMod == 1 ? SmoothMax(Vbs - 0.03, vbs0, 1e-4) + 0.02 : vbs0 + 0.02;
    vbsmos = SmoothMin(body, film - 0.005, 2.5e-5);
  }

  // The clamps of the body bias.
  const D lower = 0.5 * ((vbsmos + 4.999) + Sqrt(Square(vbsmos + 4.999) + 0.02)) - 5;
  const D t2h = 1.498 - lower;
  const D vbsh = 1.5 - 0.5 * (t2h + Sqrt(t2h * t2h + 0.012));
  const D t3b = 0.95 * phi - 0.002 - vbsh;
  D vbseff = 0.95 * phi - 0.5 * (t3b + Sqrt(t3b * t3b + 0.008 * 0.95 * phi));
  for (Real& slope : vbseff.slope) {
    if (std::abs(slope) < 1e-20 && slope != 0) slope = slope < 0 ? -1e-20 : 1e-20;
  }
  c.vbseff = vbseff;

  // Threshold.
  const D sqrtPhis = Sqrt(phi - vbseff);
  const D xdep = xdep0 * sqrtPhis / sqrtPhi;
  const D sqrtXdep = Sqrt(xdep);
  const auto widen = [](const D& t) { return t.value >= -0.5 ? 1 + t : (1 + 3 * t) / (3 + 8 * t); };
  const D lt1 = model.factor1 * sqrtXdep * widen(s.dvt2 * vbseff);
  const D ltw = model.factor1 * sqrtXdep * widen(s.dvt2w * vbseff);
  const D theta0 = RollOff(s.dvt1 * leff / lt1);
  const D thetaVth = s.dvt0 * theta0;
  const D deltVth = thetaVth * (w.vbi - phi);
  const D deltVthw = s.dvt0w * RollOff(s.dvt1w * weff * leff / ltw) * (w.vbi - phi);
  D etaD = s.eta0 + s.etab * vbseff;
  if (etaD.value < 1e-4) etaD = (2e-4 - etaD) / (3 - 2e4 * etaD);
  const D dibl = s.thetaVb0 * etaD * Vds;
  const Real tox = p.tox;
  // kb1 weighs the back-gate (body-bias) terms of the threshold, the body effect of k1 and k2; 1 leaves them as
  // published. Unsure: the published model as we know it has kb1 with dlbg in the body's charge over the box, not in
  // the threshold; here it is a threshold coefficient, and which terms it weighs (k1's and k2's, not k3b's, the
  // roll-off's or the DIBL's) is this system's reading.
  const D bodyEffect = s.k1eff * (sqrtPhis - 2.2361 * (vbsh - vbseff) / sqrtPhi);
  const D vth = type * s.vth0 + s.kb1 * (bodyEffect - s.k1eff * sqrtPhi - s.k2 * vbseff) + s.k1eff * (std::sqrt(1 + s.nlx / leff) - 1) * sqrtPhi +
                (s.k3 + s.k3b * vbseff) * tox * phi / (weff + s.w0) - deltVthw - deltVth - dibl +
                (s.kt1 + s.kt1l / leff + s.kt2 * vbseff) * w.ratioMinus1 + s.delvt;
  c.vth = vth;
  c.bodyEffect = s.kb1 * bodyEffect;

  // Slope factor.
  const D tmp2 = s.nfactor * kEpsSi / xdep;
  const D tmp3 = s.cdsc + s.cdscb * vbseff + s.cdscd * Vds;
  const D tmp4 = (tmp2 + tmp3 * theta0 + s.cit) / cox;
  const D n = tmp4.value >= -0.5 ? 1 + tmp4 : (1 + 3 * tmp4) / (3 + 8 * tmp4);
  c.n = n;
  c.nstar = (kEpsSi / xdep + cox + s.cit) * vtm * 6.241457005723417e+18;

  // Effective gate drive.
  const D vgst = vgsEff - vth;
  const D nvt2 = 2 * n * vtm;
  D vgsteff;
  if ((vgst / nvt2).value > 100) {
    vgsteff = vgst;
  } else if (((2 * s.voff - vgst) / nvt2).value > 100) {
    vgsteff = vtm * s.cdep0 / cox * Exp((vgst - s.voff) / (n * vtm));
  } else {
    const D numerator = nvt2 * Log(1 + Exp(vgst / nvt2));
    const D denominator = 1 + 2 * n * cox / s.cdep0 * Exp((2 * s.voff - vgst) / nvt2);
    vgsteff = numerator / denominator;
  }
  c.vgsteff = vgsteff;

  // Effective width.
  const D dwidth = (2 - mos.nbc) * (s.dwg * vgsteff + s.dwb * (sqrtPhis - sqrtPhi));
  D weffV = weff - dwidth;
  if (weffV.value < 2e-8) weffV = 2e-8 * (4e-8 - weffV) / (6e-8 - 2 * weffV);
  c.weffV = weffV;

  // Series resistance.
  const D tr = s.prwg * vgsteff + s.prwb * (sqrtPhis - sqrtPhi);
  const D rds = tr.value >= -0.9 ? w.rds0 * (1 + tr) : w.rds0 * (0.8 + tr) / (17 + 20 * tr);
  c.rds = rds;

  // Bulk charge factor: the current's at the clamped bias Vbsh; the charges' at Vbseff, the body bias of their
  // depletion charge. Past the clamp the current's factor keeps rising, and in the charges that made the inversion's
  // body charge fall faster than the depletion charge rose: a body of negative self-capacitance.
  c.abulk = BulkChargeFactors(s, phi, vbsh, xdep, vgsteff).abulk;
  c.abulk0 = BulkChargeFactors(s, phi, vbseff, xdep, vgsteff).abulk0;
  const D& abulk = c.abulk;

  // Mobility.
  D degradation;
  if (model.mobmod == 1) {
    const D t = (vgsteff + 2 * vth) / tox;
    degradation = (w.ua + w.uc * vbseff + w.ub * t) * t;
  } else if (model.mobmod == 2) {
    degradation = (w.ua + w.uc * vbseff + w.ub * vgsteff / tox) * vgsteff / tox;
  } else {
    const D t = (vgsteff + 2 * vth) / tox;
    degradation = (w.ua + w.ub * t) * t * (1 + w.uc * vbseff);
  }
  const D denominator = degradation.value >= -0.8 ? 1 + degradation : (0.6 + degradation) / (7 + 10 * degradation);
  const D ueff = w.u0temp / denominator;
  c.ueff = ueff;

  // Saturation voltage.
  const D esat = 2 * w.vsattemp / ueff;
  const D esatL = esat * leff;
  D lambda = s.a2;
  if (s.a1 < 0) {
    const D t = s.a2 + s.a1 * vgsteff - 1e-4;
    lambda = 0.5 * (t + Sqrt(t * t + 4e-4 * s.a2));
  } else if (s.a1 > 0) {
    const D t = 1 - s.a2 - s.a1 * vgsteff - 1e-4;
    lambda = 1 - 0.5 * (t + Sqrt(t * t + 4e-4 * (1 - s.a2)));
  }
  const D vgst2Vtm = vgsteff + 2 * vtm;
  const D wvCox = weffV * w.vsattemp * cox;
  const D wvCoxRds = wvCox * rds;
  D vdsat;
  if (rds.value == 0 && lambda.value == 1) {
    vdsat = esatL * vgst2Vtm / (abulk * esatL + vgst2Vtm);
  } else {
    const D t9 = abulk * wvCoxRds;
    const D t7 = vgst2Vtm * t9;
    const D t6 = vgst2Vtm * wvCoxRds;
    const D t0 = 2 * abulk * (t9 - 1 + 1 / lambda);
    const D t1 = vgst2Vtm * (2 / lambda - 1) + abulk * esatL + 3 * t7;
    const D t2 = vgst2Vtm * (esatL + 2 * t6);
    const D t3 = Sqrt(Max(t1 * t1 - 2 * t0 * t2, D(0)));
    vdsat = (t1 - t3) / t0;
  }
  c.vdsat = vdsat;

  // Effective drain voltage.
  const D t1d = vdsat - Vds - s.delta;
  D vdseff = vdsat - 0.5 * (t1d + Sqrt(t1d * t1d + 4 * s.delta * vdsat));
  if (vdseff.value > Vds.value) vdseff = Vds;
  c.vdseff = vdseff;

  // Output conductance.
  const D diff = Vds - vdseff;
  D vaclm = kExp100;
  if (s.pclm > 0 && diff.value > 1e-10) {
    vaclm = (abulk * esatL + vgst2Vtm) * diff / (s.pclm * abulk * esat * s.litl);
  }
  D vadibl = kExp100;
  if (s.thetaRout > 0) {
    const D abulkVdsat = abulk * vdsat;
    vadibl = (vgst2Vtm - vgst2Vtm * abulkVdsat / (abulkVdsat + vgst2Vtm)) / s.thetaRout;
    const D x = s.pdiblcb * vbseff;
    vadibl *= x.value >= -0.9 ? 1 / (1 + x) : (17 + 20 * x) / (0.8 + x);
  }
  const D tmp4s = 1 - 0.5 * abulk * vdsat / vgst2Vtm;
  const D vasat = (esatL + vdsat + 2 * wvCoxRds * vgsteff * tmp4s) / (2 / lambda - 1 + wvCoxRds * abulk);
  const D xv = s.pvag * vgsteff / esatL;
  const D pvag = xv.value > -0.9 ? 1 + xv : (0.8 + xv) / (17 + 20 * xv);
  const D va = vasat + pvag * vaclm * vadibl / (vaclm + vadibl);

  // Channel current.
  const D beta = ueff * cox * weffV / leff;
  const D fgche1 = vgsteff * (1 - 0.5 * abulk * vdseff / vgst2Vtm);
  const D fgche2 = 1 + vdseff / esatL;
  const D gche = beta * fgche1 / fgche2;
  const D idl = gche * vdseff / (1 + gche * rds);
  c.ids = idl * (1 + diff / va) / mos.nseg;
  c.qinv = -cox * weff * leff * vgsteff * (1 - abulk * vdseff / (2 * vgst2Vtm));

  // Currents of the body.
  const bool hasBody = mos.soiMod != 2;
  const Real wdiod = bias.reversed ? s.wdios : s.wdiod;
  const Real wdios = bias.reversed ? s.wdiod : s.wdios;
  const D vbd = Vbs - Vds;
  c.icBjt = 0;
  c.iii = 0;
  c.igidl = 0;
  c.igisl = 0;
  c.ibd = 0;
  c.ibs = 0;
  c.ig = 0;
  c.ibp = 0;
  if (hasBody) {
    // Gate-induced drain (and source) leakage.
    if (s.agidl > 0 && s.bgidl > 0) {
      const D td = (Vds - s.ngidl - vgsEff) / (3 * tox);
      if (td.value > 0) {
        c.igidl = s.bgidl / td.value >= 100 ? D(0) * td + s.agidl * wdiod * td * kExpMinus100
                                            : s.agidl * wdiod * td * Exp(-s.bgidl / td);
      }
      const D ts = -(vgsEff + s.ngidl) / (3 * tox);
      if (ts.value > 0) {
        c.igisl = s.bgidl / ts.value >= 100 ? s.agidl * wdios * ts * kExpMinus100
                                            : s.agidl * wdios * ts * Exp(-s.bgidl / ts);
      }
    }
    const Junction source = JunctionCurrent(model, s, w, wdios, Vbs);
    const Junction drain = JunctionCurrent(model, s, w, wdiod, vbd);
    c.ibs = source.total;
    c.ibd = drain.total;
    c.itun = -(source.tunnelling.value + drain.tunnelling.value);

    // The parasitic bipolar transistor, source as emitter and drain as collector, with a base-charge factor of the
    // Gummel-Poon kind: the reverse-biased collector (Early) lowers it, high injection from the emitter raises it.
    // ahli warms as the saturation current does, so it is the ratio of that current to a knee current, and
    // ahli·(e − 1) is the knee term q2 under the factor's root as it stands.
    if (mos.bjtoff != 1 && Vds.value != 0) {
      const D& es = source.injection;
      const D& ed = drain.injection;
      const Real area = wdios * p.tsi;
      const D saturation = area * w.jbjt * s.bjtLengthRatio * s.bjtTransportFactor;
      const D early = 1 - vbd / s.vearly;
      D q2 = 0;
      const D injection = w.ahli * (es - 1);
      if (injection.value >= 1e-5) q2 = injection;
      // The reciprocal of the factor ½·(1 + √(1 + 4·q2)) / early, held at 10 where the factor falls below 0.1, and
      // at 0 once the collector is forward-biased past the Early voltage.
      D reciprocal = early.value > 0 ? 2 * early / (1 + Sqrt(1 + 4 * q2)) : D(0);
      if (reciprocal.value > 10) reciprocal = D(10);
      c.icBjt = saturation * (es - ed) * reciprocal;
    }

    // Impact ionisation.
    if (s.alpha0 > 0) {
      // The ionisation's saturation voltage: its zero-drive value with the temperature (tii) and length (lii) terms
      // as published, raised by the gate's drive through a velocity-saturation form in esatii·Leff (sii0), lowered
      // by the drive (sii1, sii2) and by the drain (siid). Unsure: how sii0 and esatii enter, additively as here or
      // as a factor on the zero-drive value, and whether the drive is Vgsteff or Vgs − Vth, are this system's reading;
      // the published manual is not recalled that closely.
      const D vdsatii0 = s.vdsatii0 * (1 + p.tii * w.ratioMinus1) - s.lii / leff;
      const D byField = s.sii0 * vgsteff * s.esatii * leff / (s.esatii * leff + vgsteff);
      const D vdsatii = (vdsatii0 + byField) * (1 / (1 + s.sii1 * vgsteff) + s.sii2) / (1 + s.siid * Vds);
      const D x = Vds - vdsatii;
      D ratio = s.beta0 * x * x + s.beta1 * x + s.beta2;
      if (ratio.value < 1e-5) ratio = D(1e-5);
      D growth;
      if (ratio.value < 0.01 * x.value && x.value > 0) {
        growth = D(kExp100);
      } else if (ratio.value < -0.01 * x.value && x.value < 0) {
        growth = D(kExpMinus100);
      } else {
        growth = E(x / ratio);
      }
      D factor = s.alpha0 * growth;
      if (factor.value > 10) factor = D(10);
      c.iii = factor * (c.ids + s.fbjtii * c.icBjt);
    }

    // Gate-to-body tunnelling, through the oxide voltage bounded by voxh: from the valence band once it passes the
    // band gap, from the conduction band at once, each with its log-sum supply of carriers. The barrier term
    // (alphagb − betagb·Vox) falls with the oxide voltage and the factor 1 + Vox/vgb widens it again, both in the
    // exponent, as in the gate currents of the later compact models.
    if (model.igmod != 0) {
      const D vgb = vgsEff - Vbs;
      const D vox = vgb - vfb;
      const D t = p.voxh - vox - p.deltavox;
      const D voxeff = p.voxh - 0.5 * (t + Sqrt(t * t + 4 * p.deltavox * p.voxh));
      const D area = weffV * leff * s.oxideRatio / mos.nseg;
      const auto component = [&](Real a, Real b, Real alpha, Real betaG, const D& supply, Real knee) {
        D factor = 1 + voxeff / knee;
        if (factor.value < 0.01) factor = D(0.01);
        return a * area * vgb * supply * E(b * p.toxqm * (alpha - betaG * voxeff) * factor);
      };
      const D valence = p.vevb * Log(1 + E((voxeff - p.ebg) / p.vevb));
      const D conduction = p.vecb * Log(1 + E(voxeff / p.vecb));
      c.ig = component(3.7622e-7, -3.1051e10, s.alphagb1, s.betagb1, valence, p.vgb1) +
             component(4.9758e-7, -2.357e10, s.alphagb2, s.betagb2, conduction, p.vgb2);
    }

    // The body contact.
    if (mos.bodyMod == 1) {
      const Real gbp = s.rbody >= 0.001 ? 1 / (s.rbody + mos.rbodyExt) : mos.rbodyExt > 0.001 ? 1 / mos.rbodyExt : 1000;
      c.ibp = gbp * (Vbs - bias.vps);
    }
  }

  // Gate-to-channel and overlap tunnelling.
  c.igcs = 0;
  c.igcd = 0;
  c.igs = 0;
  c.igd = 0;
  if (model.igcmod != 0) {
    const D nvt = s.nigc * vtm;
    const D vaux = nvt * Log(1 + E((vgsEff - type * s.vth0) / nvt));
    const D vox = vgsEff - s.vfbzb;
    const D igc = s.gateTunnelA * vgsEff * vaux * E(s.gateTunnelB * (s.aigc - s.bigc * vox) * (1 + s.cigc * vox));
    const D x = s.pigcd * vdseff;
    const D e = E(-x);
    const D denominator = x * x + 2e-4;
    c.igcs = igc * (x + e - 0.9999) / denominator;
    c.igcd = igc * -((x + 1) * e - 1.0001) / denominator;
    const auto edge = [&](const D& v) {
      const D veff = Sqrt(Square(v - s.vfbsd) + 1e-4);
      return s.gateTunnelEdgeA * v * veff * E(s.gateTunnelEdgeB * (s.aigsd - s.bigsd * veff) * (1 + s.cigsd * veff));
    };
    c.igs = edge(Vgs);
    c.igd = edge(Vgs - Vds);
  }

  // The response of the gate's charge, for the distributed gate resistance.
  c.gcrg = 0;
  if (mos.rgateMod == 2 || mos.rgateMod == 3) {
    const D betaG = ueff * cox * weffV / leff;
    D gcrg = s.xrcrg1 * (s.xrcrg2 * model.vtm * betaG + c.ids);
    if (mos.rgateMod == 2) gcrg = mos.grgeltd * gcrg / (gcrg + mos.grgeltd);
    c.gcrg = gcrg;
  }

  c.power = c.ids * Vds;
  return c;
}

B3soiCharges B3soiIntrinsicCharges(const B3soiModel& model, const B3soiInstance& mos, const B3soiBias& bias,
                                   const B3soiCurrents& dc) {
  const B3soiSizeParams& s = *mos.size;
  const B3soiPlain& p = model.p();
  B3soiCharges q;
  q.qg = q.qb = q.qd = q.qs = 0;
  q.qinv = dc.qinv;
  if (p.xpart < 0) return q;
  const Real phi = mos.phi;
  const D& vgsEff = dc.vgsEff;
  const D& vbseff = dc.vbseff;
  const D& vgsteff0 = dc.vgsteff;
  const Real cox = model.cox;
  // The body's own charges over the body's length; fbody scales them, on the gate and the body alike. The
  // inversion's share of the body charge is not scaled: it is tied to the channel's charge through the bulk-charge
  // factor, and scaling it alone would no longer conserve the charge.
  const Real coxWL = cox * s.weffCV / mos.nseg * s.leffCVb * p.fbody;
  const bool chargeThickness = model.capmod == 3;

  // Accumulation and depletion.
  // The flat band is the threshold less its body effect, the straight continuation beyond the body-bias clamp
  // included: it stays put as the body goes forward, and so the body's charge rises with the body's bias.
  const D vfbCv = chargeThickness ? D(s.vfbzb) : dc.vth - phi - dc.bodyEffect;
  const D v3 = vfbCv - vgsEff + vbseff - 0.02;
  const D vfbeff = vfbCv - 0.5 * (v3 + Sqrt(v3 * v3 + 0.08 * Abs(vfbCv)));
  const D qac0 = coxWL * (vfbeff - vfbCv);
  const Real k1 = s.k1eff;
  D qsub0 = 0;
  const D t3 = vgsEff - vfbeff - vbseff - vgsteff0;
  if (k1 != 0) {
    // Below the flat band the depletion charge goes on straight with its slope there.
    const Real t0 = 0.5 * k1;
    qsub0 = coxWL * k1 * (t3.value < 0 ? t3 / k1 : Sqrt(t0 * t0 + t3) - t0);
  } else {
    qsub0 = coxWL * Max(t3, D(0));
  }

  // Inversion. With the charge-thickness model the inversion layer sits off the interface, which lowers the oxide
  // capacitance and shifts the surface potential.
  D coxEff = cox;
  D vgsteff = vgsteff0;
  if (chargeThickness) {
    // The drive of the charges with its own subthreshold slope, noff times that of the current; the card has no
    // offset of the charges' threshold, so none is applied.
    const D nvt = s.noff * dc.n * dc.vtm;
    const D x = (dc.vgsEff - dc.vth) / nvt;
    vgsteff = x.value > 100 ? dc.vgsEff - dc.vth : nvt * Log(1 + Exp(x));
  }
  const D vgsteffCv = vgsteff;
  if (chargeThickness) {
    const Real toxp = p.tox - p.dtoxcv;
    const D arg = Max((vgsteffCv + 4 * (dc.vth - s.vfbzb - phi)) / (1e8 * toxp), D(1e-10));
    const D xdc = 1.9e-9 / (1 + Pow(arg, 0.7));
    const D ccen = kCompactSiliconPermittivity / xdc;
    coxEff = cox * ccen / (cox + ccen);
    const Real k1ox = Max(k1, 1e-3);
    // The rise is over the surface potential at threshold, phi (twice the Fermi potential), as the bulk MOSFET's.
    const D deltaPhi = SurfacePotentialRise(dc.vtm, vgsteffCv, k1ox, std::sqrt(phi), s.moin);
    vgsteff = Max(vgsteffCv - deltaPhi, D(0) * vgsteffCv);
  }
  const D coxWLinv = coxEff * s.weffCV / mos.nseg * s.leffCV;
  const D abulkCV = dc.abulk0 * s.abulkCVfactor;
  const D vdsatCV = vgsteff / abulkCV;
  const D v4 = vdsatCV - bias.vds - 0.02;
  const D vdseffCV = vdsatCV - 0.5 * (v4 + Sqrt(v4 * v4 + 0.08 * vdsatCV));
  const D a = abulkCV * vdseffCV;
  const D t1 = 12 * (vgsteff - 0.5 * a + 1e-20);
  const D t2 = vdseffCV / t1;
  const D tq = a * t2;
  const D qgInv = coxWLinv * (vgsteff - 0.5 * vdseffCV + tq);
  const D qbInv = coxWLinv * (1 - abulkCV) * (0.5 * vdseffCV - tq);
  const D qinv = -(qgInv + qbInv);
  D qs;
  if (p.xpart > 0.5) {
    qs = -coxWLinv * (0.5 * vgsteff + 0.25 * a - a * a / t1);
  } else if (p.xpart < 0.5) {
    const D g = t1 / 12;
    const D t3s = vgsteff * (2 * a * a / 3 + vgsteff * (vgsteff - 4 * a / 3)) - 2 * a * a * a / 15;
    qs = -0.5 * coxWLinv / (g * g) * t3s;
  } else {
    qs = 0.5 * qinv;
  }
  q.qg = qgInv + qac0 + qsub0;
  q.qb = qbInv - qac0 - qsub0;
  q.qs = qs;
  q.qd = qinv - qs;
  // The inversion charge of the noise is the channel's, in either charge model.
  q.qinv = qinv;
  return q;
}

}  // namespace orvane::ORVANE_PRECISION
