/*
 * Simulates .machine blocks and checks when their states change and which rule wins. The output
 * expression is a current, so each netlist gives it a resistor that turns the state's value into a
 * voltage to compare.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// The four states take two clock periods to go round, one state for each clock edge. The value is
// 1 from the first rising edge to the second, so the output has half the clock's frequency. 1 mA
// in 1 kΩ makes the 1 V.
constexpr char kDivider[] =
    "V1 clk 0 PULSE(0 1 1u 10n 10n 1u 2u)\n R1 out 0 1k\n"
    ".machine\n .state lo0 0\n .state hi1 1\n .state lo1 1\n .state hi0 0\n"
    ".rule lo0 hi1 V(clk)>.5\n .rule hi1 lo1 V(clk)<.5\n .rule lo1 hi0 V(clk)>.5\n .rule hi0 lo0 V(clk)<.5\n"
    ".output (out) state*1m\n .endmachine\n .tran 20u\n";

TEST(StateMachines, MoveThroughTheirStatesByTheirRules) {
  const SimResult result = Simulate(kDivider);
  const Waveform out = result.Trace("V(out)");
  EXPECT_NEAR(out.At(0.5e-6), 0, 1e-9);  // the first state
  EXPECT_NEAR(out.At(2.5e-6), 1, 1e-6);
  const std::vector<double> rises = out.Rises(0.5);
  ASSERT_GE(rises.size(), 3u);
  EXPECT_NEAR(rises[2] - rises[1], 4e-6, 1e-8);
  EXPECT_NEAR(rises[0], 1.005e-6, 5e-9);  // where the clock crosses 0.5 V
}

TEST(StateMachines, TakeTheFirstRuleThatFires) {
  // "*" stands for any state; of two rules that could fire, the first does.
  const SimResult result = Simulate(
      "V1 in 0 PWL(0 0 1u 0 1.001u 1)\n"
      ".machine tripdt=1n\n .state a 1\n .state b 2\n .state c 3\n"
      ".rule a c V(in)>.5\n .rule * b time>2u\n .rule a b V(in)>.5\n .output (o ref) state\n .endmachine\n"
      "R1 o ref 1\n Vref ref 0 0\n .tran 0 3u 0 10n\n");
  EXPECT_NEAR(result.At("V(o)", 0.5e-6), 1, 1e-6);
  // The rules to c and to b become true together at 1 µs; the one to c is listed first.
  EXPECT_NEAR(result.At("V(o)", 1.5e-6), 3, 1e-6);  // a → c
  EXPECT_NEAR(result.At("V(o)", 2.5e-6), 2, 1e-6);  // then c → b
}

TEST(StateMachines, RefuseUnknownStates) {
  const SimResult result =
      Simulate(".machine\n .state a 0\n .rule a b time>1u\n .output (o) state\n .endmachine\n R1 o 0 1\n .tran 1u\n");
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.errorText, HasSubstr("Unknown state \"b\""));
}

}  // namespace
}  // namespace orvane
