#include <gmock/gmock.h>

#include <cmath>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::ContainsRegex;

// Vt·ln 10 at 27 °C, with the model's own k/q.
const double kIdealDecade = 1.3806226e-23 / 1.6021918e-19 * 300.15 * std::log(10.0);

SimResult RunMextram(const std::string& model, double vbe, double vce, const std::string& rest = ".op") {
  return Simulate(Format("Vb b 0 %.12g ac 1\nVc c 0 %.12g\nQ1 c b 0 0 q\n.model q %s\n.options reltol=1e-6\n%s", vbe,
                         vce, model, rest));
}

// The default card at Vbe = 0.6 V and Vbc = 0, evaluated by hand: If = is·e^(Vbe/Vt), qB = 1.2883 from the emitter's
// depletion charge over ver, Ib = If/bf + ibf·e^(Vbe/2Vt).
TEST(Mextram, TheDefaultCardCarriesItsHandEvaluatedCurrents) {
  for (const char* level : {"2", "6", "504"}) {
    for (const char* type : {"npn", "lnpn", "pnp", "lpnp"}) {
      const double sign = std::string_view(type).ends_with("pn") ? 1 : -1;
      SCOPED_TRACE(Format("%s level=%s", type, level));
      const SimResult result = RunMextram(Format("%s level=%s", type, level), sign * 0.6, sign * 0.6);
      EXPECT_NEAR(result.Op("Ic(Q1)") / (sign * 0.2026e-6), 1, 0.01);
      EXPECT_NEAR(result.Op("Ib(Q1)") / (sign * 1.51e-9), 1, 0.01);
    }
  }
}

// Values out of range are held in it without a word; so are the multipliers and the switches.
TEST(Mextram, ValuesOutOfRangeAreHeldInIt) {
  const auto collector = [](const std::string& model, const char* instance = "") {
    return Simulate(Format("Vb b 0 .8\nVc c 0 8\nQ1 c b 0 q %s\n.model q npn level=504 %s\n.op", instance, model))
        .Op("Ic(Q1)");
  };
  const double plain = collector("");
  EXPECT_NEAR(collector("", "area=2 m=3") / plain, 6, 1e-4);
  EXPECT_EQ(collector("", "area=-1 m=0"), plain);
  EXPECT_EQ(collector("exavl=5"), collector("exavl=1"));
  EXPECT_NE(collector("exavl=1"), plain);
  EXPECT_EQ(collector("exmod=-1"), collector("exmod=0"));
  EXPECT_EQ(collector("pe=2 xcjc=-1 bf=0"), collector("pe=.99 xcjc=0 bf=1e-4"));
}

double DecadeSlope(const Waveform& current, double from, double to) {
  return (to - from) / std::log10(current.At(to) / current.At(from));
}

// Six decades of current, from 0.38 V to 0.74 V. The default card's reverse Early voltage acts on the emitter's
// depletion charge, which grows with Vbe: that makes the slope steeper by a factor 1/(1 − Vt·d ln qB/dVbe), 1.3 %, and
// its non-ideal base current bends Ib.
TEST(Mextram, AGummelPlotIsStraight) {
  const auto gummel = [](const std::string& model, const char* probe) {
    return Simulate("Vb b 0 0\nQ1 b b 0 q\n.model q npn level=504 " + model + "\n.dc Vb .3 .8 5m\n.options gmin=1e-18")
        .Trace(probe);
  };
  const Waveform ideal[] = {gummel("ver=1e4 ibf=0", "Ic(Q1)"), gummel("ver=1e4 ibf=0", "Ib(Q1)")};
  const Waveform defaultIc = gummel("", "Ic(Q1)");
  EXPECT_GT(ideal[0].At(0.74) / ideal[0].At(0.38), 1e6);
  for (double from = 0.38; from < 0.74; from += 0.06) {
    SCOPED_TRACE(from);
    for (const Waveform& current : ideal) EXPECT_NEAR(DecadeSlope(current, from, from + 0.06) / kIdealDecade, 1, 0.01);
    EXPECT_NEAR(DecadeSlope(defaultIc, from, from + 0.06) / kIdealDecade, 1.013, 0.006);
  }
}

// At no bias only the depletion layers hold charge, and each has its card's capacitance; the overlaps add theirs.
TEST(Mextram, TheZeroBiasCapacitancesAreThoseOfTheCard) {
  constexpr double kOmega = 2 * 3.141592653589793 * 1e6;
  const SimResult result = Simulate(
      "Vb b 0 0 ac 1\nQ1 0 b 0 0 q\n.model q npn level=504 cbeo=5f cbco=4f cjs=30f vds=.6 ps=.3\n.ac list 1meg");
  EXPECT_NEAR(-result.Ac("Ie(Q1)").imag() / kOmega, 73e-15 + 5e-15, 0.1e-15);
  EXPECT_NEAR(-result.Ac("Ic(Q1)").imag() / kOmega, 78e-15 + 4e-15, 0.1e-15);
  const SimResult substrate =
      Simulate("Vs s 0 0 ac 1\nQ1 0 0 0 s q\n.model q npn level=504 cjs=30f vds=.6 ps=.3\n.ac list 1meg");
  EXPECT_NEAR(substrate.Ac("Is(Q1)").imag() / kOmega, 30e-15, 0.05e-15);
}

TEST(Mextram, TheDeviceTemperatureTakesItsOffset) {
  const double warmed = RunMextram("npn level=504 dta=10", 0.6, 2).Op("Ic(Q1)");
  const double hot = Simulate("Vb b 0 .6\nVc c 0 2\nQ1 c b 0 q temp=37\n.model q npn level=504\n.op").Op("Ic(Q1)");
  EXPECT_NEAR(warmed / hot, 1, 1e-9);
  EXPECT_GT(warmed / RunMextram("npn level=504", 0.6, 2).Op("Ic(Q1)"), 2);
}

// Without its variable part, the base resistance is a short between the outer and the pinched base.
TEST(Mextram, ABaseResistanceOfNoOhmsIsAShort) {
  const auto collector = [](const char* rbv) {
    return RunMextram(Format("npn level=504 rbv=%s", rbv), 0.8, 2).Op("Ic(Q1)");
  };
  EXPECT_NEAR(collector("0") / collector("1m"), 1, 1e-4);
  EXPECT_GT(collector("0"), 1e-4);
}

TEST(Mextram, NoiseBySource) {
  const auto noise = [](const char* type, double sign, const char* model) {
    return Simulate(
        Format("Vb b 0 %g ac 1\nVc p 0 %g\nR1 p c 1k noiseless\nQ1 c b 0 q\n.model q %s level=504 %s\n"
               ".noise V(c) Vb list 1k",
               sign * 0.85, sign * 5, type, model));
  };
  const SimResult npn = noise("npn", 1, "kavl=1");
  const char* suffixes[] = {".Rcc",    ".Rcblx",  ".Rcbli", ".Rbc",    ".Rbv",  ".Re",    ".Ic",   ".IavlCC",
                            ".IavlBB", ".IavlBC", ".Ib",    ".Ibfl",   ".Ib3",  ".Ib3fl", ".SIb1", ".SIb1fl",
                            ".Iex",    ".Iexfl",  ".XIex",  ".XIexfl", ".Isub", ".XIsub", ""};
  double sum = 0;
  for (const char* suffix : suffixes) {
    const double density = npn.Op(Format("V(q1%s)", suffix));
    if (*suffix != 0) sum += density * density;
  }
  EXPECT_NEAR(std::sqrt(sum) / npn.Op("V(q1)"), 1, 1e-9);
  EXPECT_GT(npn.Op("V(q1.IavlCC)"), 0);
  EXPECT_EQ(noise("npn", 1, "").Op("V(q1.IavlCC)"), 0);
  EXPECT_EQ(noise("npn", 1, "exmod=0").Op("V(q1.XIex)"), 0);

  // A pnp makes the noise of the npn that mirrors it, its pinched base too; only holes ionise less.
  const SimResult pnp = noise("pnp", -1, "kavl=1");
  for (const char* suffix : {".Rbv", ".Ic", ".Ib", ".Rcc", ".Iex"}) {
    EXPECT_NEAR(pnp.Op(Format("V(q1%s)", suffix)) / npn.Op(Format("V(q1%s)", suffix)), 1, 1e-6) << suffix;
  }
}

// Charged and discharged through its junctions' depletion and diffusion charges, with almost no conduction.
TEST(Mextram, ABiasCycleLeavesNoCharge) {
  const SimResult result = Simulate(R"(
      Vb b 0 pwl(0 -1 1u .35 2u .35 3u -1)
      Vc c 0 pwl(0 3 1u .4 2u .4 3u 3 4u 3)
      Vs s 0 -2 
      Q1 c b 0 s q
      .model q npn level=504 cjs=50f cbco=10f cbeo=10f
      .tran 0 4u 0 1n)");
  for (const char* probe : {"Ib(Q1)", "Ic(Q1)", "Is(Q1)"}) {
    const Waveform current = result.Trace(probe);
    const double moved = std::abs(current.Integral(0, 1e-6));
    EXPECT_GT(moved, 1e-14) << probe;
    EXPECT_NEAR(current.Integral(0, 4e-6), 0, 0.002 * moved) << probe;
  }
}

TEST(Mextram, TheTransientStartsAtTheOperatingPoint) {
  const std::string model = "npn level=504 cjs=1p cbco=1p cbeo=1p cje=1p cjc=1p taue=1n";
  const double op = RunMextram(model, 0.7, 0.3).Op("Ic(Q1)");
  EXPECT_NEAR(RunMextram(model, 0.7, 0.3, ".tran 1n").Trace("Ic(Q1)").y.front() / op, 1, 1e-9);
}

TEST(Mextram, LogsItsOperatingPoint) {
  EXPECT_THAT(RunMextram("npn level=504", 0.6, 0.6).log,
              ContainsRegex("--- Mextram Transistors ---.*Ib: +1.51e-09.*Ic: +2.03e-07.*BetaDC: +1.34e\\+02"));
}

}  // namespace
}  // namespace orvane
