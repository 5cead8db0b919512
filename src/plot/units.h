// The unit texts that name vertical axes, and the order of the axes.
#pragma once

#include <string_view>

namespace orvane {

// The unit of an expression that does not compile, and of all units beyond the last axis.
inline constexpr std::string_view kUnknownUnit = "??";

// Negative when a's axis comes first: the common electrical units, then the others by length, then the unknown one.
int CompareUnits(std::string_view a, std::string_view b);

// The place of an axis on the screen, counted from the left. Even axes stand left of the plot and odd ones right of
// it, each outside the one before.
int AxisScreenPosition(int axis, int axisCount);

}  // namespace orvane
