/*
 * Keeps the mapping that places a sheet in a window, the box last asked for, and the reach that
 * sets the scrollable area. Show and Zoom start the reach afresh from the extents, whereas Pan and
 * SetExtents only widen it. Resize fits the asked box again, so shrinking a window and growing it
 * back restores the view.
 */
#include "schematic/drawing/viewport.h"

#include "schematic/drawing/sheet_drawing.h"

namespace orvane {
namespace {

constexpr double kWidestWindow = 1 << 28;  // Sheet units.
constexpr double kLargestScrollSize = 1e9;

}  // namespace

SheetViewport::SheetViewport() : mostScale_(kMostScreenScale) {}

void SheetViewport::Resize(PixelSize size) {
  if (size.width <= 0 || size.height <= 0) return;
  size_ = size;
  Show(asked_);
}

void SheetViewport::SetExtents(const SheetBox& extents) {
  extents_ = extents;
  reach_.Extend(extents);
}

void SheetViewport::Show(const SheetBox& box) {
  asked_ = box;
  mapping_ = FitSheetBox(box, {0, 0, size_.width, size_.height}, mostScale_);
  ResetReach();
}

void SheetViewport::Zoom(double factor, PixelPoint fixed) {
  const double leastScale = std::min(std::max(size_.width, size_.height) / kWidestWindow, mapping_.scale);
  // The factor that is left after limiting, so that `fixed` stays put at a limit too. With origin
  // 100, fixed 300 and factor 2, the new origin is -100.
  factor = std::clamp(mapping_.scale * factor, leastScale, mostScale_) / mapping_.scale;
  const CanvasPoint origin = mapping_.origin;
  mapping_ = {mapping_.scale * factor,
              {fixed.x + (origin.x - fixed.x) * factor, fixed.y + (origin.y - fixed.y) * factor}};
  asked_ = VisibleBox();
  ResetReach();
}

void SheetViewport::Pan(PixelPoint pixels) {
  mapping_.origin = {mapping_.origin.x - pixels.x, mapping_.origin.y - pixels.y};
  asked_ = VisibleBox();
  reach_.Extend(asked_);
}

void SheetViewport::ResetReach() {
  reach_ = extents_;
  reach_.Extend(VisibleBox());
}

// Where the window spans the whole reach, rounding must not bring up a scroll bar.
PixelSize SheetViewport::ScrollSize() const {
  const SheetBox visible = VisibleBox();
  const auto span = [&](int reach, int shown, int window) {
    // A reach of 150 units with 100 shown, at scale 2 in 200 pixels, gives 200 + 100 = 300.
    return reach <= shown + 1 ? 0 : window + RoundToInt(std::min((reach - shown) * mapping_.scale, kLargestScrollSize));
  };
  return {span(reach_.Width(), visible.Width(), size_.width), span(reach_.Height(), visible.Height(), size_.height)};
}

PixelPoint SheetViewport::ScrollPosition() const { return PixelPoint() - mapping_.ToPixel({reach_.left, reach_.top}); }

}  // namespace orvane
