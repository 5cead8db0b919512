// Where a pane and its parts lie in the window, and how its data map to pixels. Every redraw fills this anew.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/geometry.h"
#include "plot/pane_settings.h"

namespace orvane {

class AxisMapping {
 public:
  AxisMapping() = default;
  // The axis's minimum lies at `fromPixel` and its maximum at `toPixel`.
  AxisMapping(const PlotAxisState& axis, int fromPixel, int toPixel);

  bool IsLog() const { return log_; }
  // Pixels for each unit, or for each decade. Negative on a vertical axis.
  double Scale() const { return scale_; }
  // Where the axis is uniform: the logarithm on a logarithmic axis.
  double ToUniform(double value) const { return log_ ? std::log10(value) : value; }
  double UniformToPosition(double uniform) const { return origin_ + (uniform - start_) * scale_; }
  // Not rounded, and not limited.
  double ToPosition(double value) const { return UniformToPosition(ToUniform(value)); }
  // A value that has no place, such as 0 on a logarithmic axis, lies at the minimum; a distant one is held near enough
  // for any canvas.
  int ToScreen(double value) const;
  double ToValue(double pixel) const;

 private:
  bool log_ = false;
  double origin_ = 0;
  double start_ = 0;
  double scale_ = 1;
};

struct PaneLayout {
  PixelPoint ToScreen(DataPoint point, int axis) const { return {x.ToScreen(point.x), y[axis].ToScreen(point.y)}; }
  DataPoint ToValue(PixelPoint point, int axis) const { return {x.ToValue(point.x), y[axis].ToValue(point.y)}; }
  // The top centre of a trace's name in the legend.
  PixelPoint LegendPosition(int trace) const;
  // In the band of tick labels under the plot.
  bool IsInXAxisArea(PixelPoint point) const {
    return point.y > plot.bottom && point.y < std::max(plot.bottom + 4, pane.bottom);
  }

  PixelRect pane;
  PixelRect plot;  // The frame runs along all four edges, the right and bottom ones too.
  AxisMapping x;
  std::array<AxisMapping, kMaxAxes> y;

  PixelSize xLabelBlock;  // Room for the largest tick label.
  std::array<PixelSize, kMaxAxes> labelBlocks;
  bool ownXLabels = false;  // The pane below, if any, has another horizontal axis.
  bool ownXTitle = false;

  PixelSize traceLabel;  // Room for the largest name of the legend.
  int legendColumns = 1;
  int legendHeight = 0;
  bool compactLegend = false;  // There is no room for the names.
};

}  // namespace orvane
