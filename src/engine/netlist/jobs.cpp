/*
 * Turns sweep ranges into lists of values. SweepValues checks a range, counts its strides and
 * fills in the points between start and stop; SweepFrequencies first converts a linear number of
 * points into an increment.
 */
#include "engine/netlist/jobs.h"

#include <cmath>

#include "engine/common/fatal_error.h"

namespace orvane {
namespace {

constexpr double kMostSweepPoints = 1e8;

// A point closer to the stop value than this fraction of a stride becomes the stop value.
constexpr double kLinearSnap = 0.001;
constexpr double kLogarithmicSnap = 0.1;

bool IsLogarithmic(const SweepRange& range) {
  return range.scale == SweepScale::kOctave || range.scale == SweepScale::kDecade;
}

double Base(const SweepRange& range) { return range.scale == SweepScale::kOctave ? 2 : 10; }

// How many strides lead from start to stop; not always a whole number.
double StrideCount(const SweepRange& range) {
  if (range.start == range.stop) return 0;
  if (!IsLogarithmic(range)) return (range.stop - range.start) / range.step;
  // Points per octave or decade times the octaves or decades covered: 10 per decade from 1 to 1000
  // makes 30 strides, upwards or downwards.
  return range.step * std::abs(std::log(range.stop / range.start)) / std::log(Base(range));
}

SweepRange WithIncrement(SweepRange frequencies) {
  if (frequencies.scale != SweepScale::kLinear) return frequencies;
  if (frequencies.step < 2) frequencies.stop = frequencies.start;
  // n points have n - 1 gaps, so 5 points from 0 to 100 give 25. Below 2 points only the start
  // remains.
  frequencies.step = (frequencies.stop - frequencies.start) / std::max(std::floor(frequencies.step) - 1, 1.0);
  return frequencies;
}

}  // namespace

void CheckSweepRange(const SweepRange& range) {
  if (range.scale == SweepScale::kList || range.start == range.stop) return;
  const double strides = StrideCount(range);
  // A step of zero gives infinity, a wrong sign a negative count and a logarithm across zero NaN;
  // all fail this test. The limit also keeps the int index of SweepValues in range.
  if (strides > 0 && strides <= kMostSweepPoints) return;
  FatalError("The sweep from %g to %g can't advance with a step of %g", range.start, range.stop, range.step);
}

std::vector<double> SweepValues(const SweepRange& range) {
  if (range.scale == SweepScale::kList) return range.list;
  CheckSweepRange(range);
  const bool logarithmic = IsLogarithmic(range);
  // Compares magnitudes so that a logarithmic sweep from -1 to -100 grows as well.
  const double direction = std::abs(range.stop) > std::abs(range.start) ? 1 : -1;
  const double strides = StrideCount(range);
  // From 0 to 1 by 0.3 there are 3.33 strides, so 0.3, 0.6 and 0.9 come before the stop value.
  // With 4.0005 strides, point 4 gives way to it.
  const double last = strides - (logarithmic ? kLogarithmicSnap : kLinearSnap);
  std::vector<double> values = {range.start};
  for (int index = 1; index < last; ++index) {
    const double value = logarithmic ? range.start * std::pow(Base(range), direction * index / range.step)
                                     : range.start + index * range.step;
    // Rounding can miss zero: -0.3 + 3 * 0.1 leaves about 5.6e-17, which becomes 0.
    constexpr double kRoundingOfZero = 1e-12;
    values.push_back(!logarithmic && std::abs(value) < kRoundingOfZero * std::abs(range.step) ? 0 : value);
  }
  if (strides > 0) values.push_back(range.stop);
  return values;
}

std::vector<double> SweepFrequencies(const SweepRange& range) { return SweepValues(WithIncrement(range)); }

std::string SweepTarget::Label() const {
  return kind == Kind::kModelParameter ? name + "(" + modelParameter + ")" : name;
}

}  // namespace orvane
