#include <gtest/gtest.h>

#include <cmath>

#include "engine/models/lines/ltra_history.h"

namespace orvane::normal {
namespace {

// A line whose port 1 follows `voltage` of the time, and whose other quantities are 0.
struct SampledLine {
  explicit SampledLine(Real (*voltage)(Real)) : voltage(voltage) { line = history.AddLine(); }

  void Run(Real stop, Real step) {
    for (Real time = 0; time <= stop; time += step) {
      history.AddTime(time);
      history.Record(line, {{{voltage(time), 0}, {0, 0}}});
      history.Compact(options);
    }
  }

  Real (*voltage)(Real);
  RunOptions options;
  LtraHistory history;
  size_t line = 0;
};

TEST(LtraHistory, ASettledLineKeepsAShortHistory) {
  SampledLine settled([](Real time) { return time < 1e-6 ? time * 1e6 : 1.0; });
  settled.Run(1e-3, 2.5e-9);
  EXPECT_LT(settled.history.Times().size(), 150u);
}

// Each compaction judges only the samples that are left, so what the dropped ones strayed by must add up.
TEST(LtraHistory, CompactionKeepsEverySampleWithinTheTolerances) {
  const auto approach = [](Real time) { return 1 - std::exp(-time / 2e-5); };
  SampledLine line(approach);
  line.Run(2e-4, 5e-9);
  ASSERT_LT(line.history.Times().size(), 5000u);
  for (const LtraInterpolation interpolation :
       {LtraInterpolation::kLinear, LtraInterpolation::kQuadratic, LtraInterpolation::kMixed}) {
    for (Real time = 1e-7; time < 2e-4; time += 3.7e-8) {
      const Real exact = approach(time);
      const Real kept = line.history.At(line.line, time, interpolation)[0].voltage;
      ASSERT_LE(std::abs(kept - exact), line.options.vntol + line.options.reltol * std::abs(exact)) << time;
    }
  }
}

}  // namespace
}  // namespace orvane::normal
