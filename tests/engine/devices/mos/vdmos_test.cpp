/*
 * Checks the VDMOS model against hand-calculated values at three levels: bias points set through
 * MosBench, the operating-point log of a run, and a switching circuit given to Simulate. Several
 * cards extend kVdmos, whose 2 V threshold and kp of 2 keep the expected currents easy to work
 * out.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "engine/devices/mos/mos_bench.h"

namespace orvane {
namespace {

const std::string kVdmos = "vdmos vto=2 kp=2 ";

// With 4 V on the gate the overdrive is 2 V, so saturation gives 2/2·2² = 4 A, and 1 V on the
// drain gives 2·(2·1 − 1²/2) = 3 A.
TEST(Vdmos, DrainCurrentsAtABias) {
  const struct {
    MosBench bench;
    double current;
  } cases[] = {
      {{kVdmos, 4, 10}, 4},
      {{kVdmos, 4, 1}, 3},
      {{kVdmos + "mtriode=2", 4, 0.5}, 3},
      {{kVdmos + "mtriode=2 lambda=.01 theta=.5 rds=10", 4, 10}, 3.2},
      {{"vdmos pchan vto=-2 kp=2", -4, -10}, -4},
      {{kVdmos + "is=0", 3, -1}, -3},
      {{kVdmos + "is=0 oneway", 3, -1}, 0},
      {{kVdmos, 0, -0.655118}, -1e-3},
      {{kVdmos + "bv=50 ibv=1m", 0, 50}, 1e-3},
      {{kVdmos + "bv=50 ibv=1m", 0, 50, 0, "m=2"}, 2e-3},
      {{kVdmos + "ksubthres=.1", 2, 10}, std::pow(0.1 * std::log(2), 2)},
      {{kVdmos + "subthres=.25", 1, 1}, 0.25 * std::exp(-6)},
  };
  for (const auto& [bench, current] : cases) {
    EXPECT_NEAR(bench.DrainCurrent(), current, 1e-4 * std::abs(current) + 1e-11) << bench.model;
  }
}

TEST(Vdmos, TheGateDrainCapacitanceFallsWithTheDrainVoltage) {
  for (const auto& [vdg, farads] : {std::pair{0.0, 0.6499e-9}, {7.0, 0.1497e-9}, {-30.0, 1e-9}}) {
    EXPECT_NEAR((MosBench{kVdmos + "cgdmin=.1n cgdmax=1n", -vdg, 0}.Capacitance()), farads, 1e-13);
  }
}

TEST(Vdmos, LogsItsOperatingPoint) {
  // Two devices in parallel double the 4 A and the 1 nF; Cbody is 2·2 nF/√(1 + 3) = 2 nF at 3 V of
  // reverse bias.
  EXPECT_THAT(
      (MosBench{kVdmos + "cgs=1n cjo=2n is=0", 4, 3, 0, "m=2"}.Run().log),
      testing::ContainsRegex("--- VDMOSFET Transistors ---.*Id: +8.00e\\+00.*Vth: +2.00e\\+00.*Gm: +8.00e\\+00.*"
                             "Cgs: +2.00e-09.*Cbody: +2.00e-09"));
}

TEST(Vdmos, AnUnclampedCoilDrivesItIntoBreakdown) {
  const SimResult result = Simulate(R"(
      Vp p 0 10
      Vg g 0 pulse(0 10 0 20n 20n 10u)
      L1 p d 100u
      M1 d g 0 n
      .model n vdmos vto=2 kp=20 rg=5 rd=10m cgs=1n cgdmin=20p cgdmax=.5n cjo=.3n bv=60 ibv=1m
      .tran 15u)");
  // The breakdown voltage grows with the logarithm of the current over ibv: 0.53 A is 530 times 1
  // mA, which adds about 0.16 V to bv.
  EXPECT_NEAR(result.At("V(d)", 11e-6), 60 + 0.025865 * std::log(result.At("I(l1)", 11e-6) / 1e-3), 0.01);
  EXPECT_NEAR(result.At("I(l1)", 11e-6), 0.53, 0.03);
}

}  // namespace
}  // namespace orvane
