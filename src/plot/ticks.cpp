/*
 * Moves axis limits outward to multiples of a round step, for linear, decibel and logarithmic
 * axes, and judges whether the tick labels fit. The linear rounding serves all three: the decibel
 * version converts its limits, rounds them and converts them back, and the logarithmic version
 * uses it when the range is narrow. Limits and step are changed in place.
 */
#include "plot/ticks.h"

#include <algorithm>
#include <cmath>

#include "foundation/numbers.h"

namespace orvane {
namespace {

constexpr double kNarrowDecades = 1.5;
constexpr double kMostIntervals = 90;

// A limit that misses a tick by no more than this fraction of a step misses it by rounding alone.
constexpr double kRoundingSlack = 1e-9;

double RoundDown(double x) { return std::floor(x + kRoundingSlack); }
double RoundUp(double x) { return std::ceil(x - kRoundingSlack); }

}  // namespace

int FloorLog10(double x) {
  // Infinities and NaN give 0 as well, since their logarithm has no int value.
  return x == 0 || !std::isfinite(x) ? 0 : static_cast<int>(std::floor(std::log10(std::abs(x))));
}

void NiceLinearRange(double& minimum, double& maximum, double& step) {
  const double span = maximum - minimum;
  if (span == 0 || !std::isfinite(span)) return;
  const int exponent = FloorLog10(span);
  // Limits of 3 and 40 span 37: the exponent is 1, 3.7 rounds to the digit 4, and the step is 4,
  // which moves the limits to 0 and 40.
  const double digit = std::trunc(std::abs(span) / std::pow(10.0, exponent) + 0.5);
  const double niceStep = digit * std::pow(10.0, exponent - 1);
  // A step that is zero, subnormal or infinite cannot be divided by below, so all three values
  // stay as they came.
  if (!std::isnormal(niceStep)) return;

  step = niceStep;
  minimum = RoundDown(minimum / step) * step;
  maximum = RoundUp(maximum / step) * step + 0.0;  // The sum turns -0 into 0.
  if ((maximum - minimum) / step > kMostIntervals) {
    step *= 2;
    minimum -= step;
    maximum += step;
  }
}

void NiceDbRange(double& minimum, double& maximum, double& step) {
  // Zero has no decibel value. The maximum is settled first because the minimum may be derived
  // from it.
  if (maximum == 0) maximum = 1;
  if (minimum == 0) minimum = 0.1 * maximum;
  double low = MagnitudeToDb(minimum);
  double high = MagnitudeToDb(maximum);
  // Stays 0 if the linear rounding gives up, as it does for equal limits.
  step = 0;
  NiceLinearRange(low, high, step);
  minimum = DbToMagnitude(low);
  maximum = DbToMagnitude(high);
}

bool NiceLogRange(double& minimum, double& maximum, double& step, bool forceDecades) {
  if (maximum <= 0) maximum = 1;
  if (minimum <= 0) minimum = 1e-16 * maximum;
  // Limits of 30 and 2000 span 1.8 decades and become 10 and 10000; the step is not touched.
  if (forceDecades || !IsNarrowLogRange(minimum, maximum)) {
    minimum = std::pow(10.0, RoundDown(std::log10(minimum)));
    maximum = std::pow(10.0, RoundUp(std::log10(maximum)));
    return false;
  }
  const double lowest = minimum;
  NiceLinearRange(minimum, maximum, step);
  // Linear rounding can bring the lower limit to 0: 1 and 20 become 0 and 20 with step 2. The
  // limit then starts at 2 and drops by decades to 0.2, below the lowest value asked for.
  if (minimum <= 0) {
    minimum = 0.1 * maximum;
    while (minimum > lowest) minimum *= 0.1;
  }
  return true;
}

bool IsNarrowLogRange(double a, double b) { return std::abs(std::log10(b / a)) < kNarrowDecades; }

bool IsWithinSpan(double a, double x, double b) {
  // The second term matters for a narrow span far from zero, where the rounding error of the
  // limits exceeds a share of their distance.
  const double slack = std::max(kRoundingSlack * std::abs(b - a), 3e-16 * std::max(std::abs(a), std::abs(b)));
  return x >= std::min(a, b) - slack && x <= std::max(a, b) + slack;
}

bool TickLabelsCrowded(int labelHeight, int length, double minimum, double maximum, double step) {
  const double exact = std::abs((maximum - minimum) / step);
  // Written as a negation so that NaN, from equal limits and a zero step, also returns here,
  // before the cast to int.
  if (!(exact < kMaxTicks)) return true;
  const int intervals = static_cast<int>(exact + 0.5);
  // Ten intervals on 100 pixels with labels 12 high need 120 pixels, but every second label needs
  // only 60. The division must leave no remainder, so that both end ticks keep a label.
  const auto fitsEvery = [&](int nth) { return intervals % nth == 0 && length > labelHeight * (intervals / nth); };
  return !fitsEvery(1) && !fitsEvery(2) && !fitsEvery(3);
}

}  // namespace orvane
