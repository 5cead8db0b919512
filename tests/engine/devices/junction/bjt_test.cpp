/*
 * Runs small netlists through the simulator and compares a bipolar transistor's currents,
 * voltages, noise and log text with closed-form values. Tests at fixed terminal voltages go
 * through RunBjt, which biases a single transistor Q1; those that need a current source, a load or
 * two transistors pass their own netlist to Simulate. Many expected currents are multiples of kIc,
 * so a case sets a few model parameters and checks the factor they bring.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

constexpr double kVtPerKelvin = 8.617342301212761e-5;
constexpr double kVt = kVtPerKelvin * 300.15;
// The collector current at a base-emitter voltage of 0.7 V and 27 °C, about 56.7 µA, before any
// second-order effect.
const double kIc = 1e-16 * std::exp(0.7 / kVt);

// The emitter is grounded, so the base-collector voltage is vbe - vce. A caller that passes rest
// replaces the default .op and must name its own analysis.
SimResult RunBjt(const std::string& model, double vbe, double vce, const std::string& rest = ".op") {
  return Simulate(Format("Vb b 0 %g ac 1\nVc c 0 %g\nVs s 0 0\nQ1 c b 0 s q\n.model q %s\n.options reltol=1e-6\n%s",
                         vbe, vce, model, rest));
}

TEST(Bjt, ADefaultPnpMirrorsTheNpn) {
  for (const int sign : {1, -1}) {
    const SimResult result = RunBjt(sign > 0 ? "npn" : "pnp", sign * 0.7, sign * 5);
    EXPECT_NEAR(result.Op("Ic(Q1)"), sign * 56.70e-6, 0.01e-6);
    EXPECT_NEAR(result.Op("Ib(Q1)"), sign * 0.5670e-6, 0.0001e-6);
    EXPECT_FALSE(result.Has("Is(Q1)"));
  }
}

TEST(Bjt, EachEffectHasItsLaw) {
  const double ratio = 400.15 / 300.15;
  const double hotIc = 1e-16 * std::pow(ratio, 3) * std::exp(1.11 / kVt + (0.7 - 1.11) / (kVt * ratio));
  const double parasitic = 1e-15 * std::exp(0.7 / kVt);
  // At 0.7 V and 5 V the collector junction has 4.3 V in reverse: va=43 gives 1 + 4.3/43 = 1.1,
  // and bvcbo=8.6 gives 1/(1 - 0.5^2) = 1/0.75. Over 100 degrees tvaf1=.01 doubles vaf=21.5 to the
  // same 43. The p_is rows use 2.7 V and 2 V to put 0.7 V forward across base and collector.
  const struct {
    const char* model;
    double vbe;
    double vce;
    const char* probe;
    double current;
  } cases[] = {
      {"va=43", 0.7, 5, "Ic", kIc * 1.1},
      {"var=7", 0.7, 5, "Ic", kIc * 0.9},
      {"ikf=10u", 0.7, 5, "Ic", 2 * kIc / (1 + std::sqrt(1 + 4e5 * kIc))},
      {"ikf=10u nk=.8", 0.7, 5, "Ic", 2 * kIc / (1 + std::pow(1 + 4e5 * kIc, 0.8))},
      {"ise=1000 ne=2", 0.7, 5, "Ib", kIc / 100 + 1e-13 * std::exp(0.35 / kVt)},
      {"ibc=2e-16 br=4", 0, -0.7, "Ic", -2 * kIc * 1.25},
      {"bvcbo=8.6 nbvcbo=2", 0.7, 5, "Ic", kIc / 0.75},
      {"bvbe=6 ibvbe=1m", -6, 0, "Ib", -1e-3},
      {"t_abs=127", 0.7, 5, "Ic", hotIc},
      {"t_rel_gobal=100 xtb=2", 0.7, 5, "Ib", hotIc / 100 / ratio / ratio},
      {"t_abs=127 vaf=21.5 tvaf1=.01 re=1 tre1=-1", 0.7, 5, "Ic", hotIc * 1.1},
      {"is=0 iss=1e-16", -5, -0.7, "Is", kIc},
      {"is=0 iss=1e-16 subs=-1", 0.7, 5, "Is", -kIc},
      {"is=0 p_is=1e-15", 2.7, 2, "Is", -parasitic},
      {"is=0 p_is=1e-15 p_bf=10", 2.7, 2, "Ic", -parasitic / 10},
  };
  for (const auto& [model, vbe, vce, probe, current] : cases) {
    EXPECT_NEAR(RunBjt(Format("npn(%s)", model), vbe, vce).Op(Format("%s(Q1)", probe)) / current, 1, 1e-4) << model;
  }
}

TEST(Bjt, TheEpitaxialLayerIsAResistanceUntilItIsFlooded) {
  const auto drop = [](double vce) {
    const SimResult result =
        RunBjt("npn(is=1e-14 rco=100 vo=1e9 gamma=1e-9)", 0.7, vce, ".op\n.save V(q1#quasi) Ic(Q1)");
    return (vce - result.Op("V(q1#quasi)")) / result.Op("Ic(Q1)");
  };
  EXPECT_NEAR(drop(5), 100, 1e-3);
  EXPECT_LT(drop(0.2), 50);
}

TEST(Bjt, TheBaseResistanceFallsWithTheCurrent) {
  const auto resistance = [](const std::string& model) {
    const SimResult result =
        Simulate("I1 0 b 100u\nVc c 0 5\nQ1 c b 0 q\n.op\n.options reltol=1e-7\n.save b q1#base\n.model q " + model);
    return (result.Op("V(b)") - result.Op("V(q1#base)")) / 100e-6;
  };
  // With the default gain of 100, a base current of 100 µA stands for 10 mA of forward current,
  // twice ikf. The normalized base charge is then (1 + sqrt(1 + 4 * 2)) / 2 = 2, which halves the
  // part of rb above rbm.
  EXPECT_NEAR(resistance("npn(rb=100 rbm=10 ikf=5m)"), 10 + 90 / 2.0, 1e-3);
  EXPECT_NEAR(resistance("npn(rb=100 rbm=10 irb=100u)"), 10 + 90 * 0.5, 3);
}

TEST(Bjt, ExcessPhaseDelaysTheCollectorCurrent) {
  // The frequency is 1/(2π·tf), where the lag equals ptf itself: 30 degrees, or π/6.
  const SimResult result = RunBjt("npn(tf=1n ptf=30)", 0.7, 5, Format(".ac list %.12g", 1e9 / (2 * std::numbers::pi)));
  EXPECT_NEAR(std::arg(result.Ac("Ic(Q1)")), -std::numbers::pi / 6, 1e-5);
}

TEST(Bjt, ACurrentSourceDrivesTheCollectorIntoAvalanche) {
  // With the base open, the multiplied current sustains itself where (vcb/bvcbo)^n = 1/(bf + 1).
  const SimResult result = Simulate("I1 0 c 1m\nQ1 c b 0 q\n.model q npn(bvcbo=60 nbvcbo=4)\n.op");
  EXPECT_NEAR(result.Op("V(c)") - result.Op("V(b)"), 60 / std::pow(101, 0.25), 0.02);
}

TEST(Bjt, OffAndIcChooseTheStateOfALatch) {
  // Each bipolar kind: Gummel-Poon, VBIC with its substrate terminal grounded, Mextram.
  const std::pair<const char*, const char*> kinds[] = {
      {"", "npn(cje=10p cjc=5p)"},
      {" 0", "npn(level=9 is=1e-15 ibei=1e-17 cje=10p cjc=5p)"},
      {"", "npn level=504"},
  };
  for (const auto& [substrate, card] : kinds) {
    // Each transistor's base is fed from the other's collector, so the circuit has two stable
    // states. The last value of V(a) tells which was reached: low when Q1 conducts, high when Q2
    // does.
    const auto firstCollector = [&](const char* first, const char* second, const char* analysis) {
      return Simulate(Format("V1 p 0 5\nR1 p a 1k\nR2 p b 1k\nR3 b x 10k\nR4 a y 10k\nQ1 a x 0%s q %s\n"
                             "Q2 b y 0%s q %s\n.model q %s\n%s",
                             substrate, first, substrate, second, card, analysis))
          .Trace("V(a)")
          .y.back();
    };
    EXPECT_GT(firstCollector("off", "", ".op"), 4) << card;
    EXPECT_LT(firstCollector("", "off", ".op"), 0.3) << card;
    EXPECT_LT(firstCollector("ic=.8,.1", "ic=0,5", ".tran 1u uic"), 0.3) << card;
    EXPECT_GT(firstCollector("ic=0,5", "ic=.8,.1", ".tran 1u uic"), 4) << card;
  }
}

TEST(Bjt, NoiseBySource) {
  const SimResult result =
      Simulate("Vb b 0 .7 ac 1\nVc p 0 5\nR1 p c 1k noiseless\nQ1 c b 0 q\n.model q npn(rb=1)\n.noise V(c) Vb list 1k");
  // R1 adds no noise, so the collector's shot noise reaches the output times 1k. The noise voltage
  // of rb is first turned into a current by the transconductance kIc / kVt.
  EXPECT_NEAR(result.Op("V(q1.sic)") / (1e3 * std::sqrt(2 * 1.602176462e-19 * kIc)), 1, 1e-3);
  EXPECT_NEAR(result.Op("V(q1.rb)") / (1e3 * kIc / kVt * std::sqrt(4 * 1.3806503e-23 * 300.15)), 1, 1e-3);
  EXPECT_FALSE(result.Has("V(q1.sub)"));
}

TEST(Bjt, LogsItsOperatingPointAndChecksItsModel) {
  EXPECT_THAT(RunBjt("npn(tf=1n vaf=43)", 0.7, 5).log,
              ContainsRegex(
                  "--- Bipolar Transistors ---.*BetaDC: +1.10e\\+02.*Gm: +2.41e-03.*Ro: +7.58e\\+05.*Ft: +1.59e\\+08"));
  EXPECT_THAT(RunBjt("npn(bf=0)", 0.7, 5).errorText, HasSubstr("BJT q: BF must be positive"));
  EXPECT_THAT(RunBjt("lpnp(p_is=1f)", 0, 0).log, HasSubstr("only supported for vertical devices"));
  EXPECT_THAT(RunBjt("npn(ptf=-1)", 0, 0, ".tran 1").log, HasSubstr("Clearing to zero."));
}

}  // namespace
}  // namespace orvane
