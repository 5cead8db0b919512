// The temperature step of the BSIM4 kind: the model's temperature values, then for each instance the set of its
// size (made once for each size in a pass), its own values and the parameter check.
#include "engine/devices/card_values.h"
#include "engine/models/bsim4/bsim4_parts.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using namespace bsim4;

// Recomputes what depends on the circuit's temperature, first for all models and then for their
// instances. ModelTemperature repairs card values, derives the oxide, band gap and junction
// quantities, and empties the model's table of sizes. The instance loop fills that table again on
// demand, and instances of equal size share one entry. Each instance then gets its own values and
// is checked, so a card that no device can have stops the run here and not during the solution.
constexpr Real kBoq = 8.617087e-5;
// Enters only vcrit; the model's own thermal voltages are built from kBoq.
constexpr Real kVt0 = 0.025864952917090102;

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
    // The repair is written back to the card's field, so a second pass finds 0.1 and stays silent.
    // It comes before the shift by temperature further down, which starts from these fields.
    if (m.*floor.value < 0.1) {
      m.*floor.value = 0.1;
      log.Printf("%s", floor.message);
    }
  }
  if (m.mtrlmod == 0) {
    if (m.Given(B4::toxe) && m.Given(B4::toxp) && m.Given(B4::dtox) && m.toxe != m.toxp + m.dtox) {
      log.Printf("Warning: toxe, toxp and dtox all given and toxe != toxp + dtox; dtox ignored.\n");
    } else if (m.Given(B4::toxe) && !m.Given(B4::toxp)) {
      // The missing thickness is derived from the given one: toxe = 3e-9 with dtox = 5e-10 makes
      // toxp 2.5e-9. If neither is given, both keep the defaults from the set-up.
      m.toxp = m.toxe - m.dtox;
    } else if (!m.Given(B4::toxe) && m.Given(B4::toxp)) {
      m.toxe = m.toxp + m.dtox;
    }
  }
  // With the material model on, the oxide is described by its equivalent thickness eot at a
  // relative permittivity of 3.9, and epsrox and toxe are not used for coxe.
  if (m.mtrlmod != 0) {
    m.epsrox3 = 3.9;
    m.toxeUsed = m.eot;
    m.epssub = kEps0 * m.epsrsub;
  } else {
    m.epsrox3 = m.epsrox;
    m.toxeUsed = m.toxe;
    m.epssub = kEpsSi;
  }
  // With epsrox = 3.9 and a thickness of 3e-9 this is about 0.0115 F/m².
  m.coxe = m.epsrox3 * kEps0 / m.toxeUsed;
  if (m.mtrlmod == 0) m.coxp = m.epsrox * kEps0 / m.toxp;
  const Bsim4Binned& binned = m.card.base;
  // The set-up has already filled dlc from lint, so the test must ask whether the card gave it and
  // not just whether it is positive.
  const bool dlcGiven = m.Given(B4::dlc) && m.dlc > 0;
  // The overlap follows dlc when that is given, less the part that cgdl already covers; otherwise
  // it is taken as 0.6 of the junction depth. With dlc = 1e-8, coxe = 0.0115 and cgdl = 0 it is
  // 1.15e-10 F/m.
  if (!m.Given(B4::cgdo)) m.cgdo = dlcGiven ? m.dlc * m.coxe - binned.cgdl : 0.6 * binned.xj * m.coxe;
  if (!m.Given(B4::cgso)) m.cgso = dlcGiven ? m.dlc * m.coxe - binned.cgsl : 0.6 * binned.xj * m.coxe;
  if (!m.Given(B4::cgbo)) m.cgbo = 2 * m.dwc * m.coxe;
  // The sets hold values at the previous temperature. Clearing them forces a rebuild, and it also
  // means that instances must not use their old sizeSet until the loop in Bsim4Temperature has
  // renewed it.
  m.sizes.Clear();

  const Real tnom = m.tnom;
  // The lower limit on zcrit keeps the division and the logarithm finite when the option is 0.
  m.vcrit = kVt0 * std::log(kVt0 / (Max(circuit.options.zcrit, 0.001) * 1e-14));
  m.factor1 = std::sqrt(m.epssub / (m.epsrox3 * kEps0) * m.toxeUsed);
  m.vtm0 = kBoq * tnom;
  if (m.mtrlmod == 0) {
    // At tnom = 300.15 the gap is 1.16 - 0.0449 = 1.115 eV, for which the exponent in the next
    // line is nearly 0 and ni is about 1.45e10.
    m.eg0 = 1.16 - 7.02e-4 * tnom * tnom / (tnom + 1108);
    m.ni = 1.45e10 * (tnom / 300.15) * std::sqrt(tnom / 300.15) * std::exp(21.5565981 - m.eg0 / (2 * m.vtm0));
  } else {
    m.eg0 = m.bg0sub - m.tbgasub * tnom * tnom / (tnom + m.tbgbsub);
    // 90090.0225 is 300.15 squared, so this is the gap at 300.15 K by the card's own coefficients.
    // At that tnom the exponent vanishes and ni equals ni0sub.
    const Real eg300 = m.bg0sub - m.tbgasub * 90090.0225 / (300.15 + m.tbgbsub);
    m.ni = m.ni0sub * (tnom / 300.15) * std::sqrt(tnom / 300.15) * std::exp((eg300 - m.eg0) / (2 * m.vtm0));
  }
  m.vtm = kBoq * temp;
  m.eg = m.mtrlmod == 0 ? 1.16 - 7.02e-4 * temp * temp / (temp + 1108)
                        : m.bg0sub - m.tbgasub * temp * temp / (temp + m.tbgbsub);
  // At equal temperatures both factors would be 1; the densities are then copied without a detour
  // through exp.
  if (temp != tnom) {
    const Real t0 = m.eg0 / m.vtm0 - m.eg / m.vtm, t1 = std::log(temp / tnom);
    // Source and drain need separate factors because each has its own emission coefficient and
    // temperature exponent.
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
  // A source and drain pair that shares one temperature coefficient, with the fields for the
  // results and a message for each side.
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
    // At t = -1 the linear law reaches zero, and below that it would turn the sign of the
    // capacitance. With a coefficient of 1e-3 and a rise of 100 degrees t is 0.1, so both sides
    // grow by a tenth.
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
    // Goes to a separate field, so the card's value stays the starting point for a pass at another
    // temperature. With pbs = 1, a coefficient of 0.005 and a rise of 250 degrees the line gives
    // -0.25, which is raised to 0.01.
    m.*p.result = m.*p.value - m.*p.coefficient * delTemp;
    if (m.*p.result < 0.01) {
      m.*p.result = 0.01;
      log.Printf("%s", p.message);
    }
  }
  for (const auto& [value, message] :
       {std::pair{&M::ijthdfwd, "Ijthdfwd reset to %g.\n"}, std::pair{&M::ijthsfwd, "Ijthsfwd reset to %g.\n"},
        std::pair{&M::ijthdrev, "Ijthdrev reset to %g.\n"}, std::pair{&M::ijthsrev, "Ijthsrev reset to %g.\n"}}) {
    // Zero counts as unusable here, unlike a field the card left out, which the set-up has filled
    // already.
    if (m.*value <= 0) {
      m.*value = 0.1;
      log.Printf(message, m.*value);
    }
  }
  // The limit depends on the diode mode: mode 2 rejects zero and negative values, mode 0 accepts
  // zero, and mode 1 leaves the value alone.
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
  // These factors move with T/Tnom - 1 and not with degrees: njts = 20 and tnjts = 0.1 at a ratio
  // of 1.1 give 20.2.
  m.njtsstemp = m.njts * (1 + m.tnjts * (tRatio - 1));
  m.njtsswstemp = m.njtssw * (1 + m.tnjtssw * (tRatio - 1));
  m.njtsswgstemp = m.njtsswg * (1 + m.tnjtsswg * (tRatio - 1));
  m.njtsdtemp = m.njtsd * (1 + m.tnjtsd * (tRatio - 1));
  m.njtsswdtemp = m.njtsswd * (1 + m.tnjtsswd * (tRatio - 1));
  m.njtsswgdtemp = m.njtsswgd * (1 + m.tnjtsswgd * (tRatio - 1));
}

// After the card's own check, which has clamped what it clamps: what is left that no device can have. Below zero
// the capacitances still hold a charge that a fitted card may use.
void RequireMeaningfulCard(const Bsim4Model& m, const Bsim4SizeParamSet& s) {
  const std::string owner = m.DisplayName();
  // A junction without a saturation current carries none, whatever its emission coefficient.
  RequirePositive(owner, {{"njs", m.njs, m.jss > 0 || m.jsws > 0 || m.jswgs > 0},
                          {"njd", m.njd, m.jsd > 0 || m.jswd > 0 || m.jswgd > 0}});
  // cf comes from the size set, because it is a binned parameter and may differ between sizes; the
  // others are the model's.
  RequireCapacitanceMagnitude(owner, {{"cjs", m.cjs},
                                      {"cjd", m.cjd},
                                      {"cjsws", m.cjsws},
                                      {"cjswd", m.cjswd},
                                      {"cjswgs", m.cjswgs},
                                      {"cjswgd", m.cjswgd},
                                      {"cgso", m.cgso},
                                      {"cgdo", m.cgdo},
                                      {"cgbo", m.cgbo},
                                      {"cf", s.cf}});
  RequireSizeCapacitances(owner, s);
}

}  // namespace

// Must run after Bsim4Setup, since it dereferences the instance optionals that the set-up fills,
// and again after each change of temperature.
void Bsim4Temperature(Bsim4Models& models, SimCircuit& circuit) {
  for (Bsim4Model& model : models.models) ModelTemperature(model, circuit);
  for (auto& block : models.blocks) {
    Bsim4Model& model = *block.model;
    for (Bsim4Instance& b4 : block.instances) {
      // The key is the drawn width, length and finger count. Bsim4BuildSizeSet may therefore use
      // only these of an instance's values: any other would pass from the first instance of a size
      // to all that share the set.
      auto [found, isNew] = model.sizes.Find(*b4.w, *b4.l, b4.Nf());
      if (isNew) {
        found->length = *b4.l;
        found->width = *b4.w;
        found->nFinger = b4.Nf();
        Bsim4BuildSizeSet(model, b4, *found, circuit);
      }
      // Set before the next call, so that the instance's own values can be worked out from its
      // size set.
      b4.sizeSet = found;
      Bsim4InstanceValues(model, b4, circuit);
      // A true result ends the run with the names of the instance and its model.
      if (Bsim4CheckModel(model, b4, circuit)) {
        FatalError("Fatal error(s) detected during BSIM4.6.1 parameter checking for %s in model %s",
                   b4.DisplayName(), model.name);
      }
      // Comes after the check, so that values which the check clamps are not refused here.
      RequireMeaningfulCard(model, *b4.sizeSet);
    }
  }
}

}  // namespace orvane::ORVANE_PRECISION
