/*
 * Picks the largest scale at which a box fits an area both ways, then the origin that brings their
 * middles together.
 */
#include "schematic/drawing/sheet_mapping.h"

namespace orvane {

SheetMapping FitSheetBox(const SheetBox& box, const PixelRect& area, double mostScale) {
  // Keeps the outermost strokes off the edge.
  const PixelRect inner{area.left + 1, area.top + 1, area.right - 2, area.bottom - 2};
  // Sizes below 1 count as 1, so an empty box cannot divide by zero.
  const auto ratio = [](int pixels, int units) {
    return static_cast<double>(std::max(pixels, 1)) / std::max(units, 1);
  };
  const double scale = std::min({ratio(inner.Width(), box.Width()), ratio(inner.Height(), box.Height()), mostScale});
  // At scale 2, a box from 0 to 100 in an inner area from 0 to 300 starts at 50.
  return {scale,
          {(inner.left + inner.right - scale * (box.left + box.right)) / 2,
           (inner.top + inner.bottom - scale * (box.top + box.bottom)) / 2}};
}

}  // namespace orvane
