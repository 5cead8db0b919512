/*
 * Turns clicks into wires and graphic shapes. Each tool keeps the points fixed so far and the
 * pointer's position between events, and changes the document only when a click completes a
 * segment or shape. The overlay is drawn from that same state, so it previews what the next click
 * would add.
 */
#include "schematic/editor/editing/drawing_modes.h"

#include <algorithm>
#include <cstdlib>

#include "platform/line_style.h"
#include "schematic/drawing/element_drawing.h"
#include "schematic/editor/asc_view.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Where a wire may go on from: nothing else ends or sits there.
bool IsFreeWireEnd(const SchematicSheet& sheet, SheetPoint point) {
  const bool wireEnds = std::ranges::any_of(sheet.wires, [&](const SchWire& wire) { return wire.EndsAt(point); });
  const bool tapEnds =
      std::ranges::any_of(sheet.busTaps, [&](const SchBusTap& tap) { return tap.p1 == point || tap.p2 == point; });
  const bool labels = std::ranges::any_of(sheet.flags, [&](const SchFlag& flag) { return flag.point == point; });
  bool pins = false;
  for (const SchSymbolInst& instance : sheet.instances) {
    ForEachPin(instance, [&](const SymbolPin& pin, std::size_t, SheetPoint at) {
      pins = pins || (pin.IsConnectable() && at == point);
    });
  }
  return !wireEnds && !tapEnds && !labels && !pins;
}

// The cast needs the default line style and ShapeStyle to number their styles alike.
ShapeStyle NewShapeStyle() { return static_cast<ShapeStyle>(DefaultLineStyle()); }

}  // namespace

void WireMode::OnMove(const PointerEvent& event) {
  at_ = event.At(kSheetGrid);
  // Ctrl turns the rule over while it is held, also in the middle of a segment.
  squares_ = LiveSettings().orthoSnapWires != event.modifiers.ctrl;
}

// With squares_ set, the longer direction wins and a tie goes vertical. From (0,0), a pointer at
// (48,16) gives (48,0), and one at (32,32) gives (0,32).
SheetPoint WireMode::EndOfSegment() const {
  SheetPoint end = at_;
  if (start_ && squares_) {
    if (std::abs(end.y - start_->y) < std::abs(end.x - start_->x)) {
      end.y = start_->y;
    } else {
      end.x = start_->x;
    }
  }
  return end;
}

void WireMode::OnPress(const PointerEvent& event) {
  // Takes the position and the Ctrl state from the click itself, so that the segment does not
  // depend on an earlier move.
  OnMove(event);
  if (!start_) {
    start_ = at_;
    return;
  }
  const SheetPoint start = *start_;
  const SheetPoint end = EndOfSegment();
  start_.reset();
  // A second click on the starting point adds no wire and leaves no segment in hand.
  if (end == start) return;
  // Asked before the wire is added: afterwards the new wire would itself end at this point, and no
  // run would ever go on.
  const bool goesOn = !event.modifiers.alt && IsFreeWireEnd(view_.Doc().Sheet(), end);
  view_.Doc().Edit([&](SchematicSheet& sheet) { sheet.wires.push_back({start, end}); });
  // The next segment starts at the squared end, which can differ from the pointer's position, so
  // the wires join.
  if (goesOn) start_ = end;
}

// True means that a segment was dropped; false, that there was none to give up.
bool WireMode::OnRightClick(const PointerEvent& /*event*/) { return std::exchange(start_, std::nullopt).has_value(); }

void WireMode::DrawOverlay(SheetPainter& painter) {
  if (start_ && LiveSettings().markUnconnectedPins) EraseUnconnectedMark(painter, view_.Doc().Sheet(), *start_);
  if (start_) DrawWire(painter, {*start_, EndOfSegment()});
  // The cross-hair stands in for the hidden pointer. It follows at_ rather than the squared end,
  // and is drawn before the first click too.
  const SheetBox visible = painter.VisibleBox();
  painter.UseInk(SchematicColor::kWires, Stroke::kThin);
  painter.DrawLine({visible.left, at_.y}, {visible.right, at_.y});
  painter.DrawLine({at_.x, visible.top}, {at_.x, visible.bottom});
}

// The points that give an arc its directions need not lie on the grid.
int ShapeMode::Step(const PointerEvent& event) const {
  return event.modifiers.ctrl || (kind_ == GraphicKind::kArc && stage_ >= 2) ? 1 : kSheetGrid;
}

void ShapeMode::Add(const std::function<void(SchematicSheet&)>& add) { view_.Doc().Edit(add); }

void ShapeMode::OnPress(const PointerEvent& event) {
  // Must precede any change of stage_, since the grid step for this click depends on the stage it
  // completes.
  OnMove(event);
  const SheetPoint point = at_;
  if (stage_ == 0) {
    // All four points start out equal, and the line style is fixed here for the whole shape.
    shape_ = {point, point, point, point, NewShapeStyle()};
    stage_ = 1;
    return;
  }
  const SchShape twoPoints{shape_.p1, point, shape_.lineStyle};
  switch (kind_) {
    case GraphicKind::kLine:
      if (point != shape_.p1) Add([&](SchematicSheet& sheet) { sheet.lines.push_back(twoPoints); });
      // stage_ stays at 1 for lines, so each further click draws from the point before it.
      shape_.p1 = point;
      return;
    case GraphicKind::kRectangle:
      Add([&](SchematicSheet& sheet) { sheet.rectangles.push_back(twoPoints); });
      return view_.EndTool();
    case GraphicKind::kCircle:
      Add([&](SchematicSheet& sheet) { sheet.circles.push_back(twoPoints); });
      return view_.EndTool();
    case GraphicKind::kArc: break;
  }
  // Just arcs get here. The second click fixes the opposite corner of the box, the third the
  // starting direction and the fourth the end, which completes the arc.
  if (stage_ == 1) {
    shape_.p2 = point;
  } else if (stage_ == 2) {
    shape_.start = point;
  } else {
    shape_.end = point;
    const SchArc arc = shape_;
    Add([&](SchematicSheet& sheet) { sheet.arcs.push_back(arc); });
    return view_.EndTool();
  }
  ++stage_;
}

void ShapeMode::DrawOverlay(SheetPainter& painter) {
  if (stage_ == 0) return;
  painter.UseInk(SchematicColor::kComponentBody, Stroke::kNormal, shape_.lineStyle);
  // Until the second click the pointer is the opposite corner; from then on an arc's box stays
  // fixed while its directions are chosen.
  const SheetBox box = SheetBox::Spanning(shape_.p1, stage_ == 1 ? at_ : shape_.p2);
  switch (kind_) {
    case GraphicKind::kLine: return painter.DrawLine(shape_.p1, at_);
    case GraphicKind::kRectangle: return painter.DrawRect(box);
    case GraphicKind::kCircle: return painter.DrawEllipse(box);
    case GraphicKind::kArc: break;
  }
  if (stage_ < 3) {
    painter.DrawEllipse(box);
    // The line from the centre shows the direction in which the arc would start.
    if (stage_ == 2) painter.DrawLine(box.Centre(), at_);
    return;
  }
  // The pointer serves as the end in a copy, so shape_ keeps holding clicked points alone.
  SchArc arc = shape_;
  arc.end = at_;
  painter.DrawArc(arc);
}

}  // namespace orvane
