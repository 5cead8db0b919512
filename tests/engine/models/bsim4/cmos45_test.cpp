/*
 * Runs netlists of CMOS inverters and single transistors through the simulator and checks the
 * waveforms, operating points and log that come back. One helper writes the cards of an inverter,
 * which a DC sweep uses once and a transient run links into a ring. The ring's period is measured
 * on one thread and on eight, and the two must agree.
 */
#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

// The output's name also names both transistors, so an output may occur only once in a deck: y
// gives Mpy and Mny.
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
    // The trip point is where the falling output crosses the line out = in. The sweep point after
    // the crossing is kept, at most one step of 0.01 V late; without a crossing, trip stays 0 and
    // fails the check below.
    if (out.y[i - 1] >= out.x[i - 1] && out.y[i] < out.x[i]) trip = out.x[i];
  }
  EXPECT_NEAR(trip, 0.5, 0.1) << trip;
}

// The period of a ring of 31 inverters, on the given number of threads.
double RingPeriod(int threads) {
  std::string cards = ".lib cmos45.lib\nVdd vdd 0 1\n.ic V(n0)=0\n";
  for (int stage = 0; stage < 31; ++stage) {
    // The modulo closes the ring, as stage 30 drives n0. The number of stages must be odd, or the
    // ring could settle in a stable state.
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
      // Linear interpolation between two points: 0.4 V at 10 ps and 0.6 V at 12 ps give 11 ps.
      rising.push_back(node.x[i - 1] + (0.5 - node.y[i - 1]) / (node.y[i] - node.y[i - 1]) * (node.x[i] - node.x[i - 1]));
    }
  }
  if (rising.size() < 3) return 0;
  // The first crossing is left out, so five crossings give three periods, from the second to the
  // last.
  return (rising.back() - rising[1]) / (rising.size() - 2);
}

TEST(Cmos45, ARingOfThirtyOneStagesOscillatesAlikeOnOneAndEightThreads) {
  const double one = RingPeriod(1);
  EXPECT_GT(one, 50e-12);
  EXPECT_LT(one, 1e-9);
  EXPECT_NEAR(RingPeriod(8), one, 1e-4 * one);
}

// Past the voltage where the tunnelling fit's field factor changes sign the gate current grows with its prefactor,
// not faster than exponentially: a chain of inverters, whose first Newton iterates put volts across the oxides,
// finds its operating point directly, whatever the gate resistance.
TEST(Cmos45, GateTunnellingStaysBoundedFarBeyondTheSupply) {
  const auto gateCurrent = [](double vg) {
    const SimResult result =
        Simulate(Format(".lib cmos45.lib\nVd d 0 0\nVg g 0 %g\nMn1 d g 0 0 nch45 l=45n w=200n\n.op", vg));
    EXPECT_TRUE(result.ok) << result.errorText;
    return std::abs(result.Op("I(Vg)"));
  };
  for (const double vg : {5.0, -5.0}) {
    const double current = gateCurrent(vg);
    EXPECT_LT(current, 0.1) << vg;
    EXPECT_GT(gateCurrent(2 * vg), current) << vg;
    EXPECT_LT(gateCurrent(2 * vg), 20 * current) << vg;
  }
  for (const int rgatemod : {0, 2, 3}) {
    std::string cards = ".lib cmos45.lib\nVdd vdd 0 1\nVin n0 0 0\n";
    for (int stage = 0; stage < 40; ++stage) {
      cards += Format("Mp%d n%d n%d vdd vdd pch45 l=45n w=400n rgatemod=%d\n", stage, stage + 1, stage, rgatemod);
      cards += Format("Mn%d n%d n%d 0 0 nch45 l=45n w=200n rgatemod=%d\n", stage, stage + 1, stage, rgatemod);
    }
    const SimResult result = Simulate(cards + ".op\n");
    ASSERT_TRUE(result.ok) << result.errorText;
    EXPECT_THAT(result.log, testing::Not(testing::HasSubstr("Direct Newton iteration failed"))) << rgatemod;
    // Forty inversions of a 0 V input give 0 V again, and n39, one stage earlier, is high.
    EXPECT_NEAR(result.Op("V(n40)"), 0, 1e-3);
    EXPECT_NEAR(result.Op("V(n39)"), 1, 1e-3);
  }
}

}  // namespace
}  // namespace orvane
