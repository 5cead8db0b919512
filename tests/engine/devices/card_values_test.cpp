// A card value that no device can have, where the current or charge that it shapes flows, is refused by its name:
// emission coefficients that are not positive, saturation currents and transconductances below zero, mobilities that
// a velocity divides, capacitances below zero or beyond any charge. What a model reads as "not given", or clamps
// itself, and a value that shapes a current that is nothing, are kept.
#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

// The device between a driven node a and a supply c, over a short transient.
SimResult Bias(const std::string& element, const std::string& model) {
  // V1 swings between -1 and 1 V, so the junction at a is driven both forward and in reverse, and
  // 20 µs cover two periods. R1 keeps a conducting junction from shorting the source. The
  // transient matters for the capacitances, which carry no current at an operating point. The
  // element line must name the model x, and the model text starts with the device type.
  return Simulate(
      Format("V1 in 0 PULSE(-1 1 0 1u 1u 5u 10u)\nR1 in a 1k\nVc c 0 2\n%s\n.model x %s\n.tran 20u", element, model));
}

// One row of a table: a card, and a part of the error that it must cause. The strings are
// literals, so plain pointers are enough.
struct Refused {
  // May carry instance parameters such as temp, perim or n after the model name, for values that
  // matter only together with them.
  const char* element;
  const char* model;
  // Matched as a substring. It begins with the owner of the bad value, which is the model x for a
  // card value and the instance for a value given on the element or made by its temperature.
  const char* message;
};

// Takes the rows as a braced list. The checks do not abort, so one run reports each row that
// fails, and the two cards are streamed to tell which one it was.
void ExpectRefused(std::initializer_list<Refused> cases) {
  for (const auto& [element, model, message] : cases) {
    const SimResult result = Bias(element, model);
    EXPECT_THAT(result.errorText, testing::HasSubstr(message)) << element << " " << model;
    // Checked apart from the text, since a run that reports an error must also count as failed.
    EXPECT_FALSE(result.ok) << element << " " << model;
  }
}

// A row without a message, because the expected error text is empty.
struct Kept {
  const char* element;
  const char* model;
};

// The counterpart of ExpectRefused. Each kept card marks the edge of a refusal, so a check that
// becomes too strict fails here.
void ExpectKept(std::initializer_list<Kept> cases) {
  for (const auto& [element, model] : cases) {
    const SimResult result = Bias(element, model);
    // Looks at the error text only, so a model may still write warnings to its log when it clamps
    // a value.
    EXPECT_EQ(result.errorText, "") << element << " " << model;
    EXPECT_TRUE(result.ok) << element << " " << model;
  }
}

// Several coefficients are refused only together with the current that they shape: nr of the diode
// needs isr, nbv needs bv, ns needs iss and nfp needs isp. The next test gives such coefficients
// without their currents. Where a row ends in "not -1" it also pins the value as it is printed.
TEST(EmissionCoefficient, ThatIsNotPositiveIsRefusedByName) {
  // The rows with temperatures start from a coefficient of 1. At 227°C it is 1 - 0.01 * (227 - 27)
  // = -1. An instance at 127°C with dtemp=50 runs at 177°C, giving 1 - 0.01 * 150 = -0.5. With
  // tnom=77 the difference is negative, and 1 + 0.02 * (27 - 77) = 0. These messages name the
  // instance and its temperature, as the card value by itself is valid.
  ExpectRefused({
      {"D1 a 0 x", "d n=0", "x: n must be greater than zero, not 0"},
      {"D1 a 0 x", "d isr=1p nr=-1", "x: nr must be greater than zero, not -1"},
      {"D1 a 0 x", "d bv=5 nbv=0", "x: nbv must be greater than zero"},
      {"D1 a 0 x", "d bv=5 ibvl=1m nbvl=-2", "x: nbvl must be greater than zero"},
      {"D1 a 0 x n=0", "d", "D1: n must be greater than zero"},
      {"D1 a 0 x n=-1", "d level=2", "D1: n must be greater than zero, not -1"},
      {"Q1 c a 0 x", "npn nf=-1", "BJT x: nf must be greater than zero, not -1"},
      {"Q1 c a 0 x", "npn nr=0", "BJT x: nr must be greater than zero"},
      {"Q1 c a 0 x", "npn ne=0", "BJT x: ne must be greater than zero"},
      {"Q1 c a 0 x", "npn nc=0", "BJT x: nc must be greater than zero"},
      {"Q1 c a 0 0 x", "npn iss=1f ns=0", "BJT x: ns must be greater than zero"},
      {"Q1 c a 0 x", "npn p_nf=0", "PP x: p_nf must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 nf=-1", "x: nf must be greater than zero, not -1"},
      {"Q1 c a 0 0 x", "npn level=9 nf=0", "x: nf must be greater than zero, not 0"},
      {"Q1 c a 0 0 x", "npn level=4 nr=0", "x: nr must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 nei=-1", "x: nei must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 nci=0", "x: nci must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 iben=1f nen=0", "x: nen must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 isp=1f nfp=0", "x: nfp must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 vbbe=5 nbbe=0", "x: nbbe must be greater than zero"},
      // As the temperature makes them.
      {"Q1 c a 0 0 x temp=227", "npn level=9 tnf=-0.01", "Q1 at 227°C: nf must be greater than zero, not -1"},
      {"Q1 c a 0 0 x temp=127", "npn level=9 tnf=-0.01 dtemp=50",
       "Q1 at 177°C: nf must be greater than zero, not -0.5"},
      {"Q1 c a 0 0 x", "npn level=9 vbbe=5 tnbbe=0.02 tnom=77", "Q1 at 27°C: nbbe must be greater than zero, not 0"},
      {"J1 c a 0 x", "njf n=0", "x: n must be greater than zero"},
      {"J1 c a 0 x", "njf nr=-1", "x: nr must be greater than zero"},
  });
}

// With its saturation current at zero, or no breakdown voltage given, a coefficient is never used
// as a divisor that matters, so a card that leaves it at zero must still run.
TEST(EmissionCoefficient, OfACurrentThatIsNothingChangesNothing) {
  // The two rows with temperatures differ in kind. At 227°C nbbe becomes 1 - 0.01 * 200 = -1, but
  // without vbbe there is no breakdown current for it to shape. At 127°C nf becomes 1 - 0.001 *
  // 100 = 0.9, which is still positive, so the check must look at the scaled value and not at the
  // sign of tnf.
  ExpectKept({
      {"D1 a 0 x", "d nr=0"},
      {"D1 a 0 x", "d nbv=0"},
      {"Q1 c a 0 0 x", "npn ns=0"},
      {"Q1 c a 0 0 x", "npn level=9 nen=0 ncn=0 nfp=0 ncip=0 ncnp=0 nbbe=0"},
      {"Q1 c a 0 0 x temp=227", "npn level=9 tnbbe=-0.01"},
      {"Q1 c a 0 0 x temp=127", "npn level=9 tnf=-0.001"},
  });
}

// Three kinds of bounds appear. Currents and transconductances may be zero but not negative,
// divisors must be above zero, and capacitances must stay below 1e+99. The wording of the message
// tells which bound was broken.
TEST(CardValues, ThatNoDeviceCanHaveAreRefusedByName) {
  // Some rows need a second parameter before the value counts: isr=-1n comes with a knee current,
  // cjsw=1e200 with a perimeter, ibvl with bv. For u0 the bound itself moves: with tox alone it
  // may be zero, but with vmax it must be greater than zero, because the velocity is divided by
  // it. Values are printed in plain scientific form, so -1n appears as -1e-09.
  ExpectRefused({
      {"D1 a 0 x", "d ikf=1m isr=-1n", "x: isr must be zero or greater, not -1e-09"},
      {"D1 a 0 x", "d bv=5 ibvl=-1m", "x: ibvl must be zero or greater"},
      {"D1 a 0 x", "d cjo=-1p", "x: cjo must be zero or greater, not -1e-12"},
      {"D1 a 0 x", "d cjo=1e308", "x: cjo must be less than 1e+99, not 1e+308"},
      {"D1 a 0 x perim=1u", "d cjsw=1e200", "x: cjsw must be less than 1e+99"},
      {"D1 a 0 x", "d level=2 jf=-1n", "x: jf must be zero or greater"},
      {"D1 a 0 x", "d level=2 jr=-1n", "x: jr must be zero or greater"},
      {"D1 a 0 x", "d level=2 tox=0", "x: tox must be greater than zero, not 0"},
      {"Q1 c a 0 x", "npn is=-1e-16", "BJT x: is must be zero or greater, not -1e-16"},
      {"Q1 c a 0 x", "npn ibe=-1f", "BJT x: ibe must be zero or greater"},
      {"Q1 c a 0 x", "npn ise=-1f", "BJT x: ise must be zero or greater"},
      {"Q1 c a 0 x", "npn isc=-2", "BJT x: isc must be zero or greater"},
      {"Q1 c a 0 0 x", "npn iss=-1f", "BJT x: iss must be zero or greater"},
      {"Q1 c a 0 x", "npn cjc=1e300", "BJT x: cjc must be less than 1e+99"},
      {"Q1 c a 0 x", "npn p_is=-1f p_bf=10", "PP x: p_is must be zero or greater"},
      {"Q1 c a 0 0 x", "npn level=9 is=-1e-16", "x: is must be zero or greater, not -1e-16"},
      {"Q1 c a 0 0 x", "npn level=9 ibei=-1e-18", "x: ibei must be zero or greater"},
      {"Q1 c a 0 0 x", "npn level=4 ibcn=-1f", "x: ibcn must be zero or greater"},
      {"Q1 c a 0 0 x", "npn level=9 isp=-1f", "x: isp must be zero or greater"},
      {"Q1 c a 0 0 x", "npn level=9 cje=-1p", "x: cje must be zero or greater"},
      {"Q1 c a 0 0 x", "npn level=9 cbco=1e300", "x: cbco must be less than 1e+99"},
      {"Q1 c a 0 0 x", "npn level=504 cjc=1e300", "x: cjc must be less than 1e+99"},
      {"J1 c a 0 x", "njf is=-1f", "x: is must be zero or greater"},
      {"J1 c a 0 x", "njf beta=-1m", "x: beta must be zero or greater"},
      {"J1 c a 0 x", "njf isr=-1f", "x: isr must be zero or greater"},
      {"J1 c a 0 x", "njf cgd=-1e300", "x: cgd must be zero or greater, not -1e+300"},
      {"J1 c a 0 x", "njf cgs=1e308", "x: cgs must be less than 1e+99"},
      {"Z1 c a 0 x", "nmf beta=-1m", "x: beta must be zero or greater"},
      {"Z1 c a 0 x", "nmf cgs=-1p", "x: cgs must be zero or greater"},
      {"M1 c a 0 0 x", "nmos kp=-1", "x: kp must be zero or greater, not -1"},
      {"M1 c a 0 0 x", "nmos is=-1f", "x: is must be zero or greater"},
      {"M1 c a 0 0 x", "nmos js=-1", "x: js must be zero or greater"},
      {"M1 c a 0 0 x", "nmos n=0", "x: n must be greater than zero, not 0"},
      {"M1 c a 0 0 x", "nmos cbs=1e308", "x: cbs must be less than 1e+99, not 1e+308"},
      {"M1 c a 0 0 x", "nmos cj=-1m", "x: cj must be zero or greater"},
      {"M1 c a 0 0 x", "nmos cgdo=-1n", "x: cgdo must be zero or greater"},
      {"M1 c a 0 0 x", "nmos tox=-1e-8", "x: tox must be zero or greater"},
      {"M1 c a 0 0 x", "nmos tox=1e-8 u0=-600", "x: u0 must be zero or greater, not -600"},
      {"M1 c a 0 0 x", "nmos level=2 u0=0 vmax=1e5", "x: u0 must be greater than zero, not 0"},
      {"M1 c a 0 0 x", "nmos level=3 u0=-1 vmax=1e5", "x: u0 must be greater than zero, not -1"},
      {"M1 c a 0 0 x", "nmos level=3 kp=-2e-5", "x: kp must be zero or greater"},
      {"M1 c a 0 0 x", "nmos level=6 cgso=-1n", "x: cgso must be zero or greater"},
      {"M1 c a 0 0 x", "nmos level=12 kp=-1", "x: kp must be zero or greater"},
      {"M1 c a 0 0 x", "nmos level=4 tox=0.02 cj=-1m", "x: cj must be zero or greater"},
      {"M1 c a 0 0 x", "nmos level=5 cgdo=1e300", "x: cgdo must be less than 1e+99"},
      {"M1 c a 0 x", "vdmos kp=-1", "x: kp must be zero or greater"},
      {"M1 c a 0 x", "vdmos n=0", "x: n must be greater than zero"},
      {"M1 c a 0 x", "vdmos cgdmax=-1n", "x: cgdmax must be zero or greater"},
      {"M1 c a 0 x", "vdmos cjo=1e300", "x: cjo must be less than 1e+99"},
  });
}

// Each row stands close to a refused one, which shows where a check has to stop. A change that
// refuses more values by name will usually be noticed here first.
TEST(CardValues, ThatAModelReadsAsNoneOrClampsAreKept) {
  // Compare isr=-1n without ikf here with the refused row that has ikf=1m, and level 3 with u0=0
  // here with the refused rows that add vmax. For the sidewall, cjsw=-1p passes although
  // cjsw=1e200 does not, so only its upper bound is enforced. Level 504 clamps is, yet its cjc is
  // still refused when it is too large.
  ExpectKept({
      {"D1 a 0 x", "d is=0 isr=-1n"},                // no knee: no recombination current
      {"D1 a 0 x perim=1u", "d cjsw=-1p"},           // a sidewall capacitance below zero is none
      {"Q1 c a 0 x", "npn cje=-1p cjs=-1p"},         // the layers take it for none
      {"Q1 c a 0 0 x", "npn level=504 is=-1"},       // the model's own ranges clamp it
      {"M1 c a 0 0 x", "nmos cbd=-1p cbs=0 cj=1m"},  // the junctions take cj instead
      {"M1 c a 0 0 x", "nmos level=3 u0=0"},         // without vmax nothing divides by it
      {"M1 c a 0 0 x", "nmos kp=0 is=0"},
  });
}

// The compact models keep what their own checks clamp and what a fitted card may put below zero; what is left
// beyond any charge, or divides by nothing, is refused after those checks, binned values as their size makes them.
TEST(CompactCardValues, ThatNoDeviceCanHaveAreRefusedByName) {
  // Capacitances have a lower bound of -1e+99 instead of zero here, since small negative values
  // are kept. The row with lcgdl=1e300 is reported as cgdl, the sum that the length term produces.
  // Order matters as well: level 54 with paramchk=0 refuses a cgso that its check would otherwise
  // have clamped. For level 73, muecb0 may be zero by itself but not together with muecb1=0,
  // because the two then leave zero as a divisor.
  ExpectRefused({
      {"M1 c a 0 0 x", "nmos level=49 cj=1e300", "x: cj must be less than 1e+99, not 1e+300"},
      {"M1 c a 0 0 x", "nmos level=8 cgso=-1e300", "x: cgso must be greater than -1e+99, not -1e+300"},
      {"M1 c a 0 0 x", "nmos level=49 cjswg=1e300", "x: cjswg must be less than 1e+99"},
      {"M1 c a 0 0 x", "nmos level=49 lcgdl=1e300", "x: cgdl must be less than 1e+99"},
      {"M1 c a 0 0 x", "nmos level=49 cit=1e300", "x: cit must be less than 1e+99"},
      {"M1 c a 0 0 x", "nmos level=49 nj=-1", "x: nj must be greater than zero, not -1"},
      {"M1 c a 0 0 x", "nmos level=49 ckappa=0", "x: ckappa must be greater than zero, not 0"},
      {"M1 c a 0 0 x", "nmos level=54 cjs=1e300", "x: cjs must be less than 1e+99, not 1e+300"},
      {"M1 c a 0 0 x", "nmos level=54 cjswd=-1e300", "x: cjswd must be greater than -1e+99"},
      {"M1 c a 0 0 x", "nmos level=14 cgsl=1e300", "x: cgsl must be less than 1e+99"},
      {"M1 c a 0 0 x", "nmos level=54 paramchk=0 cgso=-1e300", "x: cgso must be greater than -1e+99"},
      {"M1 c a 0 0 x", "nmos level=54 cf=-1e300", "x: cf must be greater than -1e+99"},
      {"M1 c a 0 0 x", "nmos level=54 cdscb=-1e300", "x: cdscb must be greater than -1e+99"},
      {"M1 c a 0 0 x", "nmos level=54 njs=0", "x: njs must be greater than zero, not 0"},
      {"M1 c a 0 0 x", "nmos level=54 njd=-1", "x: njd must be greater than zero, not -1"},
      {"M1 c a 0 0 x", "nmos level=9 cgeo=1e300", "x: cgeo must be less than 1e+99"},
      {"M1 c a 0 0 x", "nmos level=9 cjswg=-1e300", "x: cjswg must be greater than -1e+99"},
      {"M1 c a 0 0 x", "nmos level=9 csdmin=1e300", "x: csdmin must be less than 1e+99"},
      {"M1 c a 0 0 x", "nmos level=9 isbjt=-1", "x: isbjt must be zero or greater, not -1"},
      {"M1 c a 0 0 x", "nmos level=9 isrec=-1", "x: isrec must be zero or greater"},
      {"M1 c a 0 0 x", "nmos level=9 istun=-1", "x: istun must be zero or greater"},
      {"M1 c a 0 0 x", "nmos level=9 ndiode=0", "x: ndiode must be greater than zero, not 0"},
      {"M1 c a 0 0 x", "nmos level=9 nrecf0=0", "x: nrecf0 must be greater than zero"},
      {"M1 c a 0 0 x", "nmos level=9 istun=1e-6 ntun=0", "x: ntun must be greater than zero"},
      {"M1 c a 0 0 x", "nmos level=9 ckappa=-1", "x: ckappa must be greater than zero, not -1"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 cj=1e300", "x: cj must be less than 1e+99"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 cgso=1e300", "x: cgso must be less than 1e+99"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 cgbo=-1e300", "x: cgbo must be greater than -1e+99"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 js0=-1", "x: js0 must be zero or greater, not -1"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 js0sw=-1", "x: js0sw must be zero or greater"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 nj=0", "x: nj must be greater than zero, not 0"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 njsw=0", "x: njsw must be greater than zero"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 vmax=0", "x: vmax must be greater than zero"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 mueph1=0", "x: mueph1 must be greater than zero"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 muesr1=-1", "x: muesr1 must be greater than zero, not -1"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 muecb0=-100", "x: muecb0 must be zero or greater, not -100"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 muecb0=0 muecb1=0", "x: muecb0 must be greater than zero, not 0"},
  });
}

// These rows mirror the refusals above with one condition changed, so the two tables should be
// altered together.
TEST(CompactCardValues, ThatAModelClampsOrAFittedCardMayUseAreKept) {
  // ckappa=0 passes once capmod=0 takes the model that divides by it out of use, and njs=0 passes
  // when jss, jsws and jswgs are zero. At level 9, nrecf0=0 goes with isrec=0, and ntun=0 is kept
  // as long as no istun is given. The rows with values such as -1e-3 or -1e-10 hold the small
  // negative capacitances that a fitted card may contain; a plain test for a negative sign would
  // refuse them.
  ExpectKept({
      {"M1 c a 0 0 x", "nmos level=49 paramchk=1 cgso=-1e300"},  // the check sets it to zero
      {"M1 c a 0 0 x", "nmos level=49 cj=-1e-3 cgso=-1e-10 cf=-1e-10 cdscb=-1e-3"},
      {"M1 c a 0 0 x", "nmos level=49 js=-1 jsw=-1"},  // the temperature step takes them for none
      {"M1 c a 0 0 x", "nmos level=49 capmod=0 ckappa=0"},
      {"M1 c a 0 0 x", "nmos level=54 cgso=-1e300 ckappas=-1"},  // the check clamps both
      {"M1 c a 0 0 x", "nmos level=54 cjs=-1e-3 cgsl=-1e-10"},
      {"M1 c a 0 0 x", "nmos level=54 jss=0 jsws=0 jswgs=0 njs=0"},
      {"M1 c a 0 0 x", "nmos level=9 cgso=-1e-10 csdesw=-1e-10 isrec=0 nrecf0=0 ntun=0"},
      {"M1 c a 0 0 x l=10u w=10u", "nmos level=73 cgso=-1e-10 cj=-1e-3 muecb0=0"},
  });
}

}  // namespace
}  // namespace orvane
