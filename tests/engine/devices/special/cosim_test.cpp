#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// Terminals 1 (enable) and 2 (clock), the outputs at 12 to 15 and the ramp at 11; all others at the common node.
std::string CosimCard(const std::string& name, const std::string& model) {
  return name + " en clk 0 0 0 0 0 0 0 0 ramp o1 o2 o3 o4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 " + model + "\n";
}

constexpr char kBench[] =
    "Ven en 0 1\nVc clk 0 PULSE(0 1 1u 1n 1n 2u 4u)\nR1 o1 0 1k\nR2 o2 0 1k\nR3 o3 0 1k\nR4 o4 0 1k\nR5 ramp 0 1k\n"
    ".tran 0 10u 0 10n\n.options method=trap\n";

std::vector<double> Outputs(const SimResult& result, double t) {
  std::vector<double> levels;
  for (const char* name : {"V(o1)", "V(o2)", "V(o3)", "V(o4)"}) levels.push_back(std::round(result.At(name, t)));
  return levels;
}

// A plain netlist reaches the controllers by their names, in either case.
TEST(CosimDevice, RunsTheControllerThatItsCardNames) {
  const SimResult bridge = Simulate(CosimCard("Å1", "xkr4100") + kBench);
  ASSERT_TRUE(bridge.ok) << bridge.errorText;
  EXPECT_EQ(Outputs(bridge, 0.5e-6), std::vector<double>({-1, -1, -1, -1}));
  EXPECT_EQ(Outputs(bridge, 1.5e-6), std::vector<double>({-1, 1, -1, 1}));  // after the rising edge
  EXPECT_EQ(Outputs(bridge, 3.5e-6), std::vector<double>({1, -1, -1, 1}));  // after the falling one
  EXPECT_NEAR(bridge.At("V(ramp)", 3.5e-6), 0, 1e-9);  // which this controller leaves alone

  const SimResult second = Simulate(CosimCard("å2", "XKR4200") + kBench);
  ASSERT_TRUE(second.ok) << second.errorText;
  EXPECT_NEAR(second.At("V(ramp)", 0.5e-6), 2.228, 1e-3);
}

TEST(CosimDevice, RefusesAModelOfNoController) {
  const SimResult result = Simulate(CosimCard("Å1", "XKR4300") + kBench);
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.errorText, HasSubstr("Unknown model \"XKR4300\""));
}

}  // namespace
}  // namespace orvane
