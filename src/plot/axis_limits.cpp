/*
 * Turns raw or typed limits into ones that can be drawn and labelled. Repair makes them finite,
 * distinct and, off the linear scale, positive; rounding moves them to whole intervals and yields
 * a count, from which AlignAxes gives two axes the same number. Labels are then derived from the
 * finished axis. Limits are magnitudes even on a decibel axis, whose tick is in decibels, so the
 * code converts wherever the two meet.
 */
#include "plot/axis_limits.h"

#include <algorithm>
#include <cmath>

#include "foundation/numbers.h"
#include "plot/ticks.h"

namespace orvane {
namespace {

// Beyond this the difference of two limits would overflow.
constexpr double kLargestLimit = 1e307;
constexpr double kSmallestSpan = 1e-290;
const double kOneDecibel = std::pow(10.0, 0.05);

// In the units of the labels, lowest first.
std::pair<double, double> LabelRange(const PlotAxisState& axis) {
  const auto [low, high] = std::minmax(axis.minimum, axis.maximum);
  if (axis.scale == AxisScale::kDecibel) return {MagnitudeToDb(low), MagnitudeToDb(high)};
  return {low, high};
}

void MakeFinite(PlotAxisState& axis) {
  // An infinity becomes 0, as a NaN does; it is not clamped to the largest limit.
  for (double* limit : {&axis.minimum, &axis.maximum}) {
    *limit = std::isfinite(*limit) ? std::clamp(*limit, -kLargestLimit, kLargestLimit) : 0;
  }
}

void MakePositive(PlotAxisState& axis) {
  // The maximum is settled first because the minimum is derived from it: limits of 0 and 100
  // become 1e-14 and 100.
  if (axis.maximum <= 0) axis.maximum = 0.001;
  if (axis.minimum <= 0) axis.minimum = std::max(axis.maximum * 1e-16, kSmallestSpan);
}

void ExtendTop(PlotAxisState& axis) {
  if (axis.scale == AxisScale::kDecibel) {
    axis.maximum *= DbToMagnitude(axis.tick);
  } else {
    axis.maximum = axis.HasDecadeTicks() ? axis.maximum * 10 : axis.maximum + axis.tick;
  }
}

// Adds one interval on every path, which AlignAxes counts on. A linear minimum of 2 with a tick of
// 2 goes to 0; the next call would pass zero and extends the top instead.
void ExtendBottom(PlotAxisState& axis) {
  const double lowered = axis.minimum - axis.tick;
  if (axis.scale == AxisScale::kDecibel) {
    axis.minimum /= DbToMagnitude(axis.tick);
  } else if (axis.HasDecadeTicks()) {
    axis.minimum *= 0.1;
  } else if (lowered > 0 || (lowered == 0 && axis.IsLinear())) {
    axis.minimum = lowered;
  } else {
    ExtendTop(axis);
  }
}

}  // namespace

void CleanUpDataLimits(PlotAxisState& axis, bool noiseDensity) {
  MakeFinite(axis);
  if (std::abs(axis.maximum - axis.minimum) < kSmallestSpan) {
    const double value = axis.maximum;
    if (noiseDensity && value >= 0) {
      axis.minimum = 0;
      if (value < kSmallestSpan) axis.maximum = 1e-9;
    } else if (axis.scale == AxisScale::kDecibel && value > 0) {
      // A constant magnitude is shown a decibel either side of its level.
      axis.minimum = value / kOneDecibel;
      axis.maximum = value * kOneDecibel;
    } else {
      // A constant 5 is shown from 4.995 to 5.005. The floor of 0.001 gives a constant 0 some
      // width on a linear axis.
      const double halfWidth = std::max(std::abs(0.001 * value), axis.IsLinear() ? 0.001 : 0.0);
      axis.minimum = value - halfWidth;
      axis.maximum = value + halfWidth;
    }
  }
  // Comes last because the branches above can leave a minimum of 0, which has no logarithm.
  if (!axis.IsLinear()) MakePositive(axis);
}

void RepairAxis(PlotAxisState& axis) {
  MakeFinite(axis);
  if (!axis.IsLinear()) MakePositive(axis);
  const double size = std::max(std::abs(axis.minimum), std::abs(axis.maximum));
  // Limits that differ only by rounding noise are made equal, so that CleanUpDataLimits, whose own
  // test is absolute, widens them: 5 and 5 + 1e-13 become 4.995 and 5.005.
  if (std::abs(axis.maximum - axis.minimum) <= 1e-13 * size) axis.maximum = axis.minimum;
  CleanUpDataLimits(axis, false);
  axis.linearTicks = !axis.IsLinear() && IsNarrowLogRange(axis.minimum, axis.maximum);
  if (axis.HasDecadeTicks()) return;

  auto [low, high] = LabelRange(axis);
  axis.tick = std::abs(axis.tick);
  // Replaces a tick of 0, or one so fine that kMaxTicks of them do not span the range. The
  // rounding works on copies, so the limits stay.
  if (!std::isfinite(axis.tick) || axis.tick * kMaxTicks < high - low) {
    NiceLinearRange(low, high, axis.tick);
    axis.prefix = ChooseSiPrefix(low, high);
  }
}

int RoundVerticalAxis(PlotAxisState& axis, bool forceDecades) {
  const double size = std::max(std::abs(axis.minimum), std::abs(axis.maximum));
  if (std::abs(axis.maximum - axis.minimum) < 2e-5 * size) {
    axis.minimum -= 1e-5 * size;
    axis.maximum += 1e-5 * size;
  }
  if (axis.scale == AxisScale::kLinear) {
    NiceLinearRange(axis.minimum, axis.maximum, axis.tick);
  } else if (axis.scale == AxisScale::kDecibel) {
    NiceDbRange(axis.minimum, axis.maximum, axis.tick);
  } else {
    axis.tick = 0;
    axis.linearTicks = NiceLogRange(axis.minimum, axis.maximum, axis.tick, forceDecades);
  }
  const auto [low, high] = LabelRange(axis);
  axis.prefix = axis.HasDecadeTicks() ? kAutoPrefix : ChooseSiPrefix(low, high);
  const double intervals = axis.HasDecadeTicks() ? std::log10(high) - std::log10(low) : (high - low) / axis.tick;
  // A NaN fails both comparisons, and the 0 makes AlignAxes leave both axes alone. A decibel axis
  // from 0.01 to 1 with a tick of 10 runs from -40 to 0 and gives 4.
  return intervals >= 0 && intervals < kMaxTicks ? static_cast<int>(std::lround(intervals)) : 0;
}

void ChooseTicksKeepingLimits(PlotAxisState& axis) {
  RepairAxis(axis);
  // The limits may be reversed, so an ordered copy is rounded and only its tick choices are taken
  // back.
  PlotAxisState rounded = axis;
  const auto [low, high] = std::minmax(axis.minimum, axis.maximum);
  rounded.minimum = low;
  rounded.maximum = high;
  RoundVerticalAxis(rounded, false);
  axis.tick = rounded.tick;
  axis.linearTicks = rounded.linearTicks;
  axis.prefix = rounded.prefix;
  // Reads the tick, linearTicks and prefix set above, so it has to follow them.
  axis.decimals = TickDecimals(axis);
}

void AlignAxes(PlotAxisState& left, int leftIntervals, PlotAxisState& right, int rightIntervals) {
  if (leftIntervals == 0 || rightIntervals == 0) return;
  if (right.IsLinear() && left.scale == AxisScale::kLog && rightIntervals >= 2 * leftIntervals) {
    // Seven intervals become 7 - 3 = 4 of double width; rounding the count up keeps the old
    // maximum covered.
    right.tick *= 2;
    rightIntervals -= rightIntervals / 2;
    right.maximum = right.minimum + rightIntervals * right.tick;
  }
  for (int missing = rightIntervals - leftIntervals; missing > 0; --missing) {
    missing % 2 == 1 ? ExtendTop(left) : ExtendBottom(left);
  }
  for (int missing = leftIntervals - rightIntervals; missing > 0; --missing) {
    if (missing % 2 == 1) {
      ExtendTop(right);
    } else if (right.IsLinear()) {
      // A linear right axis may pass below zero here, where ExtendBottom would extend the top.
      right.minimum -= right.tick;
    } else {
      ExtendBottom(right);
    }
  }
}

std::vector<double> TickValues(const PlotAxisState& axis, double step) {
  const auto [low, high] = LabelRange(axis);
  std::vector<double> values;
  for (int n = 0; step > 0 && n < kMaxTicks && IsWithinSpan(low, low + n * step, high); ++n) {
    const double value = low + n * step;
    // Sums such as -0.3 + 3 * 0.1 leave a tiny remainder; an exact 0 lets TickLabel drop the
    // prefix.
    values.push_back(std::abs(value) < 0.001 * step ? 0 : value);
  }
  return values;
}

std::vector<double> DecadeValues(const PlotAxisState& axis) {
  const auto [low, high] = std::minmax(axis.minimum, axis.maximum);
  std::vector<double> values;
  // The 1.01 still yields 1000 for a limit of 999.9999. A value may thus lie above the limit, and
  // ForEachLogTick tests each one again.
  for (int exponent = FloorLog10(low); exponent <= FloorLog10(1.01 * high); ++exponent) {
    values.push_back(std::pow(10.0, exponent));
  }
  return values;
}

int TickDecimals(const PlotAxisState& axis) {
  std::size_t decimals = 0;
  if (axis.HasDecadeTicks()) return 0;
  for (const double value : TickValues(axis, axis.tick)) {
    const std::string text = FormatNumber(value, "", LabelPrefix(axis));
    const std::size_t point = text.find('.');
    if (point == std::string::npos) continue;
    const std::size_t end = std::min(text.find_first_not_of("0123456789", point + 1), text.size());
    // In "2.25k" the point is at 1 and the digits end at 4, which gives 4 - 1 - 1 = 2.
    decimals = std::max(decimals, end - point - 1);
  }
  return static_cast<int>(decimals);
}

std::string TickLabel(const PlotAxisState& axis, double value) {
  // Zero needs no prefix: "0.0V", never "0.0mV".
  return FormatNumber(value, axis.name, value == 0 ? kNoPrefix : LabelPrefix(axis), axis.decimals);
}

char LabelPrefix(const PlotAxisState& axis) {
  // Decibels are a ratio already; a tenth of one is "0.1dB", not "100mdB".
  return axis.scale == AxisScale::kDecibel ? kNoPrefix : axis.prefix;
}

}  // namespace orvane
