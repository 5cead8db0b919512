// The set-up of the BSIM3 devices, their values for each size and temperature, and the check of a card.
#include "engine/models/bsim3/bsim3.h"

#include "engine/devices/card_values.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// This is also the version assumed for a card that names none.
constexpr char kSupportedVersion[] = "3.3.0";
constexpr Real kExpThreshold = 34;
// This equals e^-34, the exponential at -kExpThreshold, so RollOff has no jump where it changes
// from the exponential to the constant. Change the two together.
constexpr Real kMinExp = 1.713908431e-15;

using B = Bsim3Binned;

// Fills in what the card left out. Later code dereferences toxm, tnom, dlc, dwc, the overlaps and
// their like without a test, so this must run before any instance is set up or warmed. The order
// inside matters as well: cox, dlc and dwc have to be ready before the overlap capacitances use
// them.
void SetModelDefaults(Bsim3Model& model, const SimCircuit& circuit) {
  Bsim3Card& card = model.card;
  RepairSwitch(model.acnqsMod, {0, 1}, 0, "acnqsMod", circuit.log);
  // Without a charge model the charges of the last one would be stamped.
  RepairSwitch(model.capMod, {0, 1, 2, 3}, 3, "capMod", circuit.log);
  // Unlike the two switches above, a value out of range is kept here and merely reported.
  if (model.noiMod < 1 || model.noiMod > 6) {
    circuit.log.Printf("Warning: noiMod = %d is not one of 1 to 6; the model has no channel noise.\n", model.noiMod);
  }
  if (model.nlev < 0 || model.nlev > 3) {
    circuit.log.Printf("Warning: nlev = %d is not one of 0 to 3; the model has no flicker noise.\n", model.nlev);
  }
  model.cox = kCompactOxidePermittivity / model.tox;
  if (!model.toxm) model.toxm = model.tox;
  card.Default(&B::dsub, card.base.drout);
  // The threshold carries the sign of the polarity. FillSizeSet multiplies it by the polarity, so
  // a p-channel -0.7 is worked with as +0.7.
  card.Default(&B::vth0, model.polarity > 0 ? 0.7 : -0.7);
  // With mobMod 3 the coefficients uc and uc1 are on a scale 1e9 times larger, so the default has
  // to follow the switch: -0.0465 against -4.65e-11.
  card.Default(&B::uc, model.mobMod == 3 ? -0.0465 : -4.65e-11);
  card.Default(&B::uc1, model.mobMod == 3 ? -0.056 : -5.6e-11);
  card.Default(&B::u0, model.polarity > 0 ? 0.067 : 0.025);
  // The fringe capacitance per metre of width grows with the logarithm of 0.4 um over the oxide
  // thickness. For tox = 1e-8 the logarithm is ln(41), about 3.71.
  card.Default(&B::cf, 2 * kCompactOxidePermittivity / kPi * std::log(1 + 0.4e-6 / model.tox));
  if (!model.tnom) model.tnom = circuit.nominalTemperature;
  // The terms for the capacitance size fall back to those for the current size. A card that gives
  // none of them, nor dlc or dwc, gets the same effective length and width for both.
  if (!model.llc) model.llc = model.ll;
  if (!model.lwc) model.lwc = model.lw;
  if (!model.lwlc) model.lwlc = model.lwl;
  if (!model.wlc) model.wlc = model.wl;
  if (!model.wwc) model.wwc = model.ww;
  if (!model.wwlc) model.wwlc = model.wwl;
  if (!model.dwc) model.dwc = model.wint;
  // This has to be noted before the next line fills dlc from lint. Otherwise overlap would take
  // the fallback for a given value and choose the wrong formula.
  const bool dlcGiven = model.dlc.has_value();
  if (!model.dlc) model.dlc = model.lint;
  // A given positive dlc yields dlc * cox less the cgdl or cgsl term; otherwise the overlap is
  // estimated as 0.6 of the junction depth. The first form turns negative when the subtracted term
  // is the larger one, which Bsim3CheckModel clamps if paramChk is 1.
  const auto overlap = [&](Real lengthTerm) {
    return dlcGiven && *model.dlc > 0 ? *model.dlc * model.cox - lengthTerm : 0.6 * card.base.xj * model.cox;
  };
  if (!model.cgdo) model.cgdo = overlap(card.base.cgdl);
  if (!model.cgso) model.cgso = overlap(card.base.cgsl);
  if (!model.cgbo) model.cgbo = 2 * *model.dwc * model.cox;
  if (!model.cjswg) model.cjswg = model.cjsw;
  if (!model.pbswg) model.pbswg = model.pbsw;
  if (!model.mjswg) model.mjswg = model.mjsw;
}

// Reads the model's switches and resistances, so SetModelDefaults must have run on that model.
void SetUpInstance(const Bsim3Model& model, Bsim3Instance& mos, SimCircuit& circuit) {
  if (mos.m <= 0) FatalError("%s: m=%g mfactor must be positive definite.", mos.DisplayName(), mos.m);
  mos.polarity = model.polarity;
  circuit.topology.RecordNodePair(mos.nodes[kBsim3S], mos.nodes[kBsim3D]);
  circuit.states.Allocate(mos.state);
  if (!mos.nqsMod) mos.nqsMod = model.nqsMod;
  // A device value other than 0 or 1 is discarded, and the fallback below then takes the model's
  // switch, which SetModelDefaults has already checked.
  if (mos.acnqsMod && *mos.acnqsMod != 0 && *mos.acnqsMod != 1) {
    circuit.log.Printf("Warning: acnqsMod has been set to its global value %d.\n", model.acnqsMod);
    mos.acnqsMod.reset();
  }
  if (!mos.acnqsMod) mos.acnqsMod = model.acnqsMod;

  // The first four entries are the outer terminals. The inner drain, the inner source and the
  // charge node follow from the steps below, and Bind needs all of them.
  std::array<Equation, kBsim3NodeCount> nodes{};
  std::copy_n(mos.nodes.begin(), 4, nodes.begin());
  // The test must agree with the choice in Bsim3Temperature, where rsh * nrd is used if positive
  // and rd otherwise. The 1 or 0 handed to Setup tells whether there is a resistance; its value is
  // set at each temperature.
  const bool drainResistance = model.rsh * mos.nrd > 0 || model.rd > 0;
  const bool sourceResistance = model.rsh * mos.nrs > 0 || model.rs > 0;
  nodes[kBsim3Dp] = mos.drainResistance.Setup(circuit, mos, nodes[kBsim3D], "drain", drainResistance ? 1 : 0);
  nodes[kBsim3Sp] = mos.sourceResistance.Setup(circuit, mos, nodes[kBsim3S], "source", sourceResistance ? 1 : 0);
  mos.hasChargeNode = *mos.nqsMod != 0;
  // The charge is an extra unknown of the equations, made when nqsMod is not zero. Otherwise its
  // place is tied to ground, so the stamps keep one layout.
  nodes[kBsim3Q] = mos.hasChargeNode ? circuit.unknowns.MakeInternalNode(mos, "charge") : kGround;
  constexpr int kNone = Bsim3Stamps::kNoNode;
  // The controlling voltages of gate, drain and bulk are taken against the inner source, not the
  // outer terminal, so the resistances must be set up first. The charge node has no partner.
  mos.stamps.Bind(circuit, nodes, {{{kBsim3G, kBsim3Sp}, {kBsim3Dp, kBsim3Sp}, {kBsim3B, kBsim3Sp}, {kBsim3Q, kNone}}},
                  {kBsim3Dp, kBsim3G, kBsim3Sp, kBsim3B, kBsim3Q});
}

// The junction parameters at the circuit's temperature.
void WarmModel(Bsim3Model& model, const SimCircuit& circuit) {
  RunLog& log = circuit.log;
  // The floor is written back into the model, so a second temperature finds 0.1 and does not
  // repeat the message.
  const auto raise = [&](Real& potential, const char* message) {
    if (potential >= 0.1) return;
    potential = 0.1;
    log.Printf("%s", message);
  };
  raise(model.pb, "Given pb is less than 0.1. Pb is set to 0.1.\n");
  raise(model.pbsw, "Given pbsw is less than 0.1. Pbsw is set to 0.1.\n");
  raise(*model.pbswg, "Given pbswg is less than 0.1. Pbswg is set to 0.1.\n");
  // The size sets hold values for one temperature and must be computed anew. Until
  // Bsim3Temperature assigns them again, the size pointers of the instances must not be used.
  model.sizes.Clear();

  auto& warm = model.warm;
  const Real temp = circuit.temperature;
  const Real tnom = *model.tnom;
  // Both the thermal voltage and the saturation current are fixed numbers here, so this limit does
  // not move with the circuit's temperature.
  warm.vcrit = CriticalVoltage(kLimitingVt, 1e-14, circuit.options.zcrit);
  // Multiplied by the root of a depletion depth, this gives the length over which the
  // short-channel effects fade; FillSizeSet does so with sqrtXdep0.
  warm.factor1 = std::sqrt(kCompactSiliconPermittivity / kCompactOxidePermittivity * model.tox);
  warm.ratio = temp / tnom;
  warm.vtm0 = kCompactBoltzmannOverCharge * tnom;
  warm.vtm = kCompactBoltzmannOverCharge * temp;
  // The band gap of silicon in electronvolts, first at the nominal temperature, then at the
  // circuit's. At 300.15 K it is about 1.115.
  const Real eg0 = 1.16 - 7.02e-4 * tnom * tnom / (tnom + 1108);
  const Real eg = 1.16 - 7.02e-4 * temp * temp / (temp + 1108);
  // The carrier density belongs to tnom, not to the circuit's temperature. At tnom = 300.15 the
  // exponent is close to 0 and the result close to 1.45e10 per cubic centimetre.
  warm.ni = 1.45e10 * (tnom / 300.15) * std::sqrt(tnom / 300.15) * std::exp(21.5565981 - eg0 / (2 * warm.vtm0));
  Real saturationFactor = 1;
  if (temp != tnom) {
    saturationFactor = std::exp((eg0 / warm.vtm0 - eg / warm.vtm + model.xti * std::log(warm.ratio)) / model.nj);
  }
  // A negative current density on the card becomes 0, which SetJunction has to cope with.
  warm.jsTemp = Max(model.js * saturationFactor, 0);
  warm.jswTemp = Max(model.jsw * saturationFactor, 0);

  const Real rise = temp - tnom;
  // The change with temperature is linear: a coefficient of 0.001 and a rise of 100 give 1.1 times
  // the nominal value. Below a factor of -1 the result would change sign, as with -0.02 and 100,
  // so it becomes 0. A capacitance that was not positive anyway is zeroed without a message.
  const auto capacitance = [&](Real perUnit, Real coefficient, const char* message) {
    const Real factor = coefficient * rise;
    if (factor >= -1) return perUnit * (1 + factor);
    if (perUnit > 0) log.Printf("%s", message);
    return Real(0);
  };
  warm.cjTemp =
      capacitance(model.cj, model.tcj, "Temperature effect has caused cj to be negative. Cj is clamped to zero.\n");
  warm.cjswTemp = capacitance(model.cjsw, model.tcjsw,
                              "Temperature effect has caused cjsw to be negative. Cjsw is clamped to zero.\n");
  warm.cjswgTemp = capacitance(*model.cjswg, model.tcjswg,
                               "Temperature effect has caused cjswg to be negative. Cjswg is clamped to zero.\n");
  // The potentials fall linearly with the temperature rise: pb = 1 with tpb = 0.002 and a rise of
  // 100 gives 0.8. The floor goes into warm and leaves the card's value alone, so each temperature
  // starts from the card.
  warm.phiB = model.pb - model.tpb * rise;
  if (warm.phiB < 0.01) {
    warm.phiB = 0.01;
    log.Printf("Temperature effect has caused pb to be less than 0.01. Pb is clamped to 0.01.\n");
  }
  warm.phiBSW = model.pbsw - model.tpbsw * rise;
  if (warm.phiBSW <= 0.01) {
    warm.phiBSW = 0.01;
    log.Printf("Temperature effect has caused pbsw to be less than 0.01. Pbsw is clamped to 0.01.\n");
  }
  warm.phiBSWG = *model.pbswg - model.tpbswg * rise;
  if (warm.phiBSWG <= 0.01) {
    warm.phiBSWG = 0.01;
    log.Printf("Temperature effect has caused pbswg to be less than 0.01. Pbswg is clamped to 0.01.\n");
  }
}

// After the card's own check, which may have clamped the overlaps: what is left that no device can have. Below zero
// the capacitances still hold a charge that a fitted card may use.
void RequireMeaningfulCard(const Bsim3Model& model, const Bsim3SizeParamSet& size) {
  const std::string owner = model.DisplayName();
  // A ckappa that is not positive is tolerated when capMod is 0. It is read from the size set, as
  // is cf below, because binning may give each size its own value.
  RequirePositive(owner, {{"nj", model.nj}, {"ckappa", size.ckappa, model.capMod != 0}});
  RequireCapacitanceMagnitude(owner, {{"cj", model.cj},
                                      {"cjsw", model.cjsw},
                                      {"cjswg", *model.cjswg},
                                      {"cgso", *model.cgso},
                                      {"cgdo", *model.cgdo},
                                      {"cgbo", *model.cgbo},
                                      {"cf", size.cf}});
  RequireSizeCapacitances(owner, size);
}

// Published: the short-channel factor (1 + 2·e^x)·e^x of the threshold roll-off, with its exponent bounded.
Real RollOff(Real exponent) {
  // An exponent of 0 gives 3, and -1 gives about 0.64. No upper bound is needed: the callers pass
  // negated products of dvt1 or dvt1w with positive sizes, and Bsim3CheckModel refuses negative
  // values of both.
  const Real t1 = exponent > -kExpThreshold ? std::exp(exponent) : kMinExp;
  return t1 * (1 + 2 * t1);
}

// The result is shared by the devices of this model with the same w and l. The instance passed in
// is the first of them: its name appears in the messages, and its perimeters are the ones checked.
// The model is not const because the check may clamp some of its values. The order is size,
// binning, temperature, check, and then what is derived from checked values.
void FillSizeSet(Bsim3Model& model, const Bsim3Instance& mos, Bsim3SizeParamSet& size, SimCircuit& circuit) {
  const auto& warm = model.warm;
  const Bsim3Card& card = model.card;
  // The effective size.
  const Real t0 = std::pow(mos.l, model.lln);
  // The powers of l and w are shared by the offsets for current and capacitance, which differ in
  // their coefficients alone.
  const Real t1 = std::pow(mos.w, model.lwn);
  const Real dl = SizeOffset(model.lint, model.ll, model.lw, model.lwl, t0, t1);
  const Real dlc = SizeOffset(*model.dlc, *model.llc, *model.lwc, *model.lwlc, t0, t1);
  const Real t2 = std::pow(mos.l, model.wln);
  const Real t3 = std::pow(mos.w, model.wwn);
  const Real dw = SizeOffset(model.wint, model.wl, model.ww, model.wwl, t2, t3);
  const Real dwc = SizeOffset(*model.dwc, *model.wlc, *model.wwc, *model.wwlc, t2, t3);
  // The offset is taken off at both ends: l = 1e-6 with dl = 5e-8 leaves 9e-7.
  const Real leff = mos.l - 2 * dl;
  const Real weff = mos.w - 2 * dw;
  const Real leffCV = mos.l - 2 * dlc;
  const Real weffCV = mos.w - 2 * dwc;
  const std::string instance = mos.DisplayName();
  // These stops come before binning and the divisions and powers below, which need positive sizes.
  if (leff <= 0) FatalError("BSIM3: mosfet %s, model %s: Effective channel length <= 0", instance, model.name);
  if (weff <= 0) FatalError("BSIM3: mosfet %s, model %s: Effective channel width <= 0", instance, model.name);
  if (leffCV <= 0) {
    FatalError("BSIM3: mosfet %s, model %s: Effective channel length for C-V <= 0", instance, model.name);
  }
  if (weffCV <= 0) {
    FatalError("BSIM3: mosfet %s, model %s: Effective channel width for C-V <= 0", instance, model.name);
  }

  // Binning.
  static_cast<Bsim3Binned&>(size) = card.AtSize(leff, weff, model.binUnit);
  // Bsim3CheckModel reads leff and weff from the set, so they must be stored before it is called.
  size.leff = leff;
  size.weff = weff;
  size.leffCV = leffCV;
  size.weffCV = weffCV;

  // At the temperature.
  const Real ratio = warm.ratio;
  // The width enters in micrometres, raised to wr: 10 um with wr = 1 gives 10.
  WarmChannel(size, ratio, std::pow(weff * 1e6, size.wr));
  // With clc = 1e-7, leffCV = 1e-6 and cle = 0.6 this is 1 + 0.1^0.6, about 1.25.
  size.abulkCVfactor = 1 + std::pow(size.clc / leffCV, size.cle);

  // The check does more than report: it may change dtoxcv and the overlaps in the model, and a1,
  // a2, rdsw and rds0 in the set. What depends on them has to be computed after it.
  if (Bsim3CheckModel(model, mos, size, circuit)) {
    FatalError("Fatal error(s) detected during BSIM3V3.2 parameter checking for %s in model %s", instance, model.name);
  }
  RequireMeaningfulCard(model, size);

  // The overlaps per metre become capacitances of this size. Gate-drain and gate-source include
  // the fringe part and scale with the width, gate-bulk with the length.
  size.cgdo = (*model.cgdo + size.cf) * weffCV;
  size.cgso = (*model.cgso + size.cf) * weffCV;
  size.cgbo = *model.cgbo * leffCV;
  size.tconst = size.u0temp * size.elm / (model.cox * weffCV * leffCV * leffCV * leffCV);

  const bool k1Given = card.Given(&B::k1);
  const bool k2Given = card.Given(&B::k2);
  // This inverts the formula for gamma1 further down, since 1 / 5.753e-12 squared is about
  // 3.021e22. It must precede the surface potential, ldeb and acde, which depend on the doping.
  if (!card.Given(&B::nch) && card.Given(&B::gamma1)) size.nch = 3.021e22 * Square(size.gamma1 * model.cox);
  const Real vtm0 = warm.vtm0;
  SetSurfacePotential(size, vtm0, warm.ni, model.tox);
  // The factor 1e6 turns the doping from per cubic centimetre into per cubic metre.
  size.ldeb = std::sqrt(kCompactSiliconPermittivity * vtm0 / (kCompactCharge * size.nch * 1e6)) / 3;
  // Sixteen times the reference doping, 3.2e17, halves acde. The value is scaled in place, so this
  // may run just once for a set, and the range test in Bsim3CheckModel sees it unscaled.
  size.acde *= std::pow(size.nch / 2e16, -0.25);

  RunLog& log = circuit.log;
  // If the card gives k1 or k2, the body effect comes from them and a missing one is filled in.
  // The doping profile is then not used for it, and the log names each given parameter that loses
  // its effect.
  if (k1Given || k2Given) {
    DefaultOtherBodyEffect(log, k1Given, k2Given, size.k1, size.k2);
    if (card.Given(&B::nsub)) log.Printf("Warning: nsub is ignored because k1 or k2 is given.\n");
    if (card.Given(&B::xt)) log.Printf("Warning: xt is ignored because k1 or k2 is given.\n");
    if (card.Given(&B::vbx)) log.Printf("Warning: vbx is ignored because k1 or k2 is given.\n");
    if (card.Given(&B::gamma1)) log.Printf("Warning: gamma1 is ignored because k1 or k2 is given.\n");
    if (card.Given(&B::gamma2)) log.Printf("Warning: gamma2 is ignored because k1 or k2 is given.\n");
  } else {
    // With phi = 0.8, nch = 1.7e17 and xt = 1.55e-7 this is 0.8 - 3.16, about -2.36.
    if (!card.Given(&B::vbx)) size.vbx = size.phi - 7.7348e-4 * size.nch * size.xt * size.xt;
    // Both body biases are wanted as zero or negative, so a positive value on the card is taken as
    // a magnitude.
    if (size.vbx > 0) size.vbx = -size.vbx;
    if (size.vbm > 0) size.vbm = -size.vbm;
    if (!card.Given(&B::gamma1)) size.gamma1 = 5.753e-12 * std::sqrt(size.nch) / model.cox;
    if (!card.Given(&B::gamma2)) size.gamma2 = 5.753e-12 * std::sqrt(size.nsub) / model.cox;
    const BodyEffect effect = BodyEffectOfDoping(size.phi, size.sqrtPhi, size.gamma1, size.gamma2, size.vbx, size.vbm);
    size.k1 = effect.k1;
    size.k2 = effect.k2;
  }
  size.vbsc = BodyBiasLimit(size.k1, size.k2, size.phi, size.vbm);

  const int type = model.polarity;
  // The pair is tied by vth0 = vfb + phi + k1 * sqrtPhi, with the polarity's sign on vth0. A given
  // vth0 of 0.7 with phi = 0.8 and k1 = 0.5 yields vfb of about -0.55. With neither given, vfb is
  // -1 and vth0 follows from it, so vfb must be settled first. If both are given, both stay.
  if (!card.Given(&B::vfb)) {
    size.vfb = card.Given(&B::vth0) ? type * size.vth0 - size.phi - size.k1 * size.sqrtPhi : -1;
  }
  if (!card.Given(&B::vth0)) size.vth0 = type * (size.vfb + size.phi + size.k1 * size.sqrtPhi);
  // The body-effect coefficients belong to the oxide thickness toxm and are scaled to tox. With
  // toxm left out the factor is 1.
  size.k1ox = size.k1 * model.tox / *model.toxm;
  size.k2ox = size.k2 * model.tox / *model.toxm;

  const Real depth = std::sqrt(kCompactSiliconPermittivity / kCompactOxidePermittivity * model.tox * size.xdep0);
  const DiblRollOff dibl = DiblRollOffs(size.dsub, size.drout, size.pdiblc1, size.pdiblc2, leff, depth);
  size.theta0vb0 = dibl.threshold;
  size.thetaRout = dibl.outputResistance;

  // The zero-bias flat-band voltage of the capacitance models.
  const Real tmp1 = size.vbi - size.phi;
  const Real tmp2 = warm.factor1 * size.sqrtXdep0;
  // Both roll-offs fade as the channel grows. For dvt1 = 0.53 and leff ten times tmp2 the exponent
  // is -2.65 and RollOff gives about 0.08.
  const Real narrow = size.dvt0w * RollOff(-0.5 * size.dvt1w * weff * leff / tmp2) * tmp1;
  const Real shortChannel = size.dvt0 * RollOff(-0.5 * size.dvt1 * leff / tmp2) * tmp1;
  // The check has ruled out weff + w0 = 0 and reset dtoxcv if it would have used up the whole
  // oxide.
  const Real width = (model.tox - model.dtoxcv) * size.phi / (weff + size.w0);
  // The check refuses nlx below -leff, so the root's argument is not negative. The kt1 part is the
  // shift with temperature and vanishes at tnom, where ratio is 1.
  const Real lateral =
      size.k1ox * (std::sqrt(1 + size.nlx / leff) - 1) * size.sqrtPhi + (size.kt1 + size.kt1l / leff) * (ratio - 1);
  const Real vth = type * size.vth0 - narrow - shortChannel + size.k3 * width + lateral;
  // Taking phi and the body term off the zero-bias threshold leaves the flat-band voltage, the
  // same relation as for vfb above.
  size.vfbzb = vth - size.phi - size.k1 * size.sqrtPhi;
}

// The saturation current of a junction, and where its current continues on a straight line.
void SetJunction(const Bsim3Model& model, Real area, Real perimeter, Real& saturation, Real& knee, Real& atKnee) {
  // A junction without area and perimeter still gets a tiny current of 1e-14.
  saturation = area > 0 || perimeter > 0 ? area * model.warm.jsTemp + perimeter * model.warm.jswTemp : 1e-14;
  // With no saturation current or with ijth = 0 there is no knee, and knee and atKnee keep their
  // earlier values. Going on with a zero current would divide by it.
  if (saturation <= 0 || model.ijth <= 0) return;
  const Real nvtm = model.warm.vtm * model.nj;
  // The knee is where the exponential reaches ijth plus the saturation current. With ijth = 0.1, a
  // saturation current of 1e-14 and nvtm = 0.02585 it lies at about 0.77 V.
  knee = nvtm * std::log(model.ijth / saturation + 1);
  atKnee = saturation * std::exp(knee / nvtm);
}

}  // namespace

// The models are completed before the first instance is set up, because the instances copy
// switches and the polarity from them.
void Bsim3Setup(Bsim3Models& models, SimCircuit& circuit) {
  for (Bsim3Model& model : models.models) SetModelDefaults(model, circuit);
  ForEachListedInstance(models,
                        [&](const Bsim3Model& model, Bsim3Instance& mos) { SetUpInstance(model, mos, circuit); });
}

// Needs Bsim3Setup to have run, and may be repeated for another temperature. The models are warmed
// first, since the size sets and junctions read warm.
void Bsim3Temperature(Bsim3Models& models, SimCircuit& circuit) {
  for (Bsim3Model& model : models.models) WarmModel(model, circuit);
  for (auto& block : models.blocks) {
    Bsim3Model& model = *block.model;
    for (Bsim3Instance& mos : block.instances) {
      // Devices of equal w and l get the same set, and the costly fill runs for the first one. The
      // instance keeps a pointer into model.sizes, so a set must stay in place while others are
      // added.
      auto [size, isNew] = model.sizes.Find(mos.w, mos.l);
      if (isNew) FillSizeSet(model, mos, *size, circuit);
      mos.size = size;
      // The sheet resistance times the squares comes first: rsh = 5 with nrd = 2 gives 10. If that
      // product is not positive, the fixed rd or rs is used.
      Real drain = model.rsh * mos.nrd;
      if (drain <= 0) drain = model.rd;
      Real source = model.rsh * mos.nrs;
      if (source <= 0) source = model.rs;
      mos.drainResistance.Set(drain, mos.m);
      mos.sourceResistance.Set(source, mos.m);
      SetJunction(model, mos.as, mos.ps, mos.sourceSaturation, mos.vjsm, mos.isEvjsm);
      SetJunction(model, mos.ad, mos.pd, mos.drainSaturation, mos.vjdm, mos.isEvjdm);
    }
  }
}

// Returns true if the card cannot be used. It carries on after a failed test, so that the log
// shows the other complaints too, and leaves the stop to FillSizeSet. The set must already hold
// its binned values, leff and weff.
bool Bsim3CheckModel(Bsim3Model& model, const Bsim3Instance& instance, Bsim3SizeParamSet& size, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  const std::string_view version = model.version ? std::string_view(*model.version) : kSupportedVersion;
  // Another version is reported, but the run goes on with the same equations.
  if (!IsCompatibleVersion(kSupportedVersion, version)) {
    log.Printf("Warning: Orvane supports BSIM3 version %s. Your model specified an unrecognized version: %s\n",
               kSupportedVersion, version);
  }
  ParameterCheck check{log};
  const Real leff = size.leff;
  const Real weff = size.weff;
  check.Fail(size.nlx < -leff, "Fatal: Nlx = %g is less than -Leff.\n", size.nlx);
  check.Fail(model.tox <= 0, "Fatal: Tox = %g is not positive.\n", model.tox);
  check.Fail(*model.toxm <= 0, "Fatal: Toxm = %g is not positive.\n", *model.toxm);
  // The noise length loses lintnoi at both ends: leff = 1e-7 with lintnoi = 6e-8 would leave
  // -2e-8.
  check.Fail(model.lintnoi > leff / 2, "Fatal: Lintnoi = %g is too large - Leff for noise is negative.\n",
             model.lintnoi);
  check.Fail(size.nch <= 0, "Fatal: Nch = %g is not positive.\n", size.nch);
  check.Fail(size.nsub <= 0, "Fatal: Nsub = %g is not positive.\n", size.nsub);
  check.Fail(size.ngate < 0, "Fatal: Ngate = %g is not positive.\n", size.ngate);
  check.Fail(size.ngate > 1e25, "Fatal: Ngate = %g is too high.\n", size.ngate);
  check.Fail(size.xj <= 0, "Fatal: Xj = %g is not positive.\n", size.xj);
  check.Fail(size.dvt1 < 0, "Fatal: Dvt1 = %g is negative.\n", size.dvt1);
  check.Fail(size.dvt1w < 0, "Fatal: Dvt1w = %g is negative.\n", size.dvt1w);
  // FillSizeSet divides by this sum for the narrow-width part of the threshold.
  if (size.w0 == -weff) {
    log.Printf("Fatal: (W0 + Weff) = 0 causing divided-by-zero.\n");
    check.fatal = true;
  }
  if (FailsCoreChannel(log, size)) check.fatal = true;
  check.Warn(size.pscbe2 <= 0, "Warning: Pscbe2 = %g is not positive.\n", size.pscbe2);
  // The perimeters matter to the capacitances only if there is a sidewall part, so devices without
  // one are spared the warnings.
  if (model.cjsw > 0 || *model.cjswg > 0) {
    check.Warn(instance.pd < weff, "Warning: Pd = %g is less than W.\n", instance.pd);
    check.Warn(instance.ps < weff, "Warning: Ps = %g is less than W.\n", instance.ps);
  }
  check.Warn(size.noff < 0.1, "Warning: Noff = %g is too small.\n", size.noff);
  check.Warn(size.noff > 4.0, "Warning: Noff = %g is too large.\n", size.noff);
  check.Warn(size.voffcv < -0.5, "Warning: Voffcv = %g is too small.\n", size.voffcv);
  check.Warn(size.voffcv > 0.5, "Warning: Voffcv = %g is too large.\n", size.voffcv);
  check.Fail(model.ijth < 0, "Fatal: Ijth = %g cannot be negative.\n", model.ijth);
  check.Fail(size.clc < 0, "Fatal: Clc = %g is negative.\n", size.clc);
  check.Warn(size.moin < 5.0, "Warning: Moin = %g is too small.\n", size.moin);
  check.Warn(size.moin > 25.0, "Warning: Moin = %g is too large.\n", size.moin);
  if (model.capMod == 3) {
    check.Warn(size.acde < 0.4, "Warning:  Acde = %g is too small.\n", size.acde);
    check.Warn(size.acde > 1.6, "Warning:  Acde = %g is too large.\n", size.acde);
  }
  // A thinner oxide for the charges than for the current would leave none at all.
  if (model.tox - model.dtoxcv <= 0) {
    log.Printf("Error: tox - dtoxcv <= 0.  Setting dtoxcv equal to zero.\n");
    model.dtoxcv = 0;
  }
  // The fatal tests above apply to each card; the advice and the clamps below are asked for with
  // paramChk = 1. Without it a negative overlap stays as it is and goes on to
  // RequireMeaningfulCard.
  if (model.paramChk != 1) return check.fatal;

  WarnCoreSizes(log, size, model.tox);
  if (size.nsub <= 1e14) {
    log.Printf("Warning: Nsub = %g may be too small.\n", size.nsub);
  } else if (size.nsub >= 1e21) {
    log.Printf("Warning: Nsub = %g may be too large.\n", size.nsub);
  }
  WarnCoreShape(log, size);
  // The upper clamp changes two values: a2 = 1.2 becomes 1 and a1 becomes 0 with it.
  if (size.a2 < 0.01) {
    log.Printf("Warning: A2 = %g is too small. Setting to 0.01.\n", size.a2);
    size.a2 = 0.01;
  } else if (size.a2 > 1) {
    log.Printf("Warning: A2 = %g is larger than 1. Setting A2 1 and A1 to 0.\n", size.a2);
    size.a2 = 1;
    size.a1 = 0;
  }
  // A negative rdsw takes rds0 down with it. A valid rdsw can still have a negative rds0 at this
  // temperature, and then rds0 alone is zeroed.
  if (size.rdsw < 0) {
    log.Printf("Warning: Rdsw = %g is negative. Setting to zero.\n", size.rdsw);
    size.rdsw = 0;
    size.rds0 = 0;
  } else if (size.rds0 < 0) {
    log.Printf("Warning: Rds at current temperature = %g is negative. Setting to zero.\n", size.rds0);
    size.rds0 = 0;
  }
  WarnCoreSaturation(log, size);
  // The zero is written into the model, so it holds for later sizes as well and the message does
  // not come again. FillSizeSet multiplies the overlaps by the width or length after this call.
  const auto clamp = [&](std::optional<Real>& overlap, const char* format) {
    if (*overlap >= 0) return;
    log.Printf(format, *overlap);
    overlap = 0;
  };
  clamp(model.cgdo, "Warning: cgdo = %g is negative. Setting to zero.\n");
  clamp(model.cgso, "Warning: cgso = %g is negative. Setting to zero.\n");
  clamp(model.cgbo, "Warning: cgbo = %g is negative. Setting to zero.\n");
  return check.fatal;
}

}  // namespace orvane::ORVANE_PRECISION
