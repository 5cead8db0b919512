/*
 * Turns presses, moves, releases and right clicks in a symbol window into changes of the symbol. A
 * tool gathers its picks, carried elements or clicked points in its own members, and DrawOverlay
 * previews them from the pointer place that OnMove last stored. The symbol itself is changed
 * through the document's Edit: the selection and placing tools put down a CarriedSet by way of
 * PutDownInDocument, while the shape tool appends the shape that Pending() gives. Selecting runs
 * press, move, release to pick up, then a second press to put down.
 */
#include "symbol/symbol_modes.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "settings/settings.h"
#include "symbol/asy_view.h"
#include "symbol/symbol_drawing.h"

namespace orvane {
namespace {

constexpr const char* kPinTaken = "There's already a pin at that location!";

// Changes the document only when putting the set down changes the symbol.
void PutDownInDocument(CAsyDoc& document, const CarriedSet& set, SheetPoint pointer, bool renamePins) {
  SymbolData placed = document.Symbol();
  PutDown(placed, set, pointer, renamePins);
  if (placed != document.Symbol()) document.Edit([&](SymbolData& symbol) { symbol = std::move(placed); });
}

// Rounds each half down, below zero as well, where plain integer division would round towards
// zero: a sum of 3 gives 1, and a sum of -3 gives -2.
SheetPoint Midpoint(SheetPoint a, SheetPoint b) {
  const auto half = [](int sum) { return sum >= 0 ? sum / 2 : -((1 - sum) / 2); };
  return {half(a.x + b.x), half(a.y + b.y)};
}

}  // namespace

// Handed out by reference, so callers can set the style as well as read it. DrawShapeTool reads it
// at each press.
ShapeStyle& SymbolLineStyle() {
  static ShapeStyle style = ShapeStyle::kSolid;
  return style;
}

void SelectionTool::OnPress(const PointerEvent& event) {
  if (!carried_) {
    bandStart_ = bandEnd_ = event.point;
    return;
  }
  const SheetPoint at = event.At(carried_->Step());
  // On a clash carried_ is left as it is, so the set stays in hand and the user can click
  // elsewhere.
  if (LandsOnOtherPin(view_.Doc().Symbol(), *carried_, at)) return MsgBoxF(kPinTaken);
  // Emptied before the document is edited, so InHand() already gives null when the edit takes
  // place.
  const CarriedSet carried = *std::exchange(carried_, std::nullopt);
  droppedByPress_ = true;
  view_.Invalidate();
  PutDownInDocument(view_.Doc(), carried, at, true);
}

std::string SymbolTool::Hint() const {
  return LiveSettings().showSheetCoordinates ? std::string() : Format("(%d, %d)", at_.x, at_.y);
}

void SelectionTool::OnMove(const PointerEvent& event) {
  SymbolTool::OnMove(event);
  if (bandStart_) bandEnd_ = event.point;
  // With a set in hand the pointer moves in that set's own step, the same one OnPress uses, so the
  // preview shows where a click would put it.
  pointer_ = event.At(carried_ ? carried_->Step() : 1);
}

void SelectionTool::OnRelease(const PointerEvent& event) {
  // The exchange clears the flag even when there is no band, so it holds for one release only.
  if (std::exchange(droppedByPress_, false) || !bandStart_) return;
  const SheetPoint from = event.mapping.ToSheet(*bandStart_);
  const SheetPoint to = event.At();
  const PixelPoint pressed = *std::exchange(bandStart_, std::nullopt);
  const SymbolData& symbol = view_.Doc().Symbol();
  // Only Drag passes true here. A band that picks nothing falls back on whatever lies at its
  // middle, and since a plain click has both ends at one place, this is also how a click picks.
  SymbolPick pick = PickInBox(symbol, SheetBox::Spanning(from, to), kind_ == EditTool::kDrag);
  if (pick.empty()) {
    if (const auto hit = PickAt(symbol, Midpoint(from, to))) pick.push_back({*hit});
  }
  if (pick.empty()) return;
  if (kind_ == EditTool::kDelete) {
    // If the pick holds only parts of elements, nothing is deleted and no edit is made.
    if (std::ranges::any_of(pick, &PickedElement::IsWhole))
      view_.Doc().Edit([&](SymbolData& changed) { DeleteElements(changed, pick); });
    return;
  }
  // The middle is found in pixels and then put on the pin grid, whatever was picked. The origin
  // below is on that grid only if a whole pin is in the pick, and otherwise in steps of 1.
  const PixelPoint middle{(pressed.x + event.point.x) / 2, (pressed.y + event.point.y) / 2};
  const SheetPoint centre = event.mapping.ToSheet(middle, kPinGrid);
  const bool hasPins = std::ranges::any_of(
      pick, [](const PickedElement& picked) { return picked.element.part == SymbolPart::kPin && picked.IsWhole(); });
  const SheetPoint origin = event.At(hasPins ? kPinGrid : 1);
  CarriedSet carried =
      kind_ == EditTool::kDuplicate ? TakeCopies(symbol, pick, origin, centre) : TakeForMove(symbol, pick, origin, centre);
  if (carried.IsEmpty()) return;
  carried_ = std::move(carried);
  // Set here because the overlay may be drawn before the next move, and would else show the set at
  // a place rounded for the picking.
  pointer_ = origin;
  view_.Invalidate();
}

void SelectionTool::DrawOverlay(SheetPainter& painter) {
  if (carried_) DrawCarried(painter, view_.Doc().Symbol(), CarriedAt(*carried_, pointer_));
  if (bandStart_ && *bandStart_ != bandEnd_) {
    // The band is drawn straight on the canvas, past the painter, so what the painter still holds
    // goes out first.
    painter.Flush();
    painter.GetCanvas().DrawRubberBand(*bandStart_, bandEnd_);
  }
}

Pointer SelectionTool::Shape() const { return EditToolPointer(kind_); }

bool SelectionTool::Turn(bool mirror) {
  if (!carried_) return false;
  mirror ? carried_->carry.Mirror() : carried_->carry.Rotate();
  return true;
}

void DrawShapeTool::OnPress(const PointerEvent& event) {
  const SheetPoint at = event.At();
  // Pending() reads pointer_, so it has to be at the clicked point before the shape is worked out
  // below.
  pointer_ = at;
  const ShapeStyle style = SymbolLineStyle();
  if (step_ == 0) {
    shape_ = {at, at, at, at, style};
    step_ = 1;
    return;
  }
  const SchArc done = Pending();
  const auto add = [&](std::vector<SchShape> SymbolData::*shapes) {
    view_.Doc().Edit([&](SymbolData& symbol) { (symbol.*shapes).push_back({done.p1, done.p2, style}); });
  };
  // A line leaves step_ at 1, so each further click adds a segment until a right click ends the
  // chain. Rectangles and circles are done at the second click. An arc takes four: the second and
  // third only fix a point and raise step_ to 2 and 3, and the fourth stores it.
  switch (kind_) {
    case GraphicKind::kLine:
      add(&SymbolData::lines);
      shape_.p1 = at;  // The next segment starts here.
      return;
    case GraphicKind::kRectangle: add(&SymbolData::rectangles); break;
    case GraphicKind::kCircle: add(&SymbolData::circles); break;
    case GraphicKind::kArc:
      if (step_ < 3) {
        shape_ = done;
        ++step_;
        return;
      }
      view_.Doc().Edit([&](SymbolData& symbol) { symbol.arcs.push_back(done); });
      break;
  }
  step_ = 0;
}

void DrawShapeTool::OnMove(const PointerEvent& event) {
  SymbolTool::OnMove(event);
  pointer_ = event.At();
}

// Drops only the shape in progress; segments already added stay in the symbol. False means that
// nothing had been begun.
bool DrawShapeTool::OnRightClick(const PointerEvent& /*event*/) {
  if (step_ == 0) return false;
  step_ = 0;
  return true;
}

// The points not yet clicked follow the pointer.
SchArc DrawShapeTool::Pending() const {
  SchArc pending = shape_;
  SheetPoint* const points[] = {&pending.p1, &pending.p2, &pending.start, &pending.end};
  // The number of leading points to keep. At step 2 an arc keeps p1 and p2 while start and end
  // follow the pointer; the other kinds keep p1 alone.
  const int fixed = kind_ == GraphicKind::kArc ? step_ : 1;
  for (int i = fixed; i < 4; ++i) *points[i] = pointer_;
  return pending;
}

void DrawShapeTool::DrawOverlay(SheetPainter& painter) {
  if (step_ == 0) return DrawAnchorMarker(painter, pointer_, kBlack);
  const SchArc pending = Pending();
  painter.UseInk(SchematicColor::kComponentBody, Stroke::kNormal, pending.lineStyle);
  switch (kind_) {
    case GraphicKind::kLine: painter.DrawLine(pending.p1, pending.p2); break;
    case GraphicKind::kRectangle: painter.DrawRect(SheetBox::Spanning(pending.p1, pending.p2)); break;
    case GraphicKind::kCircle: painter.DrawEllipse(SheetBox::Spanning(pending.p1, pending.p2)); break;
    case GraphicKind::kArc:
      // With one point fixed there is no start or end to show yet, so the whole ellipse stands in
      // for the arc.
      if (step_ == 1) {
        painter.DrawEllipse(SheetBox::Spanning(pending.p1, pending.p2));
      } else {
        painter.DrawArc(pending);
      }
      break;
  }
  for (const SheetPoint point : {pending.p1, pending.p2}) DrawAnchorMarker(painter, point, kBlack);
  if (kind_ == GraphicKind::kArc && step_ >= 2)
    for (const SheetPoint point : {pending.start, pending.end}) DrawAnchorMarker(painter, point, kBlack);
}

// A clash of pins leaves the tool running with its set in hand. Unlike the selection tool, this
// one passes false for the renaming of pins.
void PlaceElementTool::OnPress(const PointerEvent& event) {
  const SheetPoint at = event.At(carried_.Step());
  if (carried_.HasPins() && LandsOnOtherPin(view_.Doc().Symbol(), carried_, at)) return MsgBoxF(kPinTaken);
  PutDownInDocument(view_.Doc(), carried_, at, false);
  view_.EndTool();
}

// A window in hand gives way to the editing of what lies under the pointer.
bool PlaceElementTool::OnRightClick(const PointerEvent& event) {
  if (carried_.windows.empty()) return false;
  view_.EndTool();
  view_.EditAt(event.At());
  return true;
}

void PlaceElementTool::DrawOverlay(SheetPainter& painter) {
  DrawCarried(painter, view_.Doc().Symbol(), CarriedAt(carried_, pointer_));
  if (carried_.windows.empty()) DrawAnchorMarker(painter, pointer_, kBlack);
}

bool PlaceElementTool::Turn(bool mirror) {
  mirror ? carried_.carry.Mirror() : carried_.carry.Rotate();
  return true;
}

}  // namespace orvane
