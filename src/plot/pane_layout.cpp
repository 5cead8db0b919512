/*
 * Maps data values to pixels and back through a uniform coordinate, the logarithm on a logarithmic
 * axis, and places the legend names in rows above the plot.
 */
#include "plot/pane_layout.h"

namespace orvane {

AxisMapping::AxisMapping(const PlotAxisState& axis, int fromPixel, int toPixel)
    : log_(!axis.IsLinear()), origin_(fromPixel), start_(ToUniform(axis.minimum)) {
  const double scale = (toPixel - fromPixel) / (ToUniform(axis.maximum) - start_);
  // Equal limits make the quotient infinite or NaN; the default of 1 then stays, which keeps
  // ToValue from dividing by zero.
  if (std::isnormal(scale)) scale_ = scale;
}

int AxisMapping::ToScreen(double value) const {
  constexpr double kFarthest = 30000;
  const double position = log_ && value <= 0 ? origin_ : ToPosition(value);
  // Clamped before the cast, because converting an out-of-range double to int is undefined.
  return static_cast<int>(std::isnan(position) ? origin_
                                               : std::floor(std::clamp(position, -kFarthest, kFarthest) + 0.5));
}

double AxisMapping::ToValue(double pixel) const {
  const double uniform = start_ + (pixel - origin_) / scale_;
  return log_ ? std::pow(10.0, uniform) : uniform;
}

PixelPoint PaneLayout::LegendPosition(int trace) const {
  const int columnWidth = plot.Width() / legendColumns;
  return {plot.left + trace % legendColumns * columnWidth + columnWidth / 2,
          plot.top - legendHeight + trace / legendColumns * traceLabel.height};
}

}  // namespace orvane
