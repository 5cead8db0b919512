// The temperature step of the BSIM4 kind: the model's temperature values, a size-dependent set for each geometry,
// and each instance's own values.
#include <numbers>

#include "engine/models/bsim4/bsim4_eval.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using B = Bsim4Binned;

constexpr Real kEps0 = 8.85418e-12;
constexpr Real kEpsSi = 1.03594e-10;
constexpr Real kBoq = 8.617087e-5;
constexpr Real kQ = 1.60219e-19;
constexpr Real kVt0 = 0.025864952917090102;
constexpr Real kExpThreshold = 34;
constexpr Real kMinExp = 1.713908431e-15;
constexpr Real kMaxExp = 5.834617425e14;
constexpr Real kStressDelta = 1e-9;

// exp(x) / (exp(x) - 1)², the short-channel shape, held finite for long channels.
Real ShortChannelShape(Real x) {
  if (x >= kExpThreshold) return 1 / (kMaxExp - 2);
  const Real e = std::exp(x), e1 = e - 1;
  return e / (e1 * e1 + 2 * e * kMinExp);
}

void ModelTemperature(Bsim4Model& m, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  const Real temp = circuit.temperature;
  m.temperature = temp;
  struct Floor {
    Real Bsim4Model::*value;
    const char* message;
  };
  using M = Bsim4Model;
  for (const Floor floor : {Floor{&M::pbs, "Given pbs is less than 0.1. Pbs is set to 0.1.\n"},
                            Floor{&M::pbsws, "Given pbsws is less than 0.1. Pbsws is set to 0.1.\n"},
                            Floor{&M::pbswgs, "Given pbswgs is less than 0.1. Pbswgs is set to 0.1.\n"},
                            Floor{&M::pbd, "Given pbd is less than 0.1. Pbd is set to 0.1.\n"},
                            Floor{&M::pbswd, "Given pbswd is less than 0.1. Pbswd is set to 0.1.\n"},
                            Floor{&M::pbswgd, "Given pbswgd is less than 0.1. Pbswgd is set to 0.1.\n"}}) {
    if (m.*floor.value < 0.1) {
      m.*floor.value = 0.1;
      log.Printf("%s", floor.message);
    }
  }
  if (m.mtrlmod == 0) {
    if (m.Given(B4::toxe) && m.Given(B4::toxp) && m.Given(B4::dtox) && m.toxe != m.toxp + m.dtox) {
      log.Printf("Warning: toxe, toxp and dtox all given and toxe != toxp + dtox; dtox ignored.\n");
    } else if (m.Given(B4::toxe) && !m.Given(B4::toxp)) {
      m.toxp = m.toxe - m.dtox;
    } else if (!m.Given(B4::toxe) && m.Given(B4::toxp)) {
      m.toxe = m.toxp + m.dtox;
    }
  }
  if (m.mtrlmod != 0) {
    m.epsrox3 = 3.9;
    m.toxeUsed = m.eot;
    m.epssub = kEps0 * m.epsrsub;
  } else {
    m.epsrox3 = m.epsrox;
    m.toxeUsed = m.toxe;
    m.epssub = kEpsSi;
  }
  m.coxe = m.epsrox3 * kEps0 / m.toxeUsed;
  if (m.mtrlmod == 0) m.coxp = m.epsrox * kEps0 / m.toxp;
  const Bsim4Binned& binned = m.card.base;
  const bool dlcGiven = m.Given(B4::dlc) && m.dlc > 0;
  if (!m.Given(B4::cgdo)) m.cgdo = dlcGiven ? m.dlc * m.coxe - binned.cgdl : 0.6 * binned.xj * m.coxe;
  if (!m.Given(B4::cgso)) m.cgso = dlcGiven ? m.dlc * m.coxe - binned.cgsl : 0.6 * binned.xj * m.coxe;
  if (!m.Given(B4::cgbo)) m.cgbo = 2 * m.dwc * m.coxe;
  m.sizes.Clear();

  const Real tnom = m.tnom;
  m.vcrit = kVt0 * std::log(kVt0 / (Max(circuit.options.zcrit, 0.001) * 1e-14));
  m.factor1 = std::sqrt(m.epssub / (m.epsrox3 * kEps0) * m.toxeUsed);
  m.vtm0 = kBoq * tnom;
  if (m.mtrlmod == 0) {
    m.eg0 = 1.16 - 7.02e-4 * tnom * tnom / (tnom + 1108);
    m.ni = 1.45e10 * (tnom / 300.15) * std::sqrt(tnom / 300.15) * std::exp(21.5565981 - m.eg0 / (2 * m.vtm0));
  } else {
    m.eg0 = m.bg0sub - m.tbgasub * tnom * tnom / (tnom + m.tbgbsub);
    const Real eg300 = m.bg0sub - m.tbgasub * 90090.0225 / (300.15 + m.tbgbsub);
    m.ni = m.ni0sub * (tnom / 300.15) * std::sqrt(tnom / 300.15) * std::exp((eg300 - m.eg0) / (2 * m.vtm0));
  }
  m.vtm = kBoq * temp;
  m.eg = m.mtrlmod == 0 ? 1.16 - 7.02e-4 * temp * temp / (temp + 1108)
                        : m.bg0sub - m.tbgasub * temp * temp / (temp + m.tbgbsub);
  if (temp != tnom) {
    const Real t0 = m.eg0 / m.vtm0 - m.eg / m.vtm, t1 = std::log(temp / tnom);
    const Real sf = std::exp((t0 + m.xtis * t1) / m.njs), df = std::exp((t0 + m.xtid * t1) / m.njd);
    m.sjctTempSatCurDensity = m.jss * sf;
    m.sjctSidewallTempSatCurDensity = m.jsws * sf;
    m.sjctGateSidewallTempSatCurDensity = m.jswgs * sf;
    m.djctTempSatCurDensity = m.jsd * df;
    m.djctSidewallTempSatCurDensity = m.jswd * df;
    m.djctGateSidewallTempSatCurDensity = m.jswgd * df;
  } else {
    m.sjctTempSatCurDensity = m.jss;
    m.sjctSidewallTempSatCurDensity = m.jsws;
    m.sjctGateSidewallTempSatCurDensity = m.jswgs;
    m.djctTempSatCurDensity = m.jsd;
    m.djctSidewallTempSatCurDensity = m.jswd;
    m.djctGateSidewallTempSatCurDensity = m.jswgd;
  }
  for (Real* density : {&m.sjctTempSatCurDensity, &m.sjctSidewallTempSatCurDensity,
                        &m.sjctGateSidewallTempSatCurDensity, &m.djctTempSatCurDensity,
                        &m.djctSidewallTempSatCurDensity, &m.djctGateSidewallTempSatCurDensity}) {
    *density = Max(*density, 0);
  }

  const Real delTemp = temp - tnom;
  struct CapPair {
    Real M::*s;
    Real M::*d;
    Real M::*coefficient;
    Real M::*sTemp;
    Real M::*dTemp;
    const char* sMessage;
    const char* dMessage;
  };
  for (const CapPair& pair :
       {CapPair{&M::cjs, &M::cjd, &M::tcj, &M::sunitAreaTempJctCap, &M::dunitAreaTempJctCap,
                "Temperature effect has caused cjs to be negative. Cjs is clamped to zero.\n",
                "Temperature effect has caused cjd to be negative. Cjd is clamped to zero.\n"},
        CapPair{&M::cjsws, &M::cjswd, &M::tcjsw, &M::sunitLengthSidewallTempJctCap, &M::dunitLengthSidewallTempJctCap,
                "Temperature effect has caused cjsws to be negative. Cjsws is clamped to zero.\n",
                "Temperature effect has caused cjswd to be negative. Cjswd is clamped to zero.\n"},
        CapPair{&M::cjswgs, &M::cjswgd, &M::tcjswg, &M::sunitLengthGateSidewallTempJctCap,
                &M::dunitLengthGateSidewallTempJctCap,
                "Temperature effect has caused cjswgs to be negative. Cjswgs is clamped to zero.\n",
                "Temperature effect has caused cjswgd to be negative. Cjswgd is clamped to zero.\n"}}) {
    const Real t = m.*pair.coefficient * delTemp;
    if (t >= -1) {
      m.*pair.sTemp = m.*pair.s * (1 + t);
      m.*pair.dTemp = m.*pair.d * (1 + t);
    } else {
      if (m.*pair.s > 0) {
        m.*pair.sTemp = 0;
        log.Printf("%s", pair.sMessage);
      }
      if (m.*pair.d > 0) {
        m.*pair.dTemp = 0;
        log.Printf("%s", pair.dMessage);
      }
    }
  }
  struct Potential {
    Real M::*value;
    Real M::*coefficient;
    Real M::*result;
    const char* message;
  };
  for (const Potential& p :
       {Potential{&M::pbs, &M::tpb, &M::phiBS,
                  "Temperature effect has caused pbs to be less than 0.01. Pbs is clamped to 0.01.\n"},
        Potential{&M::pbd, &M::tpb, &M::phiBD,
                  "Temperature effect has caused pbd to be less than 0.01. Pbd is clamped to 0.01.\n"},
        Potential{&M::pbsws, &M::tpbsw, &M::phiBSWS,
                  "Temperature effect has caused pbsws to be less than 0.01. Pbsws is clamped to 0.01.\n"},
        Potential{&M::pbswd, &M::tpbsw, &M::phiBSWD,
                  "Temperature effect has caused pbswd to be less than 0.01. Pbswd is clamped to 0.01.\n"},
        Potential{&M::pbswgs, &M::tpbswg, &M::phiBSWGS,
                  "Temperature effect has caused pbswgs to be less than 0.01. Pbswgs is clamped to 0.01.\n"},
        Potential{&M::pbswgd, &M::tpbswg, &M::phiBSWGD,
                  "Temperature effect has caused pbswgd to be less than 0.01. Pbswgd is clamped to 0.01.\n"}}) {
    m.*p.result = m.*p.value - m.*p.coefficient * delTemp;
    if (m.*p.result < 0.01) {
      m.*p.result = 0.01;
      log.Printf("%s", p.message);
    }
  }
  for (const auto& [value, message] :
       {std::pair{&M::ijthdfwd, "Ijthdfwd reset to %g.\n"}, std::pair{&M::ijthsfwd, "Ijthsfwd reset to %g.\n"},
        std::pair{&M::ijthdrev, "Ijthdrev reset to %g.\n"}, std::pair{&M::ijthsrev, "Ijthsrev reset to %g.\n"}}) {
    if (m.*value <= 0) {
      m.*value = 0.1;
      log.Printf(message, m.*value);
    }
  }
  const auto resetXjbv = [&](Real M::*value, const char* message) {
    if ((m.*value <= 0 && m.diomod == 2) || (m.*value < 0 && m.diomod == 0)) {
      m.*value = 1;
      log.Printf(message, m.*value);
    }
  };
  const auto resetBv = [&](Real M::*value, const char* message) {
    if (m.*value <= 0) {
      m.*value = 10;
      log.Printf(message, m.*value);
    }
  };
  resetXjbv(&M::xjbvd, "Xjbvd reset to %g.\n");
  resetBv(&M::bvd, "BVD reset to %g.\n");
  resetXjbv(&M::xjbvs, "Xjbvs reset to %g.\n");
  resetBv(&M::bvs, "BVS reset to %g.\n");
  const Real tRatio = temp / tnom;
  m.njtsstemp = m.njts * (1 + m.tnjts * (tRatio - 1));
  m.njtsswstemp = m.njtssw * (1 + m.tnjtssw * (tRatio - 1));
  m.njtsswgstemp = m.njtsswg * (1 + m.tnjtsswg * (tRatio - 1));
  m.njtsdtemp = m.njtsd * (1 + m.tnjtsd * (tRatio - 1));
  m.njtsswdtemp = m.njtsswd * (1 + m.tnjtsswd * (tRatio - 1));
  m.njtsswgdtemp = m.njtsswgd * (1 + m.tnjtsswgd * (tRatio - 1));
}

void EffectiveSize(const Bsim4Model& m, const Bsim4Instance& b4, Bsim4SizeParamSet& s) {
  const Real ldrn = *b4.l, wdrn = *b4.w / b4.Nf();
  const Real lnew = ldrn + m.xl, wnew = wdrn + m.xw;
  Real t0 = std::pow(ldrn, m.lln), t1 = std::pow(wdrn, m.lwn);
  s.dl = m.lint + m.ll / t0 + m.lw / t1 + m.lwl / (t0 * t1);
  s.dlc = m.dlc + m.llc / t0 + m.lwc / t1 + m.lwlc / (t0 * t1);
  const Real t2 = std::pow(ldrn, m.wln), t3 = std::pow(wdrn, m.wwn);
  s.dw = m.wint + m.wl / t2 + m.ww / t3 + m.wwl / (t2 * t3);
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
    if (!(value > 0)) FatalError(message, b4.DisplayName(), m.name);
  }
}

void BuildSet(Bsim4Model& m, const Bsim4Instance& b4, Bsim4SizeParamSet& s, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  const Real temp = circuit.temperature, tnom = m.tnom, tRatio = temp / tnom, delTemp = temp - tnom;
  const Real nf = b4.Nf();
  EffectiveSize(m, b4, s);
  static_cast<Bsim4Binned&>(s) = m.card.AtSize(s.leff, s.weff, m.binunit);
  const Real toxe = m.toxeUsed;

  s.abulkCVfactor = 1 + std::pow(s.clc / s.leffCV, s.cle);
  const Real t0 = tRatio - 1;
  const Real powWeffWr = std::pow(s.weffCJ * 1e6, s.wr) * nf;
  Real rdw = 0, rdwmin = 0, rsw = 0, rswmin = 0;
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
    if (*value < 0) {
      *value = 0;
      log.Printf("%s", message);
    }
  }
  s.rd0 = rdw / powWeffWr;
  s.rdwmin = rdwmin / powWeffWr;
  s.rs0 = rsw / powWeffWr;
  s.rswmin = rswmin / powWeffWr;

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
    const Real r = s.leff / (s.xn * s.leff + s.lc);
    s.tfactor = (1 - r) / (1 + r);
  }
  // The check resets negative overlap capacitances to 0; they are 0 here already.
  const auto overlap = [&](Real value) { return m.paramchk == 1 ? Max(value, 0) : value; };
  s.cgdo = (overlap(m.cgdo) + s.cf) * s.weffCV;
  s.cgso = (overlap(m.cgso) + s.cf) * s.weffCV;
  s.cgbo = overlap(m.cgbo) * s.leffCV * nf;

  if (!m.Given(&B::ndep) && m.Given(&B::gamma1)) {
    const Real g = s.gamma1 * m.coxe;
    s.ndep = 3.01248e22 * g * g;
  }
  s.phi = m.vtm0 * std::log(s.ndep / m.ni) + s.phin + 0.4;
  s.sqrtPhi = std::sqrt(s.phi);
  s.phis3 = s.sqrtPhi * s.phi;
  s.xdep0 = std::sqrt(2 * m.epssub / (kQ * s.ndep * 1e6)) * s.sqrtPhi;
  s.sqrtXdep0 = std::sqrt(s.xdep0);
  s.litl = std::sqrt(m.epssub / (m.epsrox3 * kEps0) * s.xj * toxe);
  s.vbi = m.vtm0 * std::log(s.nsd * s.ndep / (m.ni * m.ni));
  s.vfbsd = s.ngate > 0 ? m.vtm0 * std::log(s.ngate / s.nsd) : 0;
  s.cdep0 = std::sqrt(kQ * m.epssub * s.ndep * 1e6 / 2 / s.phi);
  s.toxRatio = std::exp(s.ntox * std::log(m.toxref / toxe)) / toxe / toxe;
  s.toxRatioEdge = std::exp(s.ntox * std::log(m.toxref / (toxe * s.poxedge))) / toxe / toxe / s.poxedge / s.poxedge;
  const bool n = m.type > 0;
  s.aechvb = n ? 4.97232e-7 : 3.42537e-7;
  s.bechvb = n ? 7.45669e11 : 1.16645e12;
  s.aechvbEdgeS = s.aechvb * s.weff * m.dlcig * s.toxRatioEdge;
  s.aechvbEdgeD = s.aechvb * s.weff * m.dlcigd * s.toxRatioEdge;
  s.bechvbEdge = -s.bechvb * toxe * s.poxedge;
  s.aechvb *= s.weff * s.leff * s.toxRatio;
  s.bechvb *= -toxe;
  s.mstar = 0.5 + std::atan(s.minv) / std::numbers::pi;
  s.mstarcv = 0.5 + std::atan(s.minvcv) / std::numbers::pi;
  s.voffcbn = s.voff + m.voffl / s.leff;
  s.voffcbncv = s.voffcv + m.voffcvl / s.leff;
  s.ldeb = std::sqrt(m.epssub * m.vtm0 / (kQ * s.ndep * 1e6)) / 3;
  s.acde *= std::pow(s.ndep / 2e16, -0.25);

  if (m.Given(&B::k1) || m.Given(&B::k2)) {
    if (!m.Given(&B::k1)) {
      log.Printf("Warning: k1 should be specified with k2.\n");
      s.k1 = 0.53;
    }
    if (!m.Given(&B::k2)) {
      log.Printf("Warning: k2 should be specified with k1.\n");
      s.k2 = -0.0186;
    }
    if (m.Given(&B::nsub)) log.Printf("Warning: nsub is ignored because k1 or k2 is given.\n");
    if (m.Given(&B::xt)) log.Printf("Warning: xt is ignored because k1 or k2 is given.\n");
    if (m.Given(&B::vbx)) log.Printf("Warning: vbx is ignored because k1 or k2 is given.\n");
    if (m.Given(&B::gamma1)) log.Printf("Warning: gamma1 is ignored because k1 or k2 is given.\n");
    if (m.Given(&B::gamma2)) log.Printf("Warning: gamma2 is ignored because k1 or k2 is given.\n");
  } else {
    if (!m.Given(&B::vbx)) s.vbx = s.phi - 7.7348e-4 * s.ndep * s.xt * s.xt;
    if (s.vbx > 0) s.vbx = -s.vbx;
    if (s.vbm > 0) s.vbm = -s.vbm;
    if (!m.Given(&B::gamma1)) s.gamma1 = 5.753e-12 * std::sqrt(s.ndep) / m.coxe;
    if (!m.Given(&B::gamma2)) s.gamma2 = 5.753e-12 * std::sqrt(s.nsub) / m.coxe;
    const Real g = s.gamma1 - s.gamma2, r1 = std::sqrt(s.phi - s.vbx) - s.sqrtPhi;
    const Real r2 = std::sqrt(s.phi * (s.phi - s.vbm)) - s.phi;
    s.k2 = g * r1 / (2 * r2 + s.vbm);
    s.k1 = s.gamma2 - 2 * s.k2 * std::sqrt(s.phi - s.vbm);
  }
  if (!m.Given(&B::vfb)) {
    if (m.Given(&B::vth0)) {
      s.vfb = m.type * s.vth0 - s.phi - s.k1 * s.sqrtPhi;
    } else if (m.mtrlmod != 0 && m.Given(B4::phig) && m.Given(&B::nsub)) {
      // Unsure: the work-function difference of a metal gate over the substrate, as we read the material model.
      s.vfb = m.phig - (m.easub + m.eg / 2 + m.type * m.vtm0 * std::log(s.nsub / m.ni));
    } else {
      s.vfb = -1.0;
    }
  }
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
  s.vfbzbFactor = -narrow - shortCh + s.k3 * narrowWidth + pocketAndTemp - s.phi - s.k1 * s.sqrtPhi;

  // Layout stress of the geometry.
  Real wlod = m.wlod;
  if (wlod < 0) {
    log.Printf("Warning: WLOD = %g is less than 0. 0.0 is used\n", wlod);
    wlod = 0;
  }
  const Real lnew = *b4.l + m.xl, wnew = *b4.w / nf + m.xw;
  Real a = std::pow(lnew, m.llodku0), b = std::pow(wnew + wlod, m.wlodku0);
  s.ku0 = 1 + m.lku0 / a + m.wku0 / b + m.pku0 / (a * b);
  a = std::pow(lnew, m.llodvth);
  b = std::pow(wnew + wlod, m.wlodvth);
  const Real kvth0 = 1 + m.lkvth0 / a + m.wkvth0 / b + m.pkvth0 / (a * b);
  s.kvth0 = std::sqrt(kvth0 * kvth0 + kStressDelta);
  s.ku0temp = s.ku0 * (1 + m.tku0 * (tRatio - 1)) + kStressDelta;
  const Real ldrn = *b4.l;
  s.invOdRef = 1 / (m.saref + 0.5 * ldrn) + 1 / (m.sbref + 0.5 * ldrn);
  s.rhoRef = m.ku0 / s.ku0temp * s.invOdRef;
}

void InstanceValues(Bsim4Model& m, Bsim4Instance& b4, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const Real nf = b4.Nf(), ldrn = *b4.l;
  // Layout stress of the instance.
  if (*b4.sa > 0 && *b4.sb > 0 && (nf == 1 || (nf > 1 && *b4.sd > 0))) {
    Real kvsat = m.kvsat;
    if (kvsat < -1) {
      log.Printf("Warning: KVSAT = %g is too small; -1.0 is used.\n", kvsat);
      kvsat = -1;
    } else if (kvsat > 1) {
      log.Printf("Warning: KVSAT = %g is too big; 1.0 is used.\n", kvsat);
      kvsat = 1;
    }
    Real invSa = 0, invSb = 0;
    for (int i = 0; i < nf; ++i) {
      invSa += 1 / nf / (*b4.sa + 0.5 * ldrn + i * (*b4.sd + ldrn));
      invSb += 1 / nf / (*b4.sb + 0.5 * ldrn + i * (*b4.sd + ldrn));
    }
    const Real invOdEff = invSa + invSb;
    const Real rho = m.ku0 / s.ku0temp * invOdEff;
    b4.u0temp = s.u0temp * (1 + rho) / (1 + s.rhoRef);
    b4.vsattemp = s.vsattemp * (1 + kvsat * rho) / (1 + kvsat * s.rhoRef);
    const Real offset = invOdEff - s.invOdRef;
    b4.vth0 = s.vth0 + m.kvth0 / s.kvth0 * offset;
    b4.eta0 = s.eta0 + m.steta0 / std::pow(s.kvth0, m.lodeta0) * offset;
    b4.k2 = s.k2 + m.stk2 / std::pow(s.kvth0, m.lodk2) * offset;
  } else {
    b4.u0temp = s.u0temp;
    b4.vsattemp = s.vsattemp;
    b4.vth0 = s.vth0;
    b4.eta0 = s.eta0;
    b4.k2 = s.k2;
  }
  // Well proximity.
  if (m.wpemod != 0) {
    if (!b4.sca && !b4.scb && !b4.scc) {
      if (b4.sc && *b4.sc > 0 && m.wpemod == 1) {
        const Real wdrn = *b4.w / nf, sc = *b4.sc, t1 = sc + wdrn, ref = m.scref;
        b4.sca = ref * ref / (sc * t1);
        b4.scb = ((0.1 * sc + 0.01 * ref) * std::exp(-10 * sc / ref) -
                  (0.1 * t1 + 0.01 * ref) * std::exp(-10 * t1 / ref)) /
                 wdrn;
        b4.scc = ((0.05 * sc + 0.0025 * ref) * std::exp(-20 * sc / ref) -
                  (0.05 * t1 + 0.0025 * ref) * std::exp(-20 * t1 / ref)) /
                 wdrn;
      } else {
        log.Printf("Warning: No WPE as none of SCA, SCB, SCC, SC is given and/or SC not positive.\n");
      }
    }
    // The check resets negative distances to 0; they are 0 here already.
    const auto distance = [](const std::optional<Real>& value) { return Max(value.value_or(0), 0); };
    const Real sceff = distance(b4.sca) + m.web * distance(b4.scb) + m.wec * distance(b4.scc);
    b4.vth0 += s.kvth0we * sceff;
    b4.k2 += s.k2we * sceff;
    Real factor = 1 + s.ku0we * sceff;
    if (factor <= 0) {
      factor = 0;
      log.Printf("Warning: ku0we = %g is negatively too high. Negative mobility!\n", s.ku0we);
    }
    b4.u0temp *= factor;
  }
  // Threshold.
  b4.vth0 += *b4.delvto;
  b4.vfb = s.vfb + m.type * *b4.delvto;
  const Real t3 = m.type * b4.vth0 - b4.vfb - s.phi;
  b4.vtfbphi1 = Max(m.type > 0 ? 2 * t3 : 2.5 * t3, 0);
  b4.vtfbphi2 = Max(4 * t3, 0);
  if (b4.k2 < 0) {
    const Real t0 = 0.5 * s.k1 / b4.k2;
    b4.vbsc = Clamp(0.9 * (s.phi - t0 * t0), -30, -3);
  } else {
    b4.vbsc = -30;
  }
  b4.vbsc = Min(b4.vbsc, s.vbm);
  b4.k2ox = b4.k2 * m.toxeUsed / m.toxm;
  b4.vfbzb = m.type * b4.vth0 + s.vfbzbFactor;
  b4.cgso = s.cgso;
  b4.cgdo = s.cgdo;

  // Body network.
  const Real lnl = std::log(s.leff * 1e6), lnw = std::log(s.weff * 1e6), lnnf = std::log(nf);
  int bodymode = 5;
  if (!m.Given(B4::rbps0) || !m.Given(B4::rbpd0)) {
    bodymode = 1;
  } else if ((!m.Given(B4::rbsbx0) && !m.Given(B4::rbsby0)) || (!m.Given(B4::rbdbx0) && !m.Given(B4::rbdby0))) {
    bodymode = 3;
  }
  Real rbdb = *b4.rbdb, rbsb = *b4.rbsb, rbpb = *b4.rbpb, rbps = *b4.rbps, rbpd = *b4.rbpd;
  if (b4.rbody == 2) {
    const auto scaled = [&](Real r0, Real el, Real ew, Real enf) {
      return std::exp(std::log(r0) + el * lnl + ew * lnw + enf * lnnf);
    };
    const auto parallel = [](Real x, Real y) { return x * y / (x + y); };
    if (bodymode == 5) {
      rbsb = parallel(scaled(m.rbsbx0, m.rbsdbxl, m.rbsdbxw, m.rbsdbxnf),
                      scaled(m.rbsby0, m.rbsdbyl, m.rbsdbyw, m.rbsdbynf));
      rbdb = parallel(scaled(m.rbdbx0, m.rbsdbxl, m.rbsdbxw, m.rbsdbxnf),
                      scaled(m.rbdby0, m.rbsdbyl, m.rbsdbyw, m.rbsdbynf));
    }
    if (bodymode == 3 || bodymode == 5) {
      rbps = scaled(m.rbps0, m.rbpsl, m.rbpsw, m.rbpsnf);
      rbpd = scaled(m.rbpd0, m.rbpdl, m.rbpdw, m.rbpdnf);
    }
    rbpb = parallel(scaled(m.rbpbx0, m.rbpbxl, m.rbpbxw, m.rbpbxnf), scaled(m.rbpby0, m.rbpbyl, m.rbpbyw, m.rbpbynf));
    b4.rbdb = rbdb;
    b4.rbsb = rbsb;
    b4.rbpb = rbpb;
    b4.rbps = rbps;
    b4.rbpd = rbpd;
  }
  const auto conductance = [&](Real r) { return r < 1e-3 ? 1e3 : m.gbmin + 1 / r; };
  if (b4.rbody == 1 || (b4.rbody == 2 && bodymode == 5)) {
    b4.grbdb = conductance(rbdb);
    b4.grbpb = conductance(rbpb);
    b4.grbps = conductance(rbps);
    b4.grbsb = conductance(rbsb);
    b4.grbpd = conductance(rbpd);
  } else if (b4.rbody == 2 && bodymode == 3) {
    b4.grbdb = b4.grbsb = m.gbmin;
    b4.grbpb = conductance(rbpb);
    b4.grbps = conductance(rbps);
    b4.grbpd = conductance(rbpd);
  } else if (b4.rbody == 2) {
    b4.grbdb = b4.grbsb = m.gbmin;
    b4.grbps = b4.grbpd = 1000;
    b4.grbpb = conductance(rbpb);
  }

  // Gate electrode.
  const Real lnew = *b4.l + m.xl;
  // An ngcon that the check will reset to 1 is 1 here already.
  const Real ngcon = *b4.ngcon == 1 || *b4.ngcon == 2 ? *b4.ngcon : 1;
  const Real rg = m.rshg * (*b4.xgw + s.weffCJ / 3 / ngcon) / (ngcon * nf * (lnew - m.xgl));
  if (rg > 0) {
    b4.grgeltd = 1 / rg;
  } else {
    b4.grgeltd = 1000;
    if (b4.rgate != 0) log.Printf("Warning: The gate conductance reset to 1e3 mho.\n");
  }

  // Diffusions.
  Bsim4Diffusions geometry;
  Bsim4PerimeterArea(nf, b4.geo, b4.minSide, s.weffCJ, m.dmcgEff, m.dmciEff, m.dmdgEff, geometry, log);
  const auto perimeter = [&](const std::optional<Real>& given, bool wasGiven, Real computed) {
    if (!wasGiven) return computed;
    return m.permod != 0 ? *given - s.weffCJ * nf : *given;
  };
  b4.pseff = perimeter(b4.ps, b4.psGiven, geometry.ps);
  b4.pdeff = perimeter(b4.pd, b4.pdGiven, geometry.pd);
  b4.aseff = b4.asGiven ? *b4.as : geometry.as;
  b4.adeff = b4.adGiven ? *b4.ad : geometry.ad;

  // Series resistances.
  const auto series = [&](Bsim4Node inner, Bsim4Node outer, bool squaresGiven, Real squares, int side,
                          const char* message) -> Real {
    if (b4.node[inner] == b4.node[outer]) return 0;
    Real r = 0;
    if (squaresGiven) {
      r = m.rsh * squares;
    } else if (b4.rgeo > 0) {
      r = Bsim4RdseffGeo(nf, b4.geo, b4.rgeo, b4.minSide, s.weffCJ, m.rsh, m.dmcgEff, m.dmciEff, m.dmdgEff, side,
                         log);
    }
    if (r > 0) return 1 / r;
    log.Printf("%s", message);
    return 1000;
  };
  b4.sourceConductance = series(kB4sP, kB4s, b4.nrsGiven, *b4.nrs, 1, "Warning: Source conductance reset to 1e3 mho.\n");
  b4.drainConductance = series(kB4dP, kB4d, b4.nrdGiven, *b4.nrd, 0, "Warning: Drain conductance reset to 1e3 mho.\n");

  // Junction diodes.
  const auto junction = [&](bool source) {
    const Real nvtm = m.vtm * (source ? m.njs : m.njd);
    const Real area = source ? b4.aseff : b4.adeff, perim = source ? b4.pseff : b4.pdeff;
    Real isat = 1e-14;
    if (!(area <= 0 && perim <= 0)) {
      isat = source ? area * m.sjctTempSatCurDensity + perim * m.sjctSidewallTempSatCurDensity +
                          s.weffCJ * nf * m.sjctGateSidewallTempSatCurDensity
                    : area * m.djctTempSatCurDensity + perim * m.djctSidewallTempSatCurDensity +
                          s.weffCJ * nf * m.djctGateSidewallTempSatCurDensity;
    }
    (source ? b4.sourceSatCurrent : b4.drainSatCurrent) = isat;
    if (isat <= 0) return;
    const Real xjbv = source ? m.xjbvs : m.xjbvd, bv = source ? m.bvs : m.bvd;
    Real& xExpBV = source ? b4.xExpBVS : b4.xExpBVD;
    Real& vjmFwd = source ? b4.vjsmFwd : b4.vjdmFwd;
    Real& ivjmFwd = source ? b4.ivjsmFwd : b4.ivjdmFwd;
    Real& slpFwd = source ? b4.sslpFwd : b4.dslpFwd;
    Real& vjmRev = source ? b4.vjsmRev : b4.vjdmRev;
    Real& ivjmRev = source ? b4.ivjsmRev : b4.ivjdmRev;
    Real& slpRev = source ? b4.sslpRev : b4.dslpRev;
    const Real ijthFwd = source ? m.ijthsfwd : m.ijthdfwd, ijthRev = source ? m.ijthsrev : m.ijthdrev;
    const auto breakdown = [&] { return bv / nvtm > kExpThreshold ? xjbv * kMinExp : xjbv * std::exp(-bv / nvtm); };
    switch (m.diomod) {
      case 0: xExpBV = breakdown(); break;
      case 1:
        vjmFwd = Bsim4ForwardLimitVoltage(nvtm, ijthFwd, isat, 0);
        ivjmFwd = isat * std::exp(vjmFwd / nvtm);
        break;
      case 2: {
        xExpBV = breakdown();
        vjmFwd = Bsim4ForwardLimitVoltage(nvtm, ijthFwd, isat, xExpBV);
        const Real e = std::exp(vjmFwd / nvtm);
        ivjmFwd = isat * (e - xExpBV / e + xExpBV - 1);
        slpFwd = isat * (e + xExpBV / e) / nvtm;
        Real ratio = ijthRev / isat;
        if (ratio < 1) {
          ratio = 10;
          log.Printf(source ? "Warning: ijthsrev too small and set to 10 times IsbSat.\n"
                            : "Warning: ijthdrev too small and set to 10 times IdbSat.\n");
        }
        vjmRev = -bv - nvtm * std::log((ratio - 1) / xjbv);
        const Real t1 = xjbv * std::exp(-(bv + vjmRev) / nvtm);
        ivjmRev = isat * (1 + t1);
        slpRev = -isat * t1 / nvtm;
        break;
      }
      default: log.Printf("Specified dioMod = %d not matched\n", m.diomod); break;
    }
  };
  junction(true);
  junction(false);

  // Trap-assisted tunnelling.
  const Real tat = m.eg0 / m.vtm * (circuit.temperature / m.tnom - 1);
  const auto limitedExp = [](Real x) {
    if (x > kExpThreshold) return kMaxExp * (x - kExpThreshold + 1);
    if (x < -kExpThreshold) return kMinExp;
    return std::exp(x);
  };
  b4.sjctTempRevSatCur = b4.aseff * m.jtss * limitedExp(m.xtss * tat);
  b4.djctTempRevSatCur = b4.adeff * m.jtsd * limitedExp(m.xtsd * tat);
  b4.sswTempRevSatCur = b4.pseff * m.jtssws * limitedExp(m.xtssws * tat);
  b4.dswTempRevSatCur = b4.pdeff * m.jtsswd * limitedExp(m.xtsswd * tat);
  b4.sswgTempRevSatCur = s.weffCJ * nf * m.jtsswgs * limitedExp(m.xtsswgs * tat);
  b4.dswgTempRevSatCur = s.weffCJ * nf * m.jtsswgd * limitedExp(m.xtsswgd * tat);

  b4.toxp = m.toxp;
  b4.coxp = m.coxp;
  if (m.mtrlmod != 0) {
    // The physical thickness behind the electrical one: eot, less the charge centroid at vddeot seen through the
    // substrate's permittivity.
    Bsim4Intrinsic atVddeot;
    Bsim4EvaluateIntrinsic(m, b4, {m.type * m.vddeot, 0, 0}, false, atVddeot, circuit.temperature);
    Real toxp = m.eot;
    for (int pass = 0; pass < 5; ++pass) {
      const Real tcen = 1.9e-9 * m.ados /
                        (1 + std::pow((atVddeot.vgsteff + b4.vtfbphi2) / (2e8 * toxp), 0.7 * m.bdos));
      const Real next = m.eot - m.epsrox / m.epsrsub * tcen;
      const bool settled = std::abs(next - toxp) <= 1e-12;
      toxp = next;
      if (settled) break;
    }
    m.toxp = b4.toxp = toxp;
    m.coxp = b4.coxp = m.epsrox * kEps0 / toxp;
  }
}

}  // namespace

void Bsim4Temperature(Bsim4Models& models, SimCircuit& circuit) {
  for (Bsim4Model& model : models.models) ModelTemperature(model, circuit);
  for (auto& block : models.blocks) {
    Bsim4Model& model = *block.model;
    for (Bsim4Instance& b4 : block.instances) {
      auto [found, isNew] = model.sizes.Find(*b4.w, *b4.l, b4.Nf());
      if (isNew) {
        found->length = *b4.l;
        found->width = *b4.w;
        found->nFinger = b4.Nf();
        BuildSet(model, b4, *found, circuit);
      }
      b4.sizeSet = found;
      InstanceValues(model, b4, circuit);
      if (Bsim4CheckModel(model, b4, circuit)) {
        FatalError("Fatal error(s) detected during BSIM4.6.1 parameter checking for %s in model %s",
                   b4.DisplayName(), model.name);
      }
    }
  }
}

}  // namespace orvane::ORVANE_PRECISION
