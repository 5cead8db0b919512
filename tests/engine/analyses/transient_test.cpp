#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

double WorstError(const Waveform& wave, double (*truth)(double)) {
  double worst = 0;
  for (size_t i = 0; i < wave.x.size(); ++i) worst = std::max(worst, std::abs(wave.y[i] - truth(wave.x[i])));
  return worst;
}

TEST(Transient, HalvingTheStepQuartersTheError) {
  const struct {
    const char* cards;
    double (*truth)(double);
  } circuits[] = {
      {"R1 a 0 1\n C1 a 0 1 ic=1\n", [](double t) { return std::exp(-t); }},
      {"R1 a 0 0.5\n L1 a 0 0.2 Rser=0 Rpar=0\n C1 a 0 1 ic=1\n",
       [](double t) { return std::exp(-t) * (std::cos(2 * t) - std::sin(2 * t) / 2); }},
  };
  for (const auto& [cards, truth] : circuits) {
    for (const char* method : {"trap", "gear"}) {
      const auto errorAt = [&](double step) {
        const std::string run = Format(".options method=%s\n .tran 0 3 0 %g uic", method, step);
        return WorstError(Simulate(cards + run).Trace("V(a)"), truth);
      };
      EXPECT_NEAR(errorAt(0.01) / errorAt(0.005), 4, 0.2) << cards << method;
    }
  }
}

TEST(Transient, ErrorControlAloneResolvesAFastEdge) {
  const char* const starts[] = {"V1 in 0 1\n .tran 1 uic", "V1 in 0 PULSE(0 1 0 1p 1p 2 4)\n .tran 1"};
  for (const std::string start : starts) {
    const Waveform out = Simulate("R1 in out 1\n C1 out 0 1u\n" + start).Trace("V(out)");
    EXPECT_LT(WorstError(out, [](double t) { return 1 - std::exp(-t / 1e-6); }), 6e-3) << start;
    EXPECT_LT(out.x.size(), 1200);
  }
}

// A linear circuit solves on the factors it has while its step stays the same, so after an edge the step grows only
// by a clear factor, or to the maximum.
TEST(Transient, ALinearCircuitsStepGrowsByClearFactorsOnly) {
  const char* const starts[] = {"V1 in 0 1\n .tran 1 uic", "V1 in 0 PULSE(0 1 0 1p 1p 2 4)\n .tran 1"};
  for (const std::string start : starts) {
    const std::vector<double> times = Simulate("R1 in out 1\n C1 out 0 1u\n" + start).Trace("V(out)").x;
    int growths = 0;
    for (size_t i = 2; i + 2 < times.size(); ++i) {
      const double step = times[i + 1] - times[i];
      const double before = times[i] - times[i - 1];
      // Past the edge, the first points and their order, and below the maximum step.
      if (times[i - 1] < 1e-9 || step <= before * (1 + 1e-9) || step >= 1e-3 * (1 - 1e-9)) continue;
      ++growths;
      EXPECT_GE(step / before, 1.5 * (1 - 1e-9)) << start << " at " << times[i];
    }
    EXPECT_GT(growths, 5) << start;
  }
}

TEST(Transient, LosslessTankKeepsItsEnergy) {
  const Waveform tank = Simulate("L1 a 0 1m Rser=0 Rpar=0\n C1 a 0 1u ic=1\n .tran 0 10m 0 1u uic").Trace("V(a)");
  EXPECT_NEAR(tank.y.front(), 1, 1e-6);
  EXPECT_NEAR(tank.Max(9e-3, 10e-3), 1, 5e-4);
  const std::vector<double> rises = tank.Rises(0);
  EXPECT_NEAR(rises[41] - rises[40], 2 * std::numbers::pi * std::sqrt(1e-9), 3e-8);
}

TEST(Transient, LandsOnEveryCornerEvenOfPicosecondsAfterASecond) {
  const Waveform wave = Simulate("V1 a 0 PULSE(0 1 1 1p 2p 5p 0.25)\n R1 a b 1\n C1 b 0 1p\n .tran 1.6").Trace("V(a)");
  for (double start : {1.0, 1.25, 1.5}) {
    for (double corner : {0.0, 1e-12, 6e-12, 8e-12}) {
      EXPECT_THAT(wave.x, testing::Contains(testing::DoubleNear(start + corner, 5e-15))) << start << " + " << corner;
    }
  }
  EXPECT_EQ(wave.x.back(), 1.6);
}

TEST(Transient, StoresFromItsStartTimeAndKeepsToTheMaximumStep) {
  const Waveform wave = Simulate("V1 a 0 PWL(0 0 1 1)\n R1 a 0 1\n .tran 0.1 1 0.4 0.01").Trace("V(a)");
  EXPECT_DOUBLE_EQ(wave.x.front(), 0.4);
  EXPECT_DOUBLE_EQ(wave.y.front(), 0.4);
  for (size_t i = 1; i < wave.x.size(); ++i) EXPECT_LE(wave.x[i] - wave.x[i - 1], 0.0100001);
}

TEST(Transient, StartsFromInitialConditions) {
  const std::string cards = "V1 in 0 1\n R1 in a 1k\n C1 a b 1u\n R2 b 0 1m\n";
  for (const char* start : {".ic V(a)=3\n .tran 2m", ".ic V(a,b)=3\n .tran 2m", ".ic V(a)=9 V(a)=3\n .tran 2m uic"}) {
    const SimResult result = Simulate(cards + start);
    EXPECT_NEAR(result.At("V(a)", 0), 3, 1e-5) << start;
    EXPECT_NEAR(result.At("V(in)", 0), 1, 1e-9) << start;
    EXPECT_NEAR(result.At("V(a)", 1e-3), 1 + 2 * std::exp(-1), 1e-4) << start;
  }
  EXPECT_THAT(Simulate(cards + ".ic V(c)=1\n .tran 1m").log, testing::HasSubstr("Node \"c\" not found"));
}

// A point may be rejected before its first iterate, where nothing has yet kept the start aside: the shorter try must
// start from the last point's solution all the same. Here a spike at 5 µs sets a latch, which then holds either state,
// so a try that started from an older solution would fall back. Any try longer than 20 ns from that point drives
// node x beyond what a number holds at its first iterate, and the try after that must still find the latch set.
TEST(Transient, APointRejectedBeforeItsFirstIterateStartsFromTheLastPoint) {
  const SimResult result = Simulate(
      "Vt t 0 PWL(0 0 1 1)\n Vc c 0 PWL(0 0 5u 0 10u 1)\n Rc c 0 1k\n Bs s 0 V=exp(-(time-5u)*(time-5u)/1e-18)\n"
      " R1 l 0 1\n B1 0 l I=2*tanh(5*V(l))-0.1+10*V(s)\n .ic V(l)=-2.1\n"
      " Bz z 0 V=if(time-V(t)>20n, if(abs(V(t)-5u)<10n, 1e200, 0), 0)\n Gx x 0 z 0 1e200\n Rx x 0 1\n"
      " .tran 0 10u 0 1u");
  ASSERT_TRUE(result.ok) << result.errorText;
  EXPECT_GE(result.Figure("rejected"), 1);
  const Waveform latch = result.Trace("V(l)");
  EXPECT_NEAR(result.At("V(l)", 4.5e-6), -2.1, 0.01);
  EXPECT_NEAR(latch.y.back(), 1.9, 0.01);
}

}  // namespace
}  // namespace orvane
