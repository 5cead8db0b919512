// The values of one size of a BSIM4 model at the circuit's temperature: the effective length and width, the binned
// parameters, their temperature dependence, the threshold's shape and the layout stress of the geometry.
#include <numbers>

#include "engine/models/bsim4/bsim4_parts.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using namespace bsim4;
using B = Bsim4Binned;

// Derives what depends on a device's geometry but not on its bias, so that it is worked out once
// and not at each evaluation. EffectiveSize comes first, because the card's binned parameters are
// interpolated at the effective length and width. Bsim4BuildSizeSet then adjusts those parameters
// in place, which makes the order of its steps matter: doping before the surface potential, that
// before the body effect, and both before the flat band and the threshold. It reads the model's
// temperature values, so these must be ready before it is called.
constexpr Real kQ = 1.60219e-19;
// Keeps the stress factors below away from zero.
constexpr Real kStressDelta = 1e-9;

// exp(x) / (exp(x) - 1)², the short-channel shape, held finite for long channels.
Real ShortChannelShape(Real x) {
  // e / (e - 1)² equals 1 / (e - 2 + 1/e), so for a large argument this constant, about 1.7e-15,
  // continues the curve without a visible step and without overflow in exp.
  if (x >= kExpThreshold) return 1 / (kMaxExp - 2);
  const Real e = std::exp(x), e1 = e - 1;
  // The added term keeps the denominator above zero when x is 0: the result is then about 2.9e14
  // and not a division by zero.
  return e / (e1 * e1 + 2 * e * kMinExp);
}

// Subtracts an offset at each end, once for I-V, once for C-V and once for the junctions. With l =
// 1e-7, lint = 5e-9 and the other terms 0, dl is 5e-9 and leff 9e-8.
void EffectiveSize(const Bsim4Model& m, const Bsim4Instance& b4, Bsim4SizeParamSet& s) {
  // The width is that of one finger: w = 1e-6 with four fingers gives 2.5e-7.
  const Real ldrn = *b4.l, wdrn = *b4.w / b4.Nf();
  const Real lnew = ldrn + m.xl, wnew = wdrn + m.xw;
  // The powers take the drawn sizes without xl and xw, which enter only through lnew and wnew.
  Real t0 = std::pow(ldrn, m.lln), t1 = std::pow(wdrn, m.lwn);
  s.dl = m.lint + m.ll / t0 + m.lw / t1 + m.lwl / (t0 * t1);
  s.dlc = m.dlc + m.llc / t0 + m.lwc / t1 + m.lwlc / (t0 * t1);
  const Real t2 = std::pow(ldrn, m.wln), t3 = std::pow(wdrn, m.wwn);
  s.dw = m.wint + m.wl / t2 + m.ww / t3 + m.wwl / (t2 * t3);
  // Shared by the C-V and junction widths, which differ only in their constant offsets dwc and
  // dwj.
  const Real cvWidth = m.wlc / t2 + m.wwc / t3 + m.wwlc / (t2 * t3);
  s.dwc = m.dwc + cvWidth;
  s.dwj = m.dwj + cvWidth;
  s.leff = lnew - 2 * s.dl;
  s.weff = wnew - 2 * s.dw;
  s.leffCV = lnew - 2 * s.dlc;
  s.weffCV = wnew - 2 * s.dwc;
  s.weffCJ = wnew - 2 * s.dwj;
  const std::pair<Real, const char*> checks[] = {
      {s.leff, "BSIM4: mosfet %s, model %s: Effective channel length <= 0"},
      {s.weff, "BSIM4: mosfet %s, model %s: Effective channel width <= 0"},
      {s.leffCV, "BSIM4: mosfet %s, model %s: Effective channel length for C-V <= 0"},
      {s.weffCV, "BSIM4: mosfet %s, model %s: Effective channel width for C-V <= 0"},
      {s.weffCJ, "BSIM4: mosfet %s, model %s: Effective channel width for S/D junctions <= 0"}};
  for (const auto& [value, message] : checks) {
    // The negated comparison also stops on NaN. The steps that follow divide by these sizes.
    if (!(value > 0)) FatalError(message, b4.DisplayName(), m.name);
  }
}

}  // namespace

void Bsim4BuildSizeSet(Bsim4Model& m, const Bsim4Instance& b4, Bsim4SizeParamSet& s, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  const Real temp = circuit.temperature, tnom = m.tnom, tRatio = temp / tnom, delTemp = temp - tnom;
  const Real nf = b4.Nf();
  EffectiveSize(m, b4, s);
  // Assigns only the base part, so the sizes just computed stay in the set. From here on the
  // parameters are the set's own copy, and changing them leaves the card as it was.
  static_cast<Bsim4Binned&>(s) = m.card.AtSize(s.leff, s.weff, m.binunit);
  const Real toxe = m.toxeUsed;

  s.abulkCVfactor = 1 + std::pow(s.clc / s.leffCV, s.cle);
  const Real t0 = tRatio - 1;
  // The width is taken in micrometres and the finger count is included. With weffCJ = 2e-6, wr = 1
  // and four fingers it is 8: an rdsw of 200 gives rds0 = 200 * 4 / 8 = 100, since the fingers
  // cancel, while an rdw of 200 gives rd0 = 25.
  const Real powWeffWr = std::pow(s.weffCJ * 1e6, s.wr) * nf;
  Real rdw = 0, rdwmin = 0, rsw = 0, rswmin = 0;
  // Mode 0 adds each coefficient times T/Tnom - 1; the other modes scale by one plus the
  // coefficient times the difference in degrees. From 300 K to 330 K the multiplier is 0.1 in the
  // first case and 30 in the second, so coefficients cannot be carried from one mode to the other.
  if (m.tempmod == 0) {
    s.ua += s.ua1 * t0;
    s.ub += s.ub1 * t0;
    s.uc += s.uc1 * t0;
    s.ud += s.ud1 * t0;
    s.vsattemp = s.vsat - s.at * t0;
    const Real t10 = s.prt * t0;
    if (m.rdsmod != 0) {
      rdw = s.rdw + t10;
      rdwmin = m.rdwmin + t10;
      rsw = s.rsw + t10;
      rswmin = m.rswmin + t10;
    }
    s.rds0 = (s.rdsw + t10) * nf / powWeffWr;
    s.rdswmin = (m.rdswmin + t10) * nf / powWeffWr;
  } else {
    s.ua *= 1 + s.ua1 * delTemp;
    s.ub *= 1 + s.ub1 * delTemp;
    s.uc *= 1 + s.uc1 * delTemp;
    s.ud *= 1 + s.ud1 * delTemp;
    s.vsattemp = s.vsat * (1 - s.at * delTemp);
    const Real t10 = 1 + s.prt * delTemp;
    if (m.rdsmod != 0) {
      rdw = s.rdw * t10;
      rdwmin = m.rdwmin * t10;
      rsw = s.rsw * t10;
      rswmin = m.rswmin * t10;
    }
    s.rds0 = s.rdsw * t10 * nf / powWeffWr;
    s.rdswmin = m.rdswmin * t10 * nf / powWeffWr;
  }
  for (const auto& [value, message] :
       {std::pair{&rdw, "Warning: Rdw at current temperature was negative.  Setting to 0.\n"},
        std::pair{&rdwmin, "Warning: Rdwmin at current temperature was negative.  Setting to 0.\n"},
        std::pair{&rsw, "Warning: Rsw at current temperature was negative.  Setting to 0.\n"},
        std::pair{&rswmin, "Warning: Rswmin at current temperature was negative.  Setting to 0.\n"}}) {
    // With rdsmod at 0 all four are still 0 and pass without a message.
    if (*value < 0) {
      *value = 0;
      log.Printf("%s", message);
    }
  }
  s.rd0 = rdw / powWeffWr;
  s.rdwmin = rdwmin / powWeffWr;
  s.rs0 = rsw / powWeffWr;
  s.rswmin = rswmin / powWeffWr;

  // A value above 1 can only be in the larger unit: 670 becomes 0.067, while 0.067 is left alone.
  // This must come before the temperature scaling below.
  if (s.u0 > 1) s.u0 *= 1e-4;  // Given in cm²/Vs.
  s.u0temp = s.u0 * std::pow(tRatio, s.ute);
  if (s.eu < 0) {
    s.eu = 0;
    log.Printf("Warning: eu was negative.  Setting to 0.\n");
  }
  s.vfbsdoff *= 1 + s.tvfbsdoff * delTemp;
  s.voff *= 1 + s.tvoff * delTemp;
  if (m.Given(&B::vtl) && m.card.base.vtl > 0) {
    s.lc = m.lc < 0 ? 0 : m.lc;
    // With leff = 5e-8, xn = 3 and lc = 5e-9, r is 0.323 and tfactor 0.512.
    const Real r = s.leff / (s.xn * s.leff + s.lc);
    s.tfactor = (1 - r) / (1 + r);
  }
  // The check resets negative overlap capacitances to 0; they are 0 here already.
  const auto overlap = [&](Real value) { return m.paramchk == 1 ? Max(value, 0) : value; };
  s.cgdo = (overlap(m.cgdo) + s.cf) * s.weffCV;
  s.cgso = (overlap(m.cgso) + s.cf) * s.weffCV;
  s.cgbo = overlap(m.cgbo) * s.leffCV * nf;

  // A doping worked out from gamma1 must be in place before phi and all that follows. The formula
  // is close to the inverse of the one for gamma1 further down.
  if (!m.Given(&B::ndep) && m.Given(&B::gamma1)) {
    const Real g = s.gamma1 * m.coxe;
    s.ndep = 3.01248e22 * g * g;
  }
  // Uses the thermal voltage and carrier density at tnom, not at the circuit's temperature. With
  // ndep = 1.7e17, ni = 1.45e10, phin = 0 and vtm0 = 0.02586, phi is about 0.82 V.
  s.phi = m.vtm0 * std::log(s.ndep / m.ni) + s.phin + 0.4;
  s.sqrtPhi = std::sqrt(s.phi);
  s.phis3 = s.sqrtPhi * s.phi;
  // The doping is per cubic centimetre and the permittivity in SI units, hence the factor 1e6 here
  // and below.
  s.xdep0 = std::sqrt(2 * m.epssub / (kQ * s.ndep * 1e6)) * s.sqrtPhi;
  s.sqrtXdep0 = std::sqrt(s.xdep0);
  s.litl = std::sqrt(m.epssub / (m.epsrox3 * kEps0) * s.xj * toxe);
  s.vbi = m.vtm0 * std::log(s.nsd * s.ndep / (m.ni * m.ni));
  // A gate doping of 0 has no logarithm, so the offset is then 0.
  s.vfbsd = s.ngate > 0 ? m.vtm0 * std::log(s.ngate / s.nsd) : 0;
  s.cdep0 = std::sqrt(kQ * m.epssub * s.ndep * 1e6 / 2 / s.phi);
  s.toxRatio = std::exp(s.ntox * std::log(m.toxref / toxe)) / toxe / toxe;
  s.toxRatioEdge = std::exp(s.ntox * std::log(m.toxref / (toxe * s.poxedge))) / toxe / toxe / s.poxedge / s.poxedge;
  const bool n = m.type > 0;
  s.aechvb = n ? 4.97232e-7 : 3.42537e-7;
  s.bechvb = n ? 7.45669e11 : 1.16645e12;
  // The edge values need the bare constants, so they must be taken before aechvb and bechvb are
  // scaled in place below.
  s.aechvbEdgeS = s.aechvb * s.weff * m.dlcig * s.toxRatioEdge;
  s.aechvbEdgeD = s.aechvb * s.weff * m.dlcigd * s.toxRatioEdge;
  s.bechvbEdge = -s.bechvb * toxe * s.poxedge;
  s.aechvb *= s.weff * s.leff * s.toxRatio;
  s.bechvb *= -toxe;
  // The arctangent maps minv of any size into the range 0 to 1, with 0.5 at minv = 0.
  s.mstar = 0.5 + std::atan(s.minv) / std::numbers::pi;
  s.mstarcv = 0.5 + std::atan(s.minvcv) / std::numbers::pi;
  s.voffcbn = s.voff + m.voffl / s.leff;
  s.voffcbncv = s.voffcv + m.voffcvl / s.leff;
  s.ldeb = std::sqrt(m.epssub * m.vtm0 / (kQ * s.ndep * 1e6)) / 3;
  // A doping of 3.2e17 is 16 times the reference, so acde is halved.
  s.acde *= std::pow(s.ndep / 2e16, -0.25);

  // A given k1 or k2 takes precedence over the doping profile; the profile's inputs are then
  // reported as ignored.
  if (m.Given(&B::k1) || m.Given(&B::k2)) {
    DefaultOtherBodyEffect(log, m.Given(&B::k1), m.Given(&B::k2), s.k1, s.k2);
    if (m.Given(&B::nsub)) log.Printf("Warning: nsub is ignored because k1 or k2 is given.\n");
    if (m.Given(&B::xt)) log.Printf("Warning: xt is ignored because k1 or k2 is given.\n");
    if (m.Given(&B::vbx)) log.Printf("Warning: vbx is ignored because k1 or k2 is given.\n");
    if (m.Given(&B::gamma1)) log.Printf("Warning: gamma1 is ignored because k1 or k2 is given.\n");
    if (m.Given(&B::gamma2)) log.Printf("Warning: gamma2 is ignored because k1 or k2 is given.\n");
  } else {
    if (!m.Given(&B::vbx)) s.vbx = s.phi - 7.7348e-4 * s.ndep * s.xt * s.xt;
    // Both body voltages are brought to zero or below, so a card may state them with either sign.
    if (s.vbx > 0) s.vbx = -s.vbx;
    if (s.vbm > 0) s.vbm = -s.vbm;
    if (!m.Given(&B::gamma1)) s.gamma1 = 5.753e-12 * std::sqrt(s.ndep) / m.coxe;
    if (!m.Given(&B::gamma2)) s.gamma2 = 5.753e-12 * std::sqrt(s.nsub) / m.coxe;
    const BodyEffect effect = BodyEffectOfDoping(s.phi, s.sqrtPhi, s.gamma1, s.gamma2, s.vbx, s.vbm);
    s.k1 = effect.k1;
    s.k2 = effect.k2;
  }
  if (!m.Given(&B::vfb)) {
    if (m.Given(&B::vth0)) {
      // Solves the threshold equation below for the flat band, so that a given vth0 is met
      // exactly. With n-channel vth0 = 0.7, phi = 0.8 and k1 = 0.5, vfb is 0.7 - 0.8 - 0.447 =
      // -0.547.
      s.vfb = m.type * s.vth0 - s.phi - s.k1 * s.sqrtPhi;
    } else if (m.mtrlmod != 0 && m.Given(B4::phig) && m.Given(&B::nsub)) {
      // Unsure: the work-function difference of a metal gate over the substrate, as we read the material model.
      s.vfb = m.phig - (m.easub + m.eg / 2 + m.type * m.vtm0 * std::log(s.nsub / m.ni));
    } else {
      s.vfb = -1.0;
    }
  }
  // Runs the same relation the other way, so it needs vfb, k1 and phi to be final.
  if (!m.Given(&B::vth0)) s.vth0 = m.type * (s.vfb + s.phi + s.k1 * s.sqrtPhi);
  s.k1ox = s.k1 * toxe / m.toxm;

  const Real lt = std::sqrt(m.epssub / (m.epsrox3 * kEps0) * toxe * s.xdep0);
  s.theta0vb0 = ShortChannelShape(s.dsub * s.leff / lt);
  s.thetaRout = s.pdiblc1 * ShortChannelShape(s.drout * s.leff / lt) + s.pdiblc2;
  const Real biasRoom = s.vbi - s.phi, ltw = m.factor1 * s.sqrtXdep0;
  const Real narrow = s.dvt0w * ShortChannelShape(s.dvt1w * s.weff * s.leff / ltw) * biasRoom;
  const Real shortCh = s.dvt0 * ShortChannelShape(s.dvt1 * s.leff / ltw) * biasRoom;
  const Real narrowWidth = toxe * s.phi / (s.weff + s.w0);
  const Real lpe = std::sqrt(1 + s.lpe0 / s.leff);
  const Real pocketAndTemp = s.k1ox * (lpe - 1) * s.sqrtPhi + (s.kt1 + s.kt1l / s.leff) * (tRatio - 1);
  // Gathers the short-channel, narrow-width, pocket and temperature shifts, then takes off the
  // surface potential and body term.
  s.vfbzbFactor = -narrow - shortCh + s.k3 * narrowWidth + pocketAndTemp - s.phi - s.k1 * s.sqrtPhi;

  // Layout stress of the geometry.
  Real wlod = m.wlod;
  if (wlod < 0) {
    log.Printf("Warning: WLOD = %g is less than 0. 0.0 is used\n", wlod);
    wlod = 0;
  }
  const Real lnew = *b4.l + m.xl, wnew = *b4.w / nf + m.xw;
  // a and b are reused for the threshold factor below. An exponent of 0 makes the power 1, so the
  // coefficient then applies in full at every length.
  Real a = std::pow(lnew, m.llodku0), b = std::pow(wnew + wlod, m.wlodku0);
  s.ku0 = 1 + m.lku0 / a + m.wku0 / b + m.pku0 / (a * b);
  a = std::pow(lnew, m.llodvth);
  b = std::pow(wnew + wlod, m.wlodvth);
  const Real kvth0 = 1 + m.lkvth0 / a + m.wkvth0 / b + m.pkvth0 / (a * b);
  // The root keeps the factor positive and smooth: where kvth0 passes through 0 the result is
  // about 3.2e-5.
  s.kvth0 = std::sqrt(kvth0 * kvth0 + kStressDelta);
  s.ku0temp = s.ku0 * (1 + m.tku0 * (tRatio - 1)) + kStressDelta;
  const Real ldrn = *b4.l;
  // Distances run from the middle of the channel, hence half the drawn length. With saref = sbref
  // = 1e-6 and l = 1e-7 the sum is about 1.9e6 per metre.
  s.invOdRef = 1 / (m.saref + 0.5 * ldrn) + 1 / (m.sbref + 0.5 * ldrn);
  s.rhoRef = m.ku0 / s.ku0temp * s.invOdRef;
}

}  // namespace orvane::ORVANE_PRECISION
