/*
 * Writes one IGBT as a list of netlist cards, by filling brace-marked fields in text patterns. One
 * map of texts is shared by everything: terminal and inner node names, numbers converted from the
 * device's values, and the shared expressions built on both. The order matters, because a pattern
 * is filled from what the map holds at that moment: names and numbers go in first, then the
 * expressions one by one, and the cards come last. The three functions that compute the numbers
 * don't depend on each other.
 */
#include "engine/devices/igbt/igbt_cards.h"

#include <cmath>
#include <map>
#include <numbers>

#include "foundation/format.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The inner nodes. Besides those of the circuit proper, they hold quantities that the equations share, scaled to lie
// near 1 V.
constexpr const char* kInnerNodes[] = {
    "ee",      // The emitter of the PNP, behind the base's resistance.
    "bb",      // Its base, which is the drain of the MOSFET.
    "q_s",     // The base's excess charge, in 0.1 µC.
    "crb",     // The base's conductance.
    "vebd",    // The emitter junction's voltage that this charge calls for,
    "vebq",    // or, while there is little, that of its depletion layer.
    "dvbcdt",  // The slope of the collector junction's voltage, in 100 V/µs.
    "wbcj_s",  // The width of that junction's depletion layer, in 0.1 mm.
    "on",      // 0 in the first iteration only.
};

// What several cards have in common. A term may use the ones before it.
constexpr std::pair<const char*, const char*> kTerms[] = {
    {"neutralWidth", "({W0}-v({wbcj_s}))"},
    {"smoothWidth", "if({neutralWidth}>{W1},{neutralWidth},{W1e}*exp({neutralWidth}/{W1}))"},
    {"limitedWidth", "dnlim({neutralWidth},{W1},{W1})"},
    {"clampedWidth", "max({neutralWidth},{W1})"},
    {"baseConductance", "dnlim(v({crb}),{Gb},{Gb})"},
    {"chargingCurrent", "100*dnlim(v({crb}),1,1)*(v({ee},{bb})-v({vebq}))"},
    {"holeDrift", "{Bf}*{baseConductance}*v({D},{ee})"},
    {"redistribution",
     "{Ccer}*dnlim(uplim(v({dvbcdt}),100,10),-100,10)*dnlim(v({q_s}),0,.01*{Qbi})/"
     "({Qb}*dnlim({limitedWidth},.1*{W0},.1*{W0})*dnlim(v({wbcj_s}),.1*{Wbc},.1*{Wbc}))"},
    {"inverseMultiplication", "(1-uplim((v({bb},{S})/{Bv})**{bvn},.8,.2))"},
    {"gateDrive", "dnlim(v({G},{S})-{vt},0,50m)"},
    {"channelDrop", "min(v({bb},{S}),{gateDrive}/{kf})"},
    {"channelCurrent", "{kf}*{kp}*({gateDrive}*{channelDrop}-.5*{kf}*{channelDrop}**2)/(1+{theta}*{gateDrive})"},
    {"injection", "tanh({Kq}*(v({q_s})-{Qbi}))"},
    // The excess carriers at the emitter, in 1e13/cm³, in two forms.
    {"carriers", "max({Kn}*v({q_s})/max(tanh(.5*{smoothWidth}/{L}),1e-20),0)"},
    {"halfProfile", "tanh(.5*{clampedWidth}/{L})"},
    {"profile", "(dnlim({Kn}*v({q_s})/{halfProfile},0,{N13s})/sinh({clampedWidth}/{L}))"},
    {"meanDensity", "sqrt({N13}**2+{profile}**2)"},
};

// Behavioural sources drive current into nodes that have 1 Ω to ground, so the node's voltage in
// volts is the value of the equation; r4 and b6 do this for crb. c1 holds q_s: 1e-7 F makes 1 V
// stand for 0.1 µC, and its parallel {Rq} lets the charge decay with the time constant tau. g2 and
// l1 differentiate: 10 µS into 1 mH gives 1e-8 V per V/s, so a slope of 100 V/µs reads as 1 V. In
// b4 zero carriers make both logarithms ln(1), so vebd is then 0.
constexpr const char* kCards[] = {
    "c1:{name} {q_s} 0 1e-7 rpar={Rq}",
    "r4:{name} {crb} 0 1",
    ".model nint:{name} vdmos(vto={vt} kp={kp} mtriode={kf} cgs={Cgs} theta={theta} cjo={Cjo} m=.5 vj=.6 is=0)",
    "m1:{name} {bb} {G} {S} {S} nint:{name}",
    "g2:{name} 0 {dvbcdt} {bb} {S} 10u",
    "l1:{name} {dvbcdt} 0 1m rpar=1meg",
    "r6:{name} {wbcj_s} 0 1",
    "cjbe1:{name} {bb} {ee} {Cbe}",
    "cdg:{name} {bb} {G} q={Agd}*if(x+{vtd}>0,2*{Sd}*(sqrt(x+{vtd})-{Rd}*log(sqrt(x+{vtd})+{Rd})-({Ld})),"
    "{coxd}*(x+{vtd}))",
    "cdgmin:{name} {G} {bb} {Cgsm}",
    "r3:{name} {vebq} 0 1",
    "r7:{name} {on} 0 1",
    "i1:{name} 0 {on} 1",
    "cjbe2:{name} {bb} {D} {Cbe}",
    "r2:{name} {vebd} 0 1",
    "b§rit:{name} {ee} {D} i=v({ee},{D})*{baseConductance} rpar=1e12",
    "bvf:{name} 0 {q_s} i={chargingCurrent}",
    "bibss:{name} {ee} {bb} i={Isne}*(max(v({q_s}),0)/({Qb}*{smoothWidth}))**2+{chargingCurrent}",
    "bicss:{name} {ee} {S} i={holeDrift}+{Kc}*v({q_s})/{smoothWidth}**2",
    "biccer:{name} {ee} {S} i={redistribution}",
    "bimult:{name} {bb} {S} i=(1/{inverseMultiplication}-1)*"
    "({holeDrift}+{Kc}*v({q_s})/{limitedWidth}**2+{redistribution}+{channelCurrent})",
    "b§rigen:{name} {S} {bb} i=v({S},{bb})*{Igen}*{inverseMultiplication}/dnlim(sqrt(v({bb},{S})),500m,100m) rpar=1e12",
    "b2:{name} 0 {wbcj_s} i=100*sqrt({Wsq}*dnlim(v({bb},{S})+.6,.3,.2))",
    "b3:{name} 0 {vebq} i=(.5+.5*{injection})*v({vebd})+(.5-.5*{injection})*min(v({vebd}),v({D},{bb}))",
    "b4:{name} 0 {vebd} i=if(v({on}),"
    "{Ut}*ln(({carriers}/{Ni13Squared}+1/{N13})*({N13}+{carriers}))-{Dn}*ln(({carriers}+{N13})/{N13}),.6)",
    "b6:{name} 0 {crb} i={Ib}*({mun}+dnlim({mup}*v({q_s})/(v({q_s})+{Qb}*{clampedWidth}),-10,10))*{meanDensity}/"
    "atanh({meanDensity}*{halfProfile}/({N13}+{profile}*tanh(.5*max({neutralWidth},1e-20)/{L})))",
};

// The constants that the parameters of such models are fitted with.
constexpr double kCharge = 1.60218e-19;        // C
constexpr double kPermittivity = 1.05e-12;     // F/cm, of silicon.
constexpr double kIntrinsicDensity = 1.45e10;  // 1/cm³
// The cards repeat this value as text, in vj=.6 of the nint model and in the +.6 of b2, so a
// change here has to be made there too.
constexpr double kBuiltInVoltage = 0.6;

// From SI units to those of the equations, and from those to the inner nodes'.
constexpr double kPerMetre = 1e2;
constexpr double kPerSquareMetre = 1e4;
// C to 0.1 µC. It is the inverse of the 1e-7 F of c1, and the two have to change together.
constexpr double kChargeScale = 1e7;
// cm to 0.1 mm. The factor 100 in b2 is this same scale, since {Wsq} is left in cm² per volt.
constexpr double kWidthScale = 1e2;
// 1/cm³ to 1e13/cm³; a doping of 2e14 becomes 20.
constexpr double kDensityScale = 1e-13;

// Texts with fields in braces.
class Fields {
 public:
  // Nodes, terminals, numbers and terms share this one map, and a second Set of the same name
  // replaces the first text without notice. Names differ by case, as S and Sd or L and Ld do.
  void Set(const std::string& name, std::string text) { texts_[name] = std::move(text); }
  void Set(std::initializer_list<std::pair<const char*, double>> numbers) {
    for (const auto& [name, value] : numbers) Set(name, Format("%.15g", value));
  }

  // Replaces each {field} by its text. For an instance X1, "r4:{name} {crb} 0 1" becomes "r4:X1
  // crb:X1 0 1". Inserted text is not searched again, so a text that has fields of its own must be
  // filled before it is stored. An unknown field makes at() throw std::out_of_range.
  std::string Fill(std::string_view pattern) const {
    std::string text;
    for (size_t open; (open = pattern.find('{')) != pattern.npos;) {
      const size_t close = pattern.find('}', open);
      text.append(pattern.substr(0, open)).append(texts_.at(std::string(pattern.substr(open + 1, close - open - 1))));
      // Drops what has been copied, so the next search starts behind the closing brace.
      pattern.remove_prefix(close + 1);
    }
    return text.append(pattern);
  }

 private:
  std::map<std::string, std::string> texts_;
};

// The gate's overlap sets the gate-drain charge, and the rest of the area sets the gate-source and
// junction capacitances. The default values split 0.1 cm² into 0.05 and 0.05. An agd above area
// would make the capacitances of the body negative.
void SetGateFields(Fields& fields, const IgbtValues& igbt) {
  const double overlap = igbt.agd * kPerSquareMetre;
  const double body = igbt.area * kPerSquareMetre - overlap;
  const double depletion = std::sqrt(kCharge * kPermittivity * igbt.nb / 2);  // F·√V/cm²
  // The square root of the voltage at which the depletion layer's capacitance equals that of the
  // oxide. With Sd/Rd = coxd, the two branches of the charge in cdg meet with the same slope, and
  // Ld = -Rd·ln(Rd) makes the upper one start from 0, as the lower one ends. Ld is negative when
  // Rd is above 1, hence the parentheses around it on the card.
  const double oxideRoot = depletion / igbt.coxd;
  fields.Set({{"vt", igbt.vt},
              {"kp", igbt.kp},
              {"kf", igbt.kf},
              {"theta", igbt.theta},
              {"vtd", igbt.vtd},
              {"coxd", igbt.coxd},
              {"Agd", overlap},
              {"Cgs", igbt.cgs * body},
              {"Cgsm", 0.01 * igbt.cgs * body},
              {"Cjo", depletion / std::sqrt(kBuiltInVoltage) * body},
              {"Sd", depletion},
              {"Rd", oxideRoot},
              {"Ld", -oxideRoot * std::log(oxideRoot)}});
}

void SetJunctionFields(Fields& fields, const IgbtValues& igbt) {
  const double area = igbt.area * kPerSquareMetre;
  const double doping = kCharge * igbt.nb;                 // C/cm³
  const double widthSquared = 2 * kPermittivity / doping;  // Of a depletion layer, per volt.
  // At the default doping of 2e14 this is sqrt(6.55e-8 · 0.6), about 2e-4 cm or 2 µm.
  const double builtInWidth = std::sqrt(widthSquared * kBuiltInVoltage);
  const double builtInCharge = doping * builtInWidth * area * kChargeScale;
  // Half of the plate capacitance eps·area/width, because cjbe1 and cjbe2 each carry this value.
  // Kq is 10/Qbi so that {injection} passes 0 where q_s equals Qbi and comes near ±1 within some
  // 20 % of it; b3 uses it to blend its two voltages.
  fields.Set({{"Cbe", kPermittivity * area / builtInWidth / 2},
              {"Isne", 4 * igbt.jsne * area * std::pow(igbt.nb / kIntrinsicDensity, 2)},
              {"Qbi", builtInCharge},
              {"Kq", 10 / builtInCharge},
              {"Ccer", 1e10 * area * kPermittivity / 3},
              {"Wbc", builtInWidth * kWidthScale},
              {"Wsq", widthSquared},
              {"Bv", igbt.bvf * 5.34e13 * std::pow(igbt.nb, -0.75)},
              {"bvn", igbt.bvn},
              {"Igen", kCharge * kIntrinsicDensity * area * std::sqrt(widthSquared) / igbt.tau}});
}

void SetBaseFields(Fields& fields, const IgbtValues& igbt, double kelvin) {
  const double area = igbt.area * kPerSquareMetre;
  const double width = igbt.wb * kPerMetre;
  // 1 % of the base's width, the floor for a neutral base that the depletion layer has used up.
  // Below it {smoothWidth} becomes W1/e·exp(w/W1), which equals W1 with slope 1 at w = W1 and
  // stays positive for any w, so divisions by it hold.
  const double leastWidth = 0.01 * width * kWidthScale;
  // The thermal voltage, 25.85 mV at 300 K. It is stored as Ut because the field vt already holds
  // the threshold voltage.
  const double vt = 1.38066e-23 * kelvin / kCharge;
  const double mobility = igbt.mun * igbt.mup / (igbt.mun + igbt.mup);
  const double diffusivity = 2 * vt * mobility;
  // In 0.1 mm like the widths, since the terms use their quotients. The defaults at 300 K give D =
  // 17.9 cm²/s and a length of about 1.13, against a base of 0.9.
  const double diffusionLength = std::sqrt(diffusivity * igbt.tau) * kWidthScale;
  fields.Set({{"mun", igbt.mun},
              {"mup", igbt.mup},
              {"Ut", vt},
              {"W0", width * kWidthScale},
              {"W1", leastWidth},
              {"W1e", leastWidth / std::numbers::e},
              {"L", diffusionLength},
              {"Dn", diffusivity / igbt.mun},
              {"Rq", igbt.tau * kChargeScale},
              {"Gb", mobility * kCharge * area * igbt.nb / width},
              {"Qb", kCharge * area * igbt.nb * kChargeScale / kWidthScale},
              {"Bf", igbt.mup / (igbt.mun + igbt.mup)},
              {"Kc", 2 * diffusivity * kWidthScale * kWidthScale / kChargeScale},
              {"Kn", kDensityScale * kWidthScale / (kChargeScale * kCharge * area * diffusionLength)},
              {"Ib", kCharge * area * kWidthScale / (2 * kDensityScale * diffusionLength)},
              {"N13", igbt.nb * kDensityScale},
              {"N13s", 1e-4 * igbt.nb * kDensityScale},
              {"Ni13Squared", std::pow(kIntrinsicDensity * kDensityScale, 2)}});
}

}  // namespace

std::vector<std::string> IgbtCards(const IgbtNames& names, const IgbtValues& values, double kelvin) {
  Fields fields;
  fields.Set("name", std::string(names.instance));
  fields.Set("D", std::string(names.drain));
  fields.Set("G", std::string(names.gate));
  fields.Set("S", std::string(names.source));
  // The instance's name keeps the inner nodes of two transistors apart, as in ee:X1 and ee:X2.
  for (const char* node : kInnerNodes) fields.Set(node, Format("%s:%s", node, names.instance));
  SetGateFields(fields, values);
  SetJunctionFields(fields, values);
  SetBaseFields(fields, values, kelvin);
  // Each term is stored with its fields already resolved, so later terms and the cards get plain
  // expressions. A term that used a later one would throw in Fill.
  for (const auto& [name, pattern] : kTerms) fields.Set(name, fields.Fill(pattern));

  std::vector<std::string> cards;
  for (const char* pattern : kCards) cards.push_back(fields.Fill(pattern));
  return cards;
}

}  // namespace orvane::ORVANE_PRECISION
