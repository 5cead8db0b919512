/*
 * Checks operating points, DC sweeps and parameter steps on resistor circuits whose results can be
 * worked out by hand. Each test appends analysis cards to a short netlist, simulates it, and reads
 * the traces, the log or the files left in the result's folder. In a sweep the x values of a trace
 * are those of the innermost swept quantity, and the outer ones select a step, counted from 0.
 */
#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::ContainsRegex;
using testing::DoubleNear;
using testing::HasSubstr;
using testing::Not;
using testing::Pointwise;

const std::string kDivider = "V1 in 0 10\n R1 in out 1k\n R2 out 0 3k\n";

// Pointwise also compares the lengths, so a missing or extra sweep point fails the test.
auto Near(std::vector<double> values) { return Pointwise(DoubleNear(1e-9), std::move(values)); }

TEST(OperatingPoint, IsWrittenAndListed) {
  const SimResult result = Simulate(kDivider + ".op");
  EXPECT_NEAR(result.Op("V(out)"), 7.5, 1e-12);
  EXPECT_NEAR(result.Op("I(R1)"), 2.5e-3, 1e-15);
  EXPECT_NEAR(result.Op("I(V1)"), -2.5e-3, 1e-15);
  EXPECT_THAT(result.log, HasSubstr("V(out):\t 7.5\t voltage\n"));
  EXPECT_FALSE(result.logHasNotice);
}

TEST(OperatingPoint, BesideAnotherAnalysisHasAFileOfItsOwn) {
  const SimResult result = Simulate(kDivider + ".op\n .tran 1m\n .save I(R1)");
  EXPECT_TRUE(result.Raw().IsTransient());
  const auto op = CRawData::Open(result.folder->PathOf("test.op.raw"));
  ASSERT_TRUE(op);
  // The save card lists only I(R1), yet the operating point's file still holds V(out).
  EXPECT_TRUE(op->FindVariable("V(out)"));
  EXPECT_THAT(result.log, HasSubstr("V(out):\t 7.5"));
}

TEST(OperatingPoint, NamesAFloatingNodeAndTiesItDown) {
  const SimResult result = Simulate("V1 in 0 10\n C1 in mid 1p\n V2 mid top 2 Rser=1u\n C2 top 0 1p\n .op");
  EXPECT_TRUE(result.logHasNotice);
  EXPECT_THAT(result.log, ContainsRegex("Node mid is floating.*Node top is floating"));
  EXPECT_NEAR(result.Op("V(mid)") - result.Op("V(top)"), 2, 1e-9);
  // The source fixes only the difference of 2 V. Depending on how the two nodes are tied to
  // ground, mid may lie anywhere from 0 V (top at -2 V) to 2 V (top at 0 V).
  EXPECT_NEAR(result.Op("V(mid)"), 1, 1);
}

TEST(OperatingPoint, SavedBiasLoadsAgain) {
  const std::string bias = Simulate(kDivider + ".op\n .savebias op.txt").folder->Read("op.txt");
  EXPECT_THAT(bias, HasSubstr(".nodeset V(out)=7.5\n"));
  EXPECT_THAT(bias, Not(HasSubstr("branch")));
  EXPECT_NEAR(Simulate(kDivider + ".op\n .loadbias op.txt", {.files = {{"op.txt", bias}}}).Op("V(out)"), 7.5, 1e-12);

  const SimResult later = Simulate("V1 a 0 PWL(0 0 1 1)\n R1 a 0 1\n .tran 1\n .savebias late.txt time=0.3217");
  // The source rises by 1 V per second, so the saved voltage equals the requested time.
  EXPECT_THAT(later.folder->Read("late.txt"), HasSubstr("V(a)=0.3217\n"));
}

TEST(DcSweep, VisitsTheRightValues) {
  // The end value is visited even when the step does not reach it: 0.9 is followed by 1, and 100
  // by 500.
  const std::pair<const char*, std::vector<double>> cases[] = {
      {"V1 0 1 0.3", {0, 0.3, 0.6, 0.9, 1}},
      {"V1 1 0 -0.3", {1, 0.7, 0.4, 0.1, 0}},
      {"V1 list 1 2 5", {1, 2, 5}},
      {"dec V1 1 500 1", {1, 10, 100, 500}},
      {"temp 0 25.1 5", {0, 5, 10, 15, 20, 25, 25.1}},
  };
  for (const auto& [sweep, values] : cases) {
    EXPECT_THAT(Simulate(kDivider + ".dc " + sweep).Trace("V(out)").x, Near(values)) << sweep;
  }
  // With this setting the end value 2 is left out.
  EXPECT_THAT(Simulate(kDivider + ".dc V1 0 2 1", {.settings = {.icCapMode = true}}).Trace("V(out)").x, Near({0, 1}));
}

TEST(DcSweep, MovesSourcesTemperatureAndParameters) {
  const std::string cards = "I1 0 a 1m\n R1 a 0 {r} tc1=10m\n .param r=1k\n";
  EXPECT_THAT(Simulate(cards + ".dc I1 1m 3m 1m").Trace("V(a)").y, Near({1, 2, 3}));
  // R1 grows by 1 % per degree above 27, so 77 degrees gives 1.5k and 127 gives 2k.
  EXPECT_THAT(Simulate(cards + ".dc temp 27 127 50").Trace("V(a)").y, Near({1, 1.5, 2}));
  const SimResult parameter = Simulate(cards + ".dc param r 1k 3k 1k");
  EXPECT_THAT(parameter.Trace("V(a)").y, Near({1, 2, 3}));
  EXPECT_THAT(parameter.Trace("I(R1)").y, Near({1e-3, 1e-3, 1e-3}));

  const SimResult nested = Simulate(cards + ".dc I1 1m 2m 1m param r list 1k 5k temp list 27 127");
  // Step 1 is r = 5k at 27 degrees: 1 mA and 2 mA give 5 V and 10 V. In step 2, r is 1k again but
  // doubled by the heat.
  EXPECT_THAT(nested.Trace("V(a)", 1).y, Near({5, 10}));
  EXPECT_THAT(nested.Trace("V(a)", 2).y, Near({2, 4}));
  EXPECT_THAT(nested.log, HasSubstr(".step r=5000 temp=27\n.step r=1000 temp=127\n"));
}

TEST(Steps, NestWithTheFirstFastest) {
  const SimResult result = Simulate(R"(V1 a 0 1
                                       I1 0 b 1m
                                       R1 a b {r} tc1=10m
                                       .dc I1 0 1m 1m
                                       .step param r list 1k 2k
                                       .step V1 list 1 5
                                       .temp 27 127)");
  EXPECT_EQ(result.Raw().CountSteps(), 8);
  // Step 1 has r = 2k, V1 = 1 and 27 degrees: 1 + 1 mA * 2k = 3 V.
  EXPECT_NEAR(result.At("V(b)", 1e-3, 1), 3, 1e-9);
  // Step 6 is 0 + 2 + 4: first r, second V1, second temperature. R1 doubles to 2k, giving 5 + 2 =
  // 7 V.
  EXPECT_NEAR(result.At("V(b)", 1e-3, 6), 7, 1e-9);
  EXPECT_THAT(result.log, HasSubstr(".step r=1000 v1=5 temp=127\n"));
}

TEST(Steps, OfAnOperatingPointFormOneCurve) {
  const Waveform curve = Simulate("I1 0 a 1m\n R1 a 0 {r}\n .op\n .step param r 1k 3k 1k").Trace("V(a)");
  // The stepped parameter becomes the x axis, where separate steps would each have held a single
  // point.
  EXPECT_THAT(curve.x, Near({1e3, 2e3, 3e3}));
  EXPECT_THAT(curve.y, Near({1, 2, 3}));
}

}  // namespace
}  // namespace orvane
