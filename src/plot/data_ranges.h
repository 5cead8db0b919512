// The extent of a pane's data along its horizontal axis and on each of its vertical axes.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "plot/pane_settings.h"
#include "plot/series.h"

namespace orvane {

class CPlotPane;

// The left end lies above the right one for a falling sweep.
struct XSpan {
  double left = 0;
  double right = 0;
};

// Of the abscissa, the x expression, the real parts of a Nyquist plot or the eye. Nothing without points.
std::optional<XSpan> GetDataXRange(const CPlotPane& pane);

using AxisExtents = std::array<Extent, kMaxAxes>;

// Of the shown steps of all traces between the horizontal limits, from `firstPoint` on. A trace that crosses a limit
// between two points counts with its value at the limit.
AxisExtents ComputeTraceRanges(const CPlotPane& pane, std::size_t firstPoint = 0);

}  // namespace orvane
