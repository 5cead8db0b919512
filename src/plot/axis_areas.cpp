/*
 * Finds the axis under a point beside the plot: the area tests tell the side, and the AtX
 * functions walk that side's label bands outward from the plot's edge in pane.layout.
 */
#include "plot/axis_areas.h"

#include <algorithm>

namespace orvane {
namespace {

int BlockWidth(const CPlotPane& pane, int axis) {
  const PixelSize& block = pane.layout.labelBlocks[axis];
  return block.width + (block.height >> 1) + 4;
}

bool IsBesidePlot(const CPlotPane& pane, PixelPoint point) {
  return pane.layout.plot.top < point.y && point.y < pane.layout.plot.bottom;
}

int AxisAtX(const CPlotPane& pane, int x, int first, int direction) {
  int edge = direction < 0 ? pane.layout.plot.left : pane.layout.plot.right;
  int result = 0;
  // With the left edge at 100 and bands 40 wide, x = 50 misses 60 to 100 and falls in 20 to 60,
  // which gives axis 2. On an edge that two bands share, the inner axis wins.
  for (int axis = first; axis < pane.axisCount && axis < kMaxAxes; axis += 2) {
    const int far = edge + direction * BlockWidth(pane, axis);
    if (std::min(edge, far) <= x && x <= std::max(edge, far)) return axis;
    edge = far;
    result = axis;
  }
  return result;
}

}  // namespace

bool IsInLeftAxisArea(const CPlotPane& pane, PixelPoint point) {
  return point.x < pane.layout.plot.left && IsBesidePlot(pane, point);
}

bool IsInRightAxisArea(const CPlotPane& pane, PixelPoint point) {
  if (pane.IsComplex() && pane.IsNyquist()) return false;
  if (point.x <= pane.layout.plot.right || !IsBesidePlot(pane, point)) return false;
  return pane.IsComplex() || pane.axisCount >= 2;
}

int LeftAxisAtX(const CPlotPane& pane, int x) { return AxisAtX(pane, x, 0, -1); }

int RightAxisAtX(const CPlotPane& pane, int x) { return AxisAtX(pane, x, 1, 1); }

}  // namespace orvane
