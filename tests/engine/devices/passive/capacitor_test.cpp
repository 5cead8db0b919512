#include <gmock/gmock.h>

#include <numbers>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// Two of them, as one element and from ideal parts.
const std::string kLumped = "C1 a 0 1u m=2 Rser=2 Lser=100u RLshunt=50 Rpar=1k Cpar=100n\n";
const std::string kDiscrete = R"(Rs a b 1
                                 Ls b c 50u Rser=0 Rpar=25
                                 Cs c 0 2u
                                 Rp a 0 500
                                 Cp a 0 200n
                                 )";

TEST(Capacitor, TakesItsValueFromTheCardTheModelAndTheTemperature) {
  const std::pair<const char*, double> cases[] = {
      {"C1 a 0 1u x3", 3e-6},
      {"C1 a 0 1u tc=1m,1u temp=127", 1.11e-6},
      {"C1 a 0 cm 1u\n .model cm cap c=2 scale=3 tc1=1m\n .temp 127", 6.6e-6},
      {"C1 a 0 cm l=3 w=2\n .model cm cap cj=1u cjsw=1n narrow=1", 2.006e-6},
  };
  for (const auto& [cards, farads] : cases) {
    const SimResult result = Simulate(std::string("V1 a 0 AC 1\n .ac list 1\n") + cards);
    EXPECT_NEAR(result.Ac("I(C1)").imag() / (2 * std::numbers::pi), farads, 1e-15) << cards;
  }
  EXPECT_EQ(Simulate("V1 a 0 1\n C1 a 0 cm\n .model cm cap\n .op").errorText, "Missing capacitance value for \"C1\"");
}

TEST(Capacitor, ParasiticsActAsTheIdealPartsWouldInEveryAnalysis) {
  const std::string drive = "V1 in 0 PULSE(0 1 0 1u 1u 50u) AC 1\n R1 in a 5\n";
  const auto both = [&](const std::string& analysis) {
    return std::pair(Simulate(drive + kLumped + analysis), Simulate(drive + kDiscrete + analysis));
  };
  const auto [ac, acTruth] = both(".ac list 20k");
  EXPECT_LT(std::abs(ac.Ac("I(C1)") - acTruth.Ac("I(R1)")), 1e-12);

  const auto [noise, noiseTruth] = both(".noise V(a) V1 list 20k");
  EXPECT_NEAR(noise.Op("V(onoise)") / noiseTruth.Op("V(onoise)"), 1, 1e-9);

  const auto [tran, tranTruth] = both(".tran 0 100u 0 20n");
  for (double time : {2e-6, 10e-6, 30e-6, 60e-6, 90e-6}) {
    EXPECT_NEAR(tran.At("I(C1)", time), tranTruth.At("I(R1)", time), 1e-5) << time;
  }
}

TEST(Capacitor, GetsASmallCparBesideLser) {
  const SimResult result = Simulate("I1 0 a AC 1\n C1 a 0 1u lser=1n rser=10m\n .ac list 5.033meg");
  EXPECT_NEAR(std::abs(result.Ac("V(a)")), 10e-3, 1e-6);
  EXPECT_THAT(result.log, HasSubstr("C1: Increased Cpar to 1e-12\n"));
}

TEST(Capacitor, WithVoltageCoefficientsHoldsTheChargeThatFlowedIn) {
  const SimResult result = Simulate("I1 0 a 1m\n C1 a 0 cm 1u\n .model cm cap vc1=1 vc2=0.75\n .tran 6m uic");
  EXPECT_NEAR(result.At("V(a)", 6e-3), 2, 1e-5);  // 6 µC = 1 µF·(2 + 2²/2 + 0.75·2³/3) V
}

TEST(Capacitor, ForcesItsInitialVoltageAtDcAndLeaksByGfarad) {
  EXPECT_NEAR(Simulate("C1 a 0 1u ic=2 rser=1\n R1 a 0 3\n .op").Op("V(a)"), 1.5, 1e-9);
  EXPECT_NEAR(Simulate("V1 a 0 1\n C1 a 0 2\n .options gfarad=1m\n .op").Op("I(C1)"), 2e-3, 1e-12);
}

TEST(Capacitor, AHugeOneHoldsItsVoltageAndPassesTheCurrentOfItsNode) {
  // At the first steps 2000 F would ask for more than the limited conductance: the current still balances.
  const SimResult result = Simulate("V1 in 0 PULSE(0 1 0 1u)\n R1 in out 1\n C1 out 0 2000\n .tran 1m");
  const Waveform resistor = result.Trace("I(R1)");
  const Waveform capacitor = result.Trace("I(C1)");
  ASSERT_GT(resistor.x.size(), 3u);
  for (size_t point = 1; point < resistor.x.size(); ++point) {
    ASSERT_NEAR(capacitor.y[point], resistor.y[point], 1e-6 * std::abs(resistor.y[point]) + 1e-15)
        << resistor.x[point];
  }
  EXPECT_NEAR(result.At("V(out)", 1e-3), (1e-3 - 0.5e-6) / 2000, 1e-10);
}

// Its current is the other way round, and every voltage the same to the bit.
TEST(Capacitor, TurnedRoundOnlyReversesItsCurrent) {
  const std::string drive = "V1 in 0 PULSE(0 1 0 1u 1u 5u) AC 1\n R1 in a 10\n R2 a b 20\n C2 b 0 2u\n";
  const auto run = [&](const std::string& capacitor, const char* analysis) {
    return Simulate(drive + capacitor + analysis);
  };
  const SimResult tran = run("C1 a 0 1u\n", ".tran 0 20u 0 100n");
  const SimResult turned = run("C1 0 a 1u\n", ".tran 0 20u 0 100n");
  EXPECT_EQ(tran.Trace("V(a)").y, turned.Trace("V(a)").y);
  EXPECT_EQ(tran.Trace("V(b)").y, turned.Trace("V(b)").y);
  std::vector<double> reversed = turned.Trace("I(C1)").y;
  for (double& current : reversed) current = -current;
  EXPECT_EQ(tran.Trace("I(C1)").y, reversed);
  EXPECT_GT(std::abs(tran.At("I(C1)", 3e-6)), 1e-3);

  const SimResult ac = run("C1 a 0 1u\n", ".ac list 20k");
  const SimResult acTurned = run("C1 0 a 1u\n", ".ac list 20k");
  EXPECT_EQ(ac.Ac("V(a)"), acTurned.Ac("V(a)"));
  EXPECT_EQ(ac.Ac("I(C1)"), -acTurned.Ac("I(C1)"));
}

// Plain ones, with one with parasitics or without, on either side of the one out of the circuit, so that each load
// finds its own.
TEST(Capacitor, OneOutOfTheCircuitLeavesTheOthersAsWithoutIt) {
  const std::string drive = "V1 in 0 PULSE(0 1 0 1u 1u 5u)\n R1 in a 10\n R2 a b 20\n C1 a 0 1u\n";
  for (const char* third : {"C3 b 0 2u Rser=1 Lser=1u\n", "C3 0 b 2u\n"}) {
    const std::string rest = third + std::string("C4 b 0 3u\n .tran 0 20u 0 100n\n");
    const SimResult with = Simulate(drive + "C2 a b 5u m=0\n" + rest);
    const SimResult without = Simulate(drive + rest);
    for (const char* trace : {"V(a)", "V(b)", "I(C1)", "I(C3)", "I(C4)"}) {
      EXPECT_EQ(with.Trace(trace).y, without.Trace(trace).y) << third << trace;
    }
    EXPECT_EQ(with.At("I(C2)", 1e-5), 0) << third;
  }
}

// Where every capacitor is plain their loads take a loop of their own; one that is not, in a part of the circuit
// that the others do not see, sends them all the general way, with the same sums.
TEST(Capacitor, PlainOnesLoadAsOnTheGeneralPath) {
  const std::string plain = "V1 in 0 PULSE(0 1 0 1u 1u 5u)\n R1 in a 10\n C1 a 0 1u\n C2 0 b 2u\n C3 a b 500n\n"
                            " R2 b 0 30\n .tran 0 20u 0 100n\n";
  const std::string held = "V9 x 0 1\n C9 x 0 2000\n";  // Too large to be plain, and its charge never moves.
  for (const char* nonlinear : {"", "D1 b 0 dm\n .model dm d is=1n\n"}) {
    const SimResult alone = Simulate(plain + nonlinear);
    const SimResult general = Simulate(plain + nonlinear + held);
    ASSERT_TRUE(alone.errorText.empty()) << alone.errorText;
    for (const char* trace : {"V(a)", "V(b)", "I(C1)", "I(C2)", "I(C3)"}) {
      EXPECT_EQ(alone.Trace(trace).y, general.Trace(trace).y) << nonlinear << trace;
    }
    EXPECT_GT(std::abs(alone.At("I(C3)", 3e-6)), 1e-4) << nonlinear;
  }
}

}  // namespace
}  // namespace orvane
