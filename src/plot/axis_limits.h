// Rules over the limits of one axis: making them usable, rounding them, and the values and texts of its labels.
#pragma once

#include <string>
#include <vector>

#include "plot/pane_settings.h"

namespace orvane {

// Gives the extent of the data a size: finite limits that differ, and positive ones on a logarithmic scale.
// A constant noise density is shown from zero.
void CleanUpDataLimits(PlotAxisState& axis, bool noiseDensity);

// Makes limits and tick drawable, whatever was typed or read from a file. Sound ones stay as they are.
void RepairAxis(PlotAxisState& axis);

// Rounds a vertical axis outward, chooses tick and prefix, and returns the number of tick intervals.
int RoundVerticalAxis(PlotAxisState& axis, bool forceDecades);

// Chooses tick, prefix and decimals for limits that the user has set, and leaves the limits as they are.
void ChooseTicksKeepingLimits(PlotAxisState& axis);

// Extends one of two rounded axes until both have as many intervals, so that they share their grid lines.
void AlignAxes(PlotAxisState& left, int leftIntervals, PlotAxisState& right, int rightIntervals);

// The values of evenly spaced labels from the lower limit up, in decibels on a decibel axis.
std::vector<double> TickValues(const PlotAxisState& axis, double step);

// Every power of ten from the one at or below the lower limit to the upper limit.
std::vector<double> DecadeValues(const PlotAxisState& axis);

// The fewest decimals that tell all tick labels exactly.
int TickDecimals(const PlotAxisState& axis);

std::string TickLabel(const PlotAxisState& axis, double value);
// The SI prefix of the axis's labels.
char LabelPrefix(const PlotAxisState& axis);

}  // namespace orvane
