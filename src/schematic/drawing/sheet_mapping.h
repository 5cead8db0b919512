// Between sheet units and the units of a canvas.
#pragma once

#include "foundation/numbers.h"
#include "platform/geometry.h"
#include "schematic/attributes/sheet_geometry.h"

namespace orvane {

struct SheetMapping {
  double scale = 1;    // Canvas units for each sheet unit.
  CanvasPoint origin;  // Where the sheet's origin lies on the canvas.

  CanvasPoint ToCanvas(double x, double y) const { return {origin.x + scale * x, origin.y + scale * y}; }
  PixelPoint ToPixel(SheetPoint point) const {
    const CanvasPoint exact = ToCanvas(point.x, point.y);
    return {RoundToInt(exact.x), RoundToInt(exact.y)};
  }

  // The nearest point whose coordinates are multiples of `step`.
  SheetPoint ToSheet(PixelPoint pixel, int step = 1) const {
    return {step * RoundToInt((pixel.x - origin.x) / scale / step),
            step * RoundToInt((pixel.y - origin.y) / scale / step)};
  }
  SheetBox ToSheet(const PixelRect& rect) const {
    return SheetBox::Spanning(ToSheet(PixelPoint{rect.left, rect.top}), ToSheet(PixelPoint{rect.right, rect.bottom}));
  }
};

// Shows all of the box in the middle of the area, as large as possible up to `mostScale`.
SheetMapping FitSheetBox(const SheetBox& box, const PixelRect& area, double mostScale);

}  // namespace orvane
