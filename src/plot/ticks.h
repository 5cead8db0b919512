// The rules that move axis limits outward to round numbers and choose the tick step.
#pragma once

namespace orvane {

// No loop over the ticks of an axis takes more turns than this, whatever the limits are.
inline constexpr int kMaxTicks = 10000;

// floor(log10(|x|)), and 0 for 0.
int FloorLog10(double x);

// The step is a tenth of the span rounded to one digit, so any digit times a power of ten. Equal limits stay.
void NiceLinearRange(double& minimum, double& maximum, double& step);

// The limits are magnitudes; the step comes out in decibels.
void NiceDbRange(double& minimum, double& maximum, double& step);

// True when the axis gets linear ticks of `step`, false when it gets one tick per decade.
bool NiceLogRange(double& minimum, double& maximum, double& step, bool forceDecades);

// Less than one and a half decades: too few for decade ticks.
bool IsNarrowLogRange(double a, double b);

// Whether x lies between a and b, given in either order, allowing for rounding.
bool IsWithinSpan(double a, double x, double b);

// Whether labels of this height overlap on an axis of `length` pixels even when only each second or third is drawn.
bool TickLabelsCrowded(int labelHeight, int length, double minimum, double maximum, double step);

}  // namespace orvane
