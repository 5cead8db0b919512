/*
 * Turns a dragged rectangle, or a click, into the box of the sheet that the view then zooms to,
 * and shows the band and its size during the drag.
 */
#include "schematic/drawing/navigation_modes.h"

#include "foundation/format.h"
#include "settings/settings.h"

namespace orvane {

void ZoomAreaMode::OnRelease(const PointerEvent& event) {
  if (!start_) return;
  constexpr int kClickSlack = 3;  // Pixels.
  const PixelRect band = PixelRect::Spanning(*start_, event.point);
  SheetBox box = event.mapping.ToSheet(band);
  // Both sides must be within the slack, so a long flat drag is no click. A visible width of 400
  // gives a box 200 wide around the click.
  if (band.Width() <= kClickSlack && band.Height() <= kClickSlack) {
    const SheetPoint quarter{view_.VisibleBox().Width() / 4, view_.VisibleBox().Height() / 4};
    box = SheetBox::Spanning(event.At() - quarter, event.At() + quarter);
  }
  view_.ZoomTo(box);
}

void ZoomAreaMode::DrawOverlay(SheetPainter& painter) {
  if (start_) painter.GetCanvas().DrawRubberBand(*start_, end_);
}

std::string ZoomAreaMode::Hint() const {
  if (!start_ || !LiveSettings().showSheetCoordinates) return "Zooming ...";
  const SheetBox box = view_.Mapping().ToSheet(PixelRect::Spanning(*start_, end_));
  return Format("D(%d,%d)  Zooming ...", box.Width(), box.Height());
}

}  // namespace orvane
