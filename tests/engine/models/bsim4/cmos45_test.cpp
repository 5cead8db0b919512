#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

std::string Inverter(const std::string& out, const std::string& in) {
  return Format("Mp%s %s %s vdd vdd pch45 l=45n w=400n\nMn%s %s %s 0 0 nch45 l=45n w=200n\n", out, out, in, out, out, in);
}

TEST(Cmos45, AnInverterSwitchesNearHalfTheSupply) {
  const SimResult result =
      Simulate(std::string(".lib cmos45.lib\nVdd vdd 0 1\nVin a 0 0\n") + Inverter("y", "a") +
               ".dc Vin 0 1 0.01\n");
  ASSERT_TRUE(result.ok) << result.errorText;
  const Waveform out = result.Trace("V(y)");
  EXPECT_NEAR(out.At(0), 1, 1e-3);
  EXPECT_NEAR(out.At(1), 0, 1e-3);
  double trip = 0;
  for (size_t i = 1; i < out.x.size(); ++i) {
    if (out.y[i - 1] >= out.x[i - 1] && out.y[i] < out.x[i]) trip = out.x[i];
  }
  EXPECT_NEAR(trip, 0.5, 0.1) << trip;
}

// The period of a ring of 31 inverters, on the given number of threads.
double RingPeriod(int threads) {
  std::string cards = ".lib cmos45.lib\nVdd vdd 0 1\n.ic V(n0)=0\n";
  for (int stage = 0; stage < 31; ++stage) {
    cards += Inverter(Format("n%d", (stage + 1) % 31), Format("n%d", stage));
  }
  cards += ".tran 0 3n 0 2p\n";
  SimSetup setup;
  setup.settings.maxThreads = threads;
  const SimResult result = Simulate(cards, setup);
  if (!result.ok) return -1;
  const Waveform node = result.Trace("V(n0)");
  std::vector<double> rising;
  for (size_t i = 1; i < node.x.size(); ++i) {
    if (node.y[i - 1] < 0.5 && node.y[i] >= 0.5) {
      rising.push_back(node.x[i - 1] + (0.5 - node.y[i - 1]) / (node.y[i] - node.y[i - 1]) * (node.x[i] - node.x[i - 1]));
    }
  }
  if (rising.size() < 3) return 0;
  return (rising.back() - rising[1]) / (rising.size() - 2);
}

TEST(Cmos45, ARingOfThirtyOneStagesOscillatesAlikeOnOneAndEightThreads) {
  const double one = RingPeriod(1);
  EXPECT_GT(one, 50e-12);
  EXPECT_LT(one, 1e-9);
  EXPECT_NEAR(RingPeriod(8), one, 1e-4 * one);
}

}  // namespace
}  // namespace orvane
