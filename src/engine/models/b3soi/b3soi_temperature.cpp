// The values of the silicon-on-insulator devices for each size at the circuit's temperature, and the check of a card.
#include "engine/models/b3soi/b3soi.h"

#include "engine/devices/card_values.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using B = B3soiBinned;
using P = B3soiPlain;

// The values of e^100 and e^-100, at which the exponentials below are cut off.
constexpr Real kExp100 = 2.688117142e43;
constexpr Real kExpMinus100 = 3.720075976e-44;

// Above 100 the curve goes on as its tangent, so value and slope stay continuous: x = 101 gives
// 2e^100 instead of e^101. Below -100 the result stays at e^-100 and never reaches zero.
Real LimitedExp(Real x) {
  if (x > 100) return kExp100 * (x - 99);
  if (x < -100) return kExpMinus100;
  return std::exp(x);
}

// The short-channel factor e^x·(1 + 2e^x) with its exponent bounded.
Real RollOff(Real x) {
  // Only the lower side is bounded. The callers pass exponents that are not positive, since the
  // check refuses a negative dvt1 or dvt1w. For x = -1 the result is 0.368 * 1.736 = 0.639, and
  // for x = 0 it is 3.
  if (x <= -100) return kExpMinus100;
  const Real e = std::exp(x);
  return e * (1 + 2 * e);
}

// Works out what depends on the model and the temperature but not on a device's size.
void WarmModel(B3soiModel& model, const SimCircuit& circuit) {
  P& p = model.p();
  if (p.pbswg < 0.1) p.pbswg = 0.1;
  // The sets are keyed by geometry and not by temperature, so sets from an earlier temperature
  // would be taken for current ones. The instances' size pointers are invalid from here until
  // B3soiTemperature assigns them again.
  model.sizes.clear();
  const Real temp = circuit.temperature;
  const Real tnom = *model.tnom;
  model.vcrit = kLimitingVt * std::log(kLimitingVt / (circuit.options.zcrit * 1e-14));
  model.factor1 = std::sqrt(3.000000289592089 * p.tox);
  // The band gap of silicon in electronvolts, here at the card's temperature and below at the
  // circuit's. At 300.15 K it comes to about 1.115.
  model.eg0 = 1.16 - 7.02e-4 * tnom * tnom / (tnom + 1108);
  model.vtm = kCompactBoltzmannOverCharge * temp;
  model.vtm0 = kCompactBoltzmannOverCharge * tnom;
  const Real eg = 1.16 - 7.02e-4 * temp * temp / (temp + 1108);
  // The temperature relative to 300.15 K; t * sqrt(t) is its power of 1.5. At 300.15 K this is 1
  // and the exponent below nearly cancels, so ni is about 1.45e10 per cubic centimetre.
  const Real t = temp * 0.003331667499583542;
  model.ni = 1.45e10 * t * std::sqrt(t) * std::exp(21.5565981 - eg / (2 * model.vtm));
}

std::string MosName(const B3soiInstance& mos) { return mos.DisplayName(); }

// After the card's own check, which only warns of them: what no device can have. The body's diode currents keep
// the sign of their voltage, and an emission coefficient divides it while its current is not nothing (that of the
// diffusion current always, for the injection that the body's transistor shares divides by it as well). Below zero
// the capacitances still hold a charge that a fitted card may use.
void RequireMeaningfulCard(const B3soiModel& model, const B3soiSizeParams& size) {
  const std::string owner = model.DisplayName();
  const P& p = model.p();
  RequireNotNegative(owner,
                     {{"isbjt", size.isbjt}, {"isdif", size.isdif}, {"isrec", size.isrec}, {"istun", size.istun}});
  // The third entry is the condition for the test: nrecf0 and nrecr0 matter only while isrec is
  // positive, and ntun only while istun is.
  RequirePositive(owner, {{"ndiode", size.ndiode},
                          {"nrecf0", size.nrecf0, size.isrec > 0},
                          {"nrecr0", size.nrecr0, size.isrec > 0},
                          {"ntun", size.ntun, size.istun > 0},
                          {"ckappa", size.ckappa}});
  RequireCapacitanceMagnitude(owner, {{"cgso", p.cgso},
                                      {"cgdo", p.cgdo},
                                      {"cgeo", p.cgeo},
                                      {"cf", p.cf},
                                      {"cjswg", p.cjswg},
                                      {"csdmin", p.csdmin},
                                      {"csdesw", p.csdesw}});
  RequireSizeCapacitances(owner, size);
}

// Fills the values shared by the instances of one size. The steps depend on each other: the
// effective sizes select the binned values, these are taken to temperature and checked, and the
// rest is derived from the checked values.
void FillSizeSet(B3soiModel& model, B3soiInstance& mos, B3soiSizeParams& size, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  const P& p = model.p();
  const B3soiCard& card = model.card;
  const std::string instance = MosName(mos);
  const char* modelName = model.name.data();
  const int type = model.type;
  const Real ratio = circuit.temperature / *model.tnom;

  // These powers of the drawn size serve the three length offsets. The offsets for dlc and dlcig
  // share their size coefficients and differ only in the constant term.
  const Real t0 = std::pow(mos.l, p.lln);
  const Real t1 = std::pow(mos.w, p.lwn);
  size.dl = SizeOffset(p.lint, p.ll, p.lw, p.lwl, t0, t1);
  size.dlc = SizeOffset(p.dlc, p.llc, p.lwc, p.lwlc, t0, t1);
  size.dlcig = SizeOffset(p.dlcig, p.llc, p.lwc, p.lwlc, t0, t1);
  const Real t2 = std::pow(mos.l, p.wln);
  const Real t3 = std::pow(mos.w, p.wwn);
  size.dw = SizeOffset(p.wint, p.wl, p.ww, p.wwl, t2, t3);
  size.dwc = SizeOffset(p.dwc, p.wlc, p.wwc, p.wwlc, t2, t3);

  // The offset comes off both ends: a length of 1e-6 with a dl of 5e-8 leaves 9e-7.
  size.leff = mos.l - 2 * size.dl;
  // Written as a negated comparison so that a value that is not a number ends the run as well.
  if (!(size.leff > 0)) FatalError("MOSFET %s, model %s: Effective channel length <= 0", instance, modelName);
  // Each body contact replaces the offset dw of one edge by dwbc. With w = 1e-5, nbc = 1, dwbc =
  // 1e-7 and dw = 5e-8 the width is 9.85e-6.
  size.weff = mos.w - mos.nbc * p.dwbc - (2 - mos.nbc) * size.dw;
  if (!(size.weff > 0)) FatalError("MOSFET %s, model %s: Effective channel width <= 0", instance, modelName);
  // The junction width of one segment, to which the part at the body contact is added undivided.
  size.wdiod = size.weff / mos.nseg + mos.pdbcp;
  size.wdios = size.weff / mos.nseg + mos.psbcp;
  size.leffCV = mos.l - 2 * size.dlc;
  if (!(size.leffCV > 0)) {
    FatalError("B3SOI: mosfet %s, model %s: Effective channel length for C-V <= 0", instance, modelName);
  }
  size.weffCV = mos.w - mos.nbc * p.dwbc - (2 - mos.nbc) * size.dwc;
  if (!(size.weffCV > 0)) {
    FatalError("B3SOI: mosfet %s, model %s: Effective channel width for C-V <= 0", instance, modelName);
  }
  size.wdiodCV = size.weffCV / mos.nseg + mos.pdbcp;
  size.wdiosCV = size.weffCV / mos.nseg + mos.psbcp;
  size.leffCVb = mos.l - 2 * size.dlc - p.dlcb;
  if (!(size.leffCVb > 0)) {
    FatalError("B3SOI: mosfet %s, model %s: Effective channel length for C-V (body) <= 0", instance, modelName);
  }
  // Built on the body length above, which must already have passed its test.
  size.leffCVbg = size.leffCVb + 2 * p.dlbg;
  if (!(size.leffCVbg > 0)) {
    FatalError("B3SOI: mosfet %s, model %s: Effective channel length for C-V (backgate) <= 0", instance, modelName);
  }

  // Copies in the set, because some of them are replaced or change sign further down and the
  // card's own values must stay as they are.
  size.gamma1v = p.gamma1;
  size.gamma2v = p.gamma2;
  size.vbxv = p.vbx;
  size.vbmv = p.vbm;
  size.xtv = p.xt;
  size.cfv = p.cf;
  size.clcv = p.clc;
  size.clev = p.cle;
  // With clc = 1e-7, leff = 1e-6 and cle = 0.6 this is 1 + 0.1^0.6, or about 1.25.
  size.abulkCVfactor = 1 + std::pow(size.clcv / size.leff, size.clev);

  const Real leff = size.leff;
  const Real weff = size.weff;
  // Assigns only the binned base part of the set, so the sizes stored above survive. Any change to
  // a binned value has to come after this line.
  static_cast<B3soiBinned&>(size) = card.AtSize(leff, weff, model.binunit);
  // The factor is 1 at an nch of 2e16 and falls as doping rises: 3.2e17 gives 16^-0.25 = 0.5. The
  // limits in the check apply to this scaled value.
  size.acde *= std::pow(size.nch * 5e-17, -0.25);
  // Kept before WarmChannel is given the set to bring to the circuit's temperature.
  size.uaNominal = size.ua;
  size.ubNominal = size.ub;
  size.ucNominal = size.uc;
  size.rdsWidthFactor = std::pow(weff * 1e6, size.wr);
  // Resistance falls with width and capacitance grows with it, by the same factor. The product of
  // the two therefore stays rth0 * cth0 for any size.
  size.rth = *mos.rth0 / (weff + p.wth0) * mos.nseg;
  size.cth = (weff + p.wth0) * *mos.cth0 / mos.nseg;
  // The inverse of this is a sum of conductances: the body film over the length leff, and two halo
  // paths beside it. It is then scaled by frbody and shared among the segments.
  size.rbody = weff * p.rbody * p.rhalo * mos.frbody / (2 * p.rbody + leff * p.rhalo) / mos.nseg;
  size.oxideRatio = std::pow(p.toxref / p.toxqm, p.ntox) / (p.toxqm * p.toxqm);
  // The relative rise over the card's temperature, 0.1 for 330.165 K against 300.15 K.
  const Real dT = ratio - 1;
  WarmChannel(size, ratio, size.rdsWidthFactor);

  // Must come before the logarithms and divisions below, which rely on a positive nch and an nsub
  // that is not zero. The check also repairs values in the set and on the card, so what follows
  // reads the repaired ones.
  if (B3soiCheckModel(model, mos, size, circuit)) {
    FatalError("Fatal error(s) detected during B3SOIV3 parameter checking for %s in model %s", instance, modelName);
  }
  RequireMeaningfulCard(model, size);

  // Worked out after the check, which may have set a negative cgdo, cgso or cgeo to zero.
  size.cgdoEff = (p.cgdo + size.cfv) * size.wdiodCV;
  size.cgsoEff = (p.cgso + size.cfv) * size.wdiosCV;
  size.cgeoEff = p.cgeo * size.leffCV;
  // The inverse of the formula that gives gamma1v from nch further down, for a card that states
  // gamma1 but no doping.
  if (!card.Given(&B::nch) && model.plain.Given(&P::gamma1)) size.nch = 3.021e22 * Square(size.gamma1v * model.cox);

  const Real vtm = model.vtm;
  const Real ni = model.ni;
  // At the card's own temperature dT is zero, each factor below is 1, and the currents are those
  // of the card.
  const Real t = dT * 1.115 / vtm;
  const Real bjtFactor = LimitedExp(size.xbjt * t / size.ndiode);
  size.jbjt = size.isbjt * bjtFactor;
  size.ahliTemp = size.ahli * bjtFactor;
  size.jdif = size.isdif * LimitedExp(size.xdif * t / size.ndiode);
  size.jrec = size.isrec * LimitedExp(size.xrec * t / size.nrecf0);
  size.jtun = size.istun * LimitedExp(size.xtun * dT);

  const Real nsub = size.nsub;
  // The sign of nsub tells its polarity and its size the doping. Equal polarity takes the
  // logarithm of a ratio, and opposite polarity that of a product over ni squared, negated to keep
  // it positive. For type 1, nch = 1e17, nsub = 1e15 and vtm = 0.0259 the result is about -0.119.
  size.vfbb = nsub > 0 ? -type * vtm * std::log(size.nch / nsub) : -type * vtm * std::log(-size.nch * nsub / (ni * ni));
  size.vsdfbGiven = card.Given(&B::vsdfb);
  size.vsdthGiven = card.Given(&B::vsdth);
  if (!size.vsdfbGiven) {
    if (nsub > 0) size.vsdfb = -type * (vtm * std::log(1e20 * nsub / (ni * ni)) - 0.3);
    if (nsub < 0) size.vsdfb = -type * (vtm * std::log(-1e20 / nsub) + 0.3);
  }
  const Real phiSd = 2 * vtm * std::log(std::abs(nsub) / ni);
  const Real gammaSd = 5.753e-12 * std::sqrt(std::abs(nsub)) / model.cbox;
  // True when the signs of nsub and type agree. FillInstance repeats this test to order the same
  // two voltages, so both must change together.
  const bool same = (nsub > 0 && type >= 1) || (nsub < 0 && type < 0);
  if (!size.vsdthGiven) {
    const Real swing = phiSd + gammaSd * std::sqrt(phiSd);
    // The threshold lies one swing above the flat-band voltage in the one case and one swing below
    // it in the other.
    size.vsdth = same ? size.vsdfb + swing : size.vsdfb - swing;
  }
  // Has to follow the last change of nch and precede the uses of phi and sqrtPhi below.
  SetSurfacePotential(size, vtm, ni, p.tox);
  // Zero without gate doping, where the logarithm has no value. At ngate = 1e20 it is zero as
  // well, and at 1e19 about -0.06 for a card temperature of 300.15 K.
  size.vfbsd = size.ngate > 0 ? model.vtm0 * std::log(size.ngate * 1e-20) : 0;

  size.oxideRatio2 = Square(1 / p.toxqm) * std::exp(p.ntox * std::log(p.toxref / p.toxqm));
  size.oxideRatioEdge = std::pow(p.toxref / (size.poxedge * p.toxqm), p.ntox) / Square(size.poxedge * p.toxqm);
  const Real a = type == 1 ? 4.97232e-7 : 3.42537e-7;
  const Real b = type == 1 ? 7.45669e11 : 1.16645e12;
  // The channel term takes the gate area of one segment. The edge term below replaces leff by
  // dlcig and scales the oxide thickness by poxedge. The B terms are stored with their minus sign.
  size.gateTunnelA = a * size.oxideRatio2 * leff * weff / mos.nseg;
  size.gateTunnelB = -b * p.toxqm;
  size.gateTunnelEdgeA = a * size.oxideRatioEdge * weff / mos.nseg * size.dlcig;
  size.gateTunnelEdgeB = -b * p.toxqm * size.poxedge;

  const bool k1Given = card.Given(&B::k1);
  const bool k2Given = card.Given(&B::k2);
  // One given coefficient is enough to put the doping-based route aside: the other is then
  // defaulted, and the inputs of that route are reported as ignored.
  if (k1Given || k2Given) {
    DefaultOtherBodyEffect(log, k1Given, k2Given, size.k1, size.k2);
    const B3soiPlainCard& plain = model.plain;
    if (plain.Given(&P::xt)) log.Printf("Warning: xt is ignored because k1 or k2 is given.\n");
    if (plain.Given(&P::vbx)) log.Printf("Warning: vbx is ignored because k1 or k2 is given.\n");
    if (plain.Given(&P::vbm)) log.Printf("Warning: vbm is ignored because k1 or k2 is given.\n");
    if (plain.Given(&P::gamma1)) log.Printf("Warning: gamma1 is ignored because k1 or k2 is given.\n");
    if (plain.Given(&P::gamma2)) log.Printf("Warning: gamma2 is ignored because k1 or k2 is given.\n");
  } else {
    const B3soiPlainCard& plain = model.plain;
    // With phi = 0.8, nch = 1.7e17 and xt = 1.55e-7 this is 0.8 - 3.16, or about -2.36.
    if (!plain.Given(&P::vbx)) size.vbxv = size.phi - 7.7348e-4 * size.nch * size.xtv * size.xtv;
    // Both body voltages are made negative, whichever sign the card used.
    if (size.vbxv > 0) size.vbxv = -size.vbxv;
    if (size.vbmv > 0) size.vbmv = -size.vbmv;
    if (!plain.Given(&P::gamma1)) size.gamma1v = 5.753e-12 * std::sqrt(size.nch) / model.cox;
    if (!plain.Given(&P::gamma2)) size.gamma2v = 5.753e-12 * std::sqrt(size.nsub) / model.cox;
    const BodyEffect effect =
        BodyEffectOfDoping(size.phi, size.sqrtPhi, size.gamma1v, size.gamma2v, size.vbxv, size.vbmv);
    size.k1 = effect.k1;
    size.k2 = effect.k2;
  }
  // Needs the final k1 and k2 from either route, before k2 is scaled by the oxide ratio below.
  size.vbsc = BodyBiasLimit(size.k1, size.k2, size.phi, size.vbmv);

  // The floor of 1e-8 keeps the divisor from reaching zero when k1w2 is negative. With k1w1 = 1e-7
  // and a sum of 1e-6 the factor is 1.1.
  size.k1eff = size.k1 * (1 + size.k1w1 / Max(weff + size.k1w2, 1e-8));
  // Threshold and flat-band voltage determine each other. Without a given vth0 the flat band is
  // set to -1 and the default threshold is replaced. With type 1, vth0 = 0.5, phi = 0.8 and k1eff
  // = 0.5, vfb is 0.5 - 0.8 - 0.447 = -0.747.
  if (!card.Given(&B::vth0)) {
    size.vfb = -1;
    size.vth0 = type * (size.vfb + size.phi + size.k1eff * size.sqrtPhi);
  } else {
    size.vfb = type * size.vth0 - size.phi - size.k1eff * size.sqrtPhi;
  }
  // Scaled only now, since the threshold and flat-band relation above uses the unscaled k1eff. The
  // field k1 itself is left unscaled.
  size.k1eff *= p.tox / p.toxm;
  size.k2 *= p.tox / p.toxm;

  const Real depth = std::sqrt(3.000000289592089 * p.tox * size.xdep0);
  const DiblRollOff dibl = DiblRollOffs(size.dsub, size.drout, size.pdiblc1, size.pdiblc2, leff, depth);
  size.thetaVb0 = dibl.threshold;
  size.thetaRout = dibl.outputResistance;

  // What does not depend on the instance beyond the key.
  if (p.ln < 1e-15) model.p().ln = 1e-15;
  const Real ln = model.p().ln;
  // With leff = 1e-6 and ln = 2e-6 the exponent is -0.125 and the factor about 0.88.
  size.bjtTransportFactor = LimitedExp(-0.5 * leff * leff / (ln * ln));
  // One ratio serves both length factors: with the same lengths and lbjt0 = 2e-7 it is 1.5e6 *
  // 2e-7 = 0.3.
  const Real r = (1 / leff + 1 / ln) * size.lbjt0;
  size.bjtLengthRatio = std::pow(r, size.nbjt);
  size.diffusionLengthRatio = 1 + p.ldif0 * std::pow(r, size.ndif);
  size.vearly = size.vabjt + size.aely * leff;
  // Keeps the Early voltage at 1 or more, whatever vabjt and aely add up to.
  if (size.vearly < 1) size.vearly = 1;

  const Real dPrime = model.factor1 * size.sqrtXdep0;
  // The narrow-width exponent carries weff as a further factor; otherwise the two have the same
  // form.
  const Real narrow = RollOff(-0.5 * size.dvt1w * weff * leff / dPrime);
  const Real shortChannel = RollOff(-0.5 * size.dvt1 * leff / dPrime);
  // Starts from the threshold, adds the short-channel, narrow-width, doping and temperature terms,
  // and then takes off phi and the body term, which leaves a flat-band voltage. The k1eff used
  // here is the one already scaled by tox / toxm.
  size.vfbzb = type * size.vth0 - size.dvt0w * narrow * (size.vbi - size.phi) -
               size.dvt0 * shortChannel * (size.vbi - size.phi) +
               size.k3 * (p.tox - p.dtoxcv) * size.phi / (weff + size.w0) +
               size.k1eff * (std::sqrt(1 + size.nlx / leff) - 1) * size.sqrtPhi +
               (size.kt1 + size.kt1l / leff) * (ratio - 1) - size.phi - size.k1eff * size.sqrtPhi;
  size.qsi = kCompactCharge * card.base.nch * (1 + size.nlx / leff) * 1e6 * p.tsi;
  size.debyeLength = std::sqrt(kCompactSiliconPermittivity * model.vtm0 / (1e6 * kCompactCharge * size.nch)) / 3;
}

// The values of an instance's own geometry at the set's values.
void FillInstance(B3soiModel& model, B3soiInstance& mos, SimCircuit& circuit) {
  // Expects mos.size to point to a filled set.
  const P& p = model.p();
  const B3soiSizeParams& size = *mos.size;
  // The least source/drain-to-substrate capacitance per area, when the card gives none, from the set's doping; kept
  // per instance so that one device's size does not change another's.
  if (model.plain.Given(&P::csdmin)) {
    mos.csdmin = p.csdmin;
  } else {
    const Real phiSd = 2 * model.vtm * std::log(std::abs(size.nsub) / model.ni);
    const Real c =
        kCompactSiliconPermittivity / std::sqrt(2.07188e-10 * phiSd / (1e6 * kCompactCharge * std::abs(size.nsub)));
    // The depletion capacitance in series with that of the buried oxide: 3e-4 and 1e-4 give
    // 0.75e-4, always less than the smaller one.
    mos.csdmin = c * model.cbox / (model.cbox + c);
  }
  mos.csbox = model.cbox * mos.as;
  mos.csmin = mos.csdmin * mos.as;
  mos.cdbox = model.cbox * mos.ad;
  mos.cdmin = mos.csdmin * mos.ad;
  const bool same = (size.nsub > 0 && model.type >= 1) || (size.nsub < 0 && model.type < 0);
  Real sdt1 = 0;
  // Splits the span between the two voltages at the fraction asd and gives the coefficients of the
  // pieces on either side. Both calls write the same sdt1, as it does not depend on the
  // capacitances. With v0 = -0.5, d0 = 2 and asd = 0.3 the split lies at 0.1.
  const auto terms = [&](Real box, Real least, Real& t2, Real& t3, Real& t4) {
    const Real v0 = same ? size.vsdfb : size.vsdth;
    const Real d0 = same ? size.vsdth - size.vsdfb : size.vsdfb - size.vsdth;
    const Real d1 = same ? box - least : least - box;
    sdt1 = v0 + p.asd * d0;
    const Real q = d1 / (d0 * d0);
    t2 = q / p.asd;
    t3 = q / (1 - p.asd);
    t4 = d0 * d1 * (1 + p.asd) / 3 - (same ? least * size.vsdfb : box * size.vsdth);
  };
  terms(mos.csbox, mos.csmin, mos.st2, mos.st3, mos.st4);
  terms(mos.cdbox, mos.cdmin, mos.dt2, mos.dt3, mos.dt4);
  mos.sdt1 = sdt1;
  const Real edge = p.csdesw * std::log(1 + p.tsi / p.tbox);
  // Only the perimeter beyond the gate width counts, and a shorter one gives zero rather than a
  // negative capacitance. This reads the effective perimeter, so any repair of it must come first.
  mos.csesw = mos.effectivePs > mos.w ? edge * (mos.effectivePs - mos.w) : 0;
  mos.cdesw = mos.effectivePd > mos.w ? edge * (mos.effectivePd - mos.w) : 0;
  mos.phi = size.phi;
  // Zero stands for no series resistance here, which avoids a division by zero.
  mos.drainConductance = p.rsh * mos.nrd > 0 ? 1 / (p.rsh * mos.nrd) : 0;
  mos.sourceConductance = p.rsh * mos.nrs > 0 ? 1 / (p.rsh * mos.nrs) : 0;
  mos.drainResistance.Set(p.rsh * mos.nrd, mos.m);
  mos.sourceResistance.Set(p.rsh * mos.nrs, mos.m);
  mos.rbodyExt = mos.nrb * p.rbsh;
  // A third of the segment's width, shared among the contacts, counts as gate length for the
  // resistance. With rshg = 10, weff = 9e-6, l = 1e-6, one segment, one contact and xgw and xgl
  // zero it is 30 ohms.
  const Real gate = p.rshg * (p.xgw + size.weff / mos.nseg / 3 / p.ngcon) / (p.ngcon * (mos.l - p.xgl));
  if (gate > 0) {
    mos.grgeltd = 1 / gate;
  } else {
    // A resistance that is not positive has no usable inverse, so a large conductance takes its
    // place. The warning appears only if the instance has a gate network.
    mos.grgeltd = 1000;
    if (mos.rgateMod != 0) circuit.log.Printf("Warning: The gate conductance reset to 1.0e3 mho.\n");
  }
}

}  // namespace

// Set-up must have run before, since this pass reads the defaults, rth0, cth0 and cbox that it
// fills. It can run again for a new temperature, as the size sets are rebuilt.
void B3soiTemperature(B3soiModels& models, SimCircuit& circuit) {
  for (B3soiModel& model : models.models) WarmModel(model, circuit);
  for (auto& block : models.blocks) {
    B3soiModel& model = *block.model;
    for (B3soiInstance& mos : block.instances) {
      if (mos.m == 0) continue;
      // The perimeters that the check raises belong to the instance, and every instance is checked against them.
      mos.effectivePd = mos.pd;
      // Both perimeters start again from the given ones in each pass, so a repair made earlier
      // does not carry over.
      mos.effectivePs = mos.ps;
      // The key holds each instance value that FillSizeSet reads for the shared set. If a new one
      // is read there, it must be added here, or devices that differ in it would share one set.
      const B3soiSizeKey key{mos.w, mos.l, *mos.rth0, *mos.cth0, mos.nbc, mos.nseg, mos.pdbcp, mos.psbcp, mos.frbody};
      auto [entry, isNew] = model.sizes.try_emplace(key);
      if (isNew) {
        // The set lives on the heap, so its address holds while further sizes are added to the
        // map.
        entry->second = std::make_unique<B3soiSizeParams>();
        FillSizeSet(model, mos, *entry->second, circuit);
      } else {
        // The perimeter repair of the check holds for every instance of a shared set.
        const Real weff = entry->second->weff;
        // The check runs only for the first instance of a size, so later ones are repaired here,
        // without a warning.
        if (model.p().cjswg > 0 && mos.effectivePd < weff) mos.effectivePd = weff;
        if (model.p().cjswg > 0 && mos.effectivePs < weff) mos.effectivePs = weff;
      }
      // The model's map owns the set and the instance only points to it, until WarmModel clears
      // the map.
      mos.size = entry->second.get();
      FillInstance(model, mos, circuit);
    }
  }
}

// Returns true if a value makes the device impossible to evaluate. It does not stop at the first
// finding, so one run reports them together. It also repairs values in place, in the size set, on
// the card and in the instance's perimeters.
bool B3soiCheckModel(B3soiModel& model, B3soiInstance& mos, B3soiSizeParams& size, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  P& p = model.p();
  ParameterCheck check{log};
  const Real leff = size.leff;
  const Real weff = size.weff;
  check.Fail(size.nlx < -leff, "Fatal: Nlx = %g is less than -Leff.\n", size.nlx);
  check.Fail(p.tox <= 0, "Fatal: Tox = %g is not positive.\n", p.tox);
  check.Fail(p.toxm <= 0, "Fatal: Toxm = %g is not positive.\n", p.toxm);
  check.Fail(p.tox - p.dtoxcv <= 0, "Fatal: Tox - dtoxcv = %g is not positive.\n", p.tox - p.dtoxcv);
  check.Fail(p.tbox <= 0, "Fatal: Tbox = %g is not positive.\n", p.tbox);
  check.Fail(size.nch <= 0, "Fatal: Nch = %g is not positive.\n", size.nch);
  check.Fail(size.ngate < 0, "Fatal: Ngate = %g is not positive.\n", size.ngate);
  check.Fail(size.ngate > 1e25, "Fatal: Ngate = %g is too high.\n", size.ngate);
  check.Fail(size.dvt1 < 0, "Fatal: Dvt1 = %g is negative.\n", size.dvt1);
  check.Fail(size.dvt1w < 0, "Fatal: Dvt1w = %g is negative.\n", size.dvt1w);
  // An exact comparison, for the flat-band formula in FillSizeSet divides by weff + w0.
  if (size.w0 == -weff) {
    log.Printf("Fatal: (W0 + Weff) = 0 cauing divided-by-zero.\n");
    check.fatal = true;
  }
  if (FailsCoreChannel(log, size)) check.fatal = true;
  // The perimeter matters here only with a sidewall capacitance at the gate. It is raised to the
  // effective width, and only for this instance.
  if (p.cjswg > 0 && mos.effectivePd < weff) {
    log.Printf("%s: Warning: Pd = %g is less than W.\n", mos.DisplayName(), mos.effectivePd);
    mos.effectivePd = weff;
  }
  if (p.cjswg > 0 && mos.effectivePs < weff) {
    log.Printf("%s: Warning: Ps = %g is less than W.\n", mos.DisplayName(), mos.effectivePs);
    mos.effectivePs = weff;
  }
  check.Fail(size.clcv < 0, "Fatal: Clc = %g is negative.\n", size.clcv);
  check.Warn(size.noff < 0.1, "Warning: Noff = %g is too small.\n", size.noff);
  check.Warn(size.noff > 4, "Warning: Noff = %g is too large.\n", size.noff);
  check.Warn(size.moin < 5, "Warning: Moin = %g is too small.\n", size.moin);
  check.Warn(size.moin > 25, "Warning: Moin = %g is too large.\n", size.moin);
  check.Warn(p.moinfd < 5, "Warning: MoinFD = %g is too small.\n", p.moinfd);
  if (model.capmod == 3) {
    check.Warn(size.acde < 0.1, "Warning: Acde = %g is too small.\n", size.acde);
    check.Warn(size.acde > 1.6, "Warning: Acde = %g is too large.\n", size.acde);
  }
  // Values that the equations divide by or take the logarithm of: a zero there would leave the device's values
  // undefined.
  const bool toxqmBad = !std::isfinite(size.oxideRatio) || !(p.toxqm > 0);
  check.Fail(toxqmBad, "Fatal: Toxqm = %g is not positive.\n", p.toxqm);
  check.Fail(!(mos.nseg > 0) || !std::isfinite(mos.nseg), "Fatal: Nseg = %g is not positive.\n", mos.nseg);
  check.Fail(!(p.ngcon > 0) || !std::isfinite(p.ngcon), "Fatal: Ngcon = %g is not positive.\n", p.ngcon);
  // The sign is free, as it tells the polarity, but the logarithms of nsub need a size other than
  // zero.
  check.Fail(size.nsub == 0 || !std::isfinite(size.nsub), "Fatal: Nsub = %g is not a finite, non-zero value.\n",
             size.nsub);
  // The tests below, fatal ones included, run only with paramchk at 1. A fatal finding from above
  // is returned either way.
  if (model.paramchk != 1) return check.fatal;

  WarnCoreSizes(log, size, p.tox);
  check.Warn(std::abs(size.nsub) >= 1e21, "Warning: Nsub = %g may be too large.\n", size.nsub);
  WarnCoreShape(log, size);
  // Keeps a2 within 0.01 and 1. At the upper limit a1 is cleared along with it.
  if (size.a2 < 0.01) {
    log.Printf("Warning: A2 = %g is too small. Setting to 0.01.\n", size.a2);
    size.a2 = 0.01;
  } else if (size.a2 > 1) {
    log.Printf("Warning: A2 = %g is larger than 1.  Setting A2 to 1 and A1 to 0.\n", size.a2);
    size.a2 = 1;
    size.a1 = 0;
  }
  // WarmChannel has already run, so the resistance at temperature has to be cleared together with
  // rdsw.
  if (size.rdsw < 0) {
    log.Printf("Warning: Rdsw = %g is negative. Setting to zero.\n", size.rdsw);
    size.rdsw = 0;
    size.rds0 = 0;
  } else if (size.rds0 > 0 && size.rds0 < 0.001) {
    log.Printf("Warning: Rds at current temperature = %g is less than 0.001 ohm. Set to zero.\n", size.rds0);
    size.rds0 = 0;
  }
  WarnCoreSaturation(log, size);
  // This and the next two repairs change the card itself, so later sizes of the same model find
  // zero and do not warn again.
  if (p.cgdo < 0) {
    log.Printf("Warning: cgdo = %g is negative. Setting to zero.\n", p.cgdo);
    p.cgdo = 0;
  }
  if (p.cgso < 0) {
    log.Printf("Warning: cgso = %g is negative. Setting to zero.\n", p.cgso);
    p.cgso = 0;
  }
  if (p.cgeo < 0) {
    log.Printf("Warning: cgeo = %g is negative. Set to zero.\n", p.cgeo);
    p.cgeo = 0;
  }
  check.Warn(size.ntun < 0, "Warning: Ntun = %g is negative.\n", size.ntun);
  check.Warn(size.ndiode < 0, "Warning: Ndiode = %g is negative.\n", size.ndiode);
  check.Warn(size.isbjt < 0, "Warning: Isbjt = %g is negative.\n", size.isbjt);
  check.Warn(size.isdif < 0, "Warning: Isdif = %g is negative.\n", size.isdif);
  check.Warn(size.isrec < 0, "Warning: Isrec = %g is negative.\n", size.isrec);
  check.Warn(size.istun < 0, "Warning: Istun = %g is negative.\n", size.istun);
  check.Warn(p.tt < 0, "Warning: Tt = %g is negative.\n", p.tt);
  check.Warn(p.csdmin < 0, "Warning: Csdmin = %g is negative.\n", p.csdmin);
  check.Warn(p.csdesw < 0, "Warning: Csdesw = %g is negative.\n", p.csdesw);
  check.Warn(p.asd < 0, "Warning: Asd = %g should be within (0, 1).\n", p.asd);
  check.Warn(p.rth0 < 0, "Warning: Rth0 = %g is negative.\n", p.rth0);
  check.Warn(p.cth0 < 0, "Warning: Cth0 = %g is negative.\n", p.cth0);
  check.Warn(p.rbody < 0, "Warning: Rbody = %g is negative.\n", p.rbody);
  check.Warn(p.rbsh < 0, "Warning: Rbsh = %g is negative.\n", p.rbsh);
  check.Fail(size.nigc <= 0, "Fatal: nigc = %g is non-positive.\n", size.nigc);
  check.Fail(size.poxedge <= 0, "Fatal: poxedge = %g is non-positive.\n", size.poxedge);
  check.Fail(size.pigcd <= 0, "Fatal: pigcd = %g is non-positive.\n", size.pigcd);
  check.Warn(p.wth0 < 0, "Warning:  Wth0 = %g is negative.\n", p.wth0);
  check.Warn(p.rhalo < 0, "Warning:  Rhalo = %g is negative.\n", p.rhalo);
  check.Warn(p.ntox < 0, "Warning:  Ntox = %g is negative.\n", p.ntox);
  check.Warn(p.toxref < 0, "Warning:  Toxref = %g is negative.\n", p.toxref);
  check.Warn(p.ebg < 0, "Warning:  Ebg = %g is negative.\n", p.ebg);
  check.Warn(p.vevb < 0, "Warning:  Vevb = %g is negative.\n", p.vevb);
  check.Warn(size.alphagb1 < 0, "Warning:  AlphaGB1 = %g is negative.\n", size.alphagb1);
  check.Warn(size.betagb1 < 0, "Warning:  BetaGB1 = %g is negative.\n", size.betagb1);
  check.Warn(p.vgb1 < 0, "Warning:  Vgb1 = %g is negative.\n", p.vgb1);
  check.Warn(p.vecb < 0, "Warning:  Vecb = %g is negative.\n", p.vecb);
  check.Warn(size.alphagb2 < 0, "Warning:  AlphaGB2 = %g is negative.\n", size.alphagb2);
  check.Warn(size.betagb2 < 0, "Warning:  BetaGB2 = %g is negative.\n", size.betagb2);
  check.Warn(p.vgb2 < 0, "Warning:  Vgb2 = %g is negative.\n", p.vgb2);
  check.Fail(!toxqmBad && p.toxqm <= 0, "Fatal: Toxqm = %g is not positive.\n", p.toxqm);
  check.Warn(p.voxh < 0, "Warning:  Voxh = %g is negative.\n", p.voxh);
  check.Fail(p.deltavox <= 0, "Fatal: Deltavox = %g is not positive.\n", p.deltavox);
  // These values are reported when negative but not changed, and they do not make the result
  // fatal.
  const std::pair<Real, const char*> negatives[] = {
      {size.k1w1, "K1w1"},     {size.k1w2, "K1w2"},     {size.ketas, "Ketas"}, {p.dwbc, "Dwbc"},
      {size.beta0, "Beta0"},   {size.beta1, "Beta1"},   {size.beta2, "Beta2"}, {p.tii, "Tii"},
      {size.lii, "Lii"},       {size.sii1, "Sii1"},     {size.sii2, "Sii2"},   {size.siid, "Siid"},
      {size.fbjtii, "fbjtii"}, {size.vrec0, "Vrec0"},   {size.vtun0, "Vtun0"}, {size.nbjt, "Nbjt"},
      {size.aely, "Aely"},     {size.ahli, "Ahli"},     {p.rbody, "Rbody"},    {p.rbsh, "Rbsh"},
      {size.ntrecf, "Ntrecf"}, {size.ntrecr, "Ntrecr"}, {p.tcjswg, "Tcjswg"},  {p.tpbswg, "Tpbswg"}};
  for (const auto& [value, name] : negatives) {
    if (value < 0) log.Printf("Warning:  %s = %g is negative.\n", name, value);
  }
  if (size.acde < 0.1 || size.acde > 1.6) log.Printf("Warning:  Acde = %g is out of range.\n", size.acde);
  if (size.moin < 5 || size.moin > 25) log.Printf("Warning:  Moin = %g is out of range.\n", size.moin);
  check.Warn(p.dlbg < 0, "Warning:  dlbg = %g is negative.\n", p.dlbg);
  check.Warn(size.agidl < 0, "Warning:  Agidl = %g is negative.\n", size.agidl);
  check.Warn(size.bgidl < 0, "Warning:  Bgidl = %g is negative.\n", size.bgidl);
  check.Warn(size.ngidl < 0, "Warning:  Ngidl = %g is negative.\n", size.ngidl);
  check.Warn(size.esatii < 0, "Warning: Esatii = %g should be positive.\n", size.esatii);
  if (size.xj > p.tsi) log.Printf("Warning: Xj = %g is thicker than Tsi = %g.\n", size.xj, p.tsi);
  if (model.capmod < 2) log.Printf("Warning: capMod < 2 is not supported by BSIM3SOI.\n");
  return check.fatal;
}

}  // namespace orvane::ORVANE_PRECISION
