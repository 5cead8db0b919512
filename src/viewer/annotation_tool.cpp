/*
 * Turns mouse events into changes of the panes' annotations, steered by the current mode.
 * Annotations in hand are kept as pixel points in held_, and the distance from anchor_ to current_
 * moves them until Drop converts them into the coordinates of a pane. New shapes enter through
 * Begin and texts through StartText, while existing annotations are picked on a mouse release and
 * copied by PickUp. An empty held_ means that nothing is in hand, and the mouse handlers choose
 * their next step by that. DrawOverlay shows the same shifted points that Drop would store.
 */
#include "viewer/annotation_tool.h"

#include "platform/omega.h"
#include "plot/annotation_drawing.h"
#include "plot/plot_style.h"
#include "plot/stack_layout.h"
#include "viewer/raw_view.h"

namespace orvane {
namespace {

// An end that does not follow stays where it was, so a shape with one following end is stretched
// instead of moved.
PixelPoint Shifted(PixelPoint point, PixelPoint offset, bool follows) {
  return follows ? PixelPoint{point.x + offset.x, point.y + offset.y} : point;
}

}  // namespace

// Cancel comes first because it resets the mode; called after the assignment it would switch the
// new tool off again.
void AnnotationTool::Start(AnnotationMode mode) {
  Cancel();
  mode_ = mode;
  const bool picking = mode == AnnotationMode::kMove || mode == AnnotationMode::kDrag;
  view_.SetPointer(mode == AnnotationMode::kMove   ? Pointer::kOpenHand
                   : mode == AnnotationMode::kDrag ? Pointer::kClosedHand
                   : picking                       ? Pointer::kOpenHand
                                                   : Pointer::kPencil);
}

// `pane` must be a valid index: its axes turn the pointer position into the text's anchor. Both
// pixel points are the same, so the middle that Drop computes is the anchor point itself.
void AnnotationTool::StartText(PlotText text, int pane) {
  Cancel();
  mode_ = AnnotationMode::kText;
  const CPlotPane& owner = view_.Stack().Panes()[pane];
  const PixelPoint at = view_.PointerPosition();
  text.anchor = AnnotationFromScreen(owner, at, text.axis);
  held_.push_back({.isText = true, .text = std::move(text), .first = at, .second = at});
  anchor_ = current_ = at;
  view_.SetPointer(Pointer::kPencil);
  view_.InvalidateOverlay();
}

void AnnotationTool::Cancel(bool keepLine) {
  // Has to be read before held_ is cleared. With `keepLine`, the first right click drops the
  // unfinished line and keeps the tool; a second one finds nothing in hand and ends it.
  const bool lineStarted = mode_ == AnnotationMode::kLine && !held_.empty();
  held_.clear();
  bandStart_.reset();
  selectionDone_ = false;
  mode_ = keepLine && lineStarted ? AnnotationMode::kLine : AnnotationMode::kNone;
  for (CPlotPane& pane : view_.Stack().Panes()) ClearAnnotationPicks(pane);
  view_.SetPointer(mode_ == AnnotationMode::kLine ? Pointer::kPencil : view_.DefaultPointer());
  view_.Invalidate();
}

// Pins the first end and lets the second follow. After a press at (100,50), a pointer at (140,80)
// gives the offset (40,30), so the second end is drawn at (140,80).
void AnnotationTool::Begin(ShapeKind kind, PixelPoint point) {
  Held held{.shape = {.kind = kind, .penStyle = look.penStyle, .colour = look.colour, .axis = look.units},
            .first = point,
            .second = point,
            .firstFollows = false};
  held_ = {held};
  anchor_ = current_ = point;
}

void AnnotationTool::Drop() {
  // The undo state is taken before the first change, so that one undo covers both the deletion and
  // the placing.
  view_.PushUndo();
  PaneStack& stack = view_.Stack();
  const PixelPoint offset = Offset();
  // Moved annotations are still in their panes, marked as picked, while held_ has the copies.
  // Without this deletion a move would leave a duplicate behind.
  for (CPlotPane& pane : stack.Panes()) DeletePickedAnnotations(pane);
  for (const Held& held : held_) {
    const PixelPoint first = Shifted(held.first, offset, held.firstFollows);
    const PixelPoint second = Shifted(held.second, offset, held.secondFollows);
    // The middle decides on the pane: ends at (100,40) and (300,80) give (200,60). If no pane lies
    // there, the single pane or the active one takes the annotation.
    const PixelPoint middle{(first.x + second.x) / 2, (first.y + second.y) / 2};
    int index = PaneAt(stack, middle);
    if (index < 0) index = stack.PaneCount() == 1 ? 0 : stack.ActiveIndex();
    CPlotPane& pane = stack.Panes()[index];
    if (held.isText) {
      pane.texts.push_back(TextFromPixels(pane, first, held.text.text, held.text.colour, held.text.axis));
    } else {
      pane.shapes.push_back(ShapeFromPixels(pane, held.shape.kind, first, second, held.shape.penStyle,
                                            held.shape.colour, held.shape.axis));
    }
  }
  held_.clear();
  view_.Invalidate();
}

// Copies the picked annotations and leaves the originals, with their marks, in the panes until
// Drop. Cancel can therefore give up a move by clearing held_ and the marks.
void AnnotationTool::PickUp(PixelPoint point) {
  held_.clear();
  PaneStack& stack = view_.Stack();
  for (CPlotPane& pane : stack.Panes()) {
    for (const PlotShape& shape : pane.shapes) {
      if (!shape.firstPicked && !shape.secondPicked) continue;
      // Each end follows according to its own mark, so a shape with one picked end keeps the other
      // in place.
      held_.push_back({.shape = shape,
                       .first = AnnotationToScreen(pane, shape.first, shape.axis),
                       .second = AnnotationToScreen(pane, shape.second, shape.axis),
                       .firstFollows = shape.firstPicked,
                       .secondFollows = shape.secondPicked});
    }
    for (const PlotText& text : pane.texts) {
      if (!text.picked) continue;
      const PixelPoint at = AnnotationToScreen(pane, text.anchor, text.axis);
      held_.push_back({.isText = true, .text = text, .first = at, .second = at});
    }
  }
  anchor_ = current_ = point;
  view_.Invalidate();
}

void AnnotationTool::MouseDown(const MouseEvent& event) {
  if (event.button == MouseButton::kRight) return Cancel(true);
  if (event.button != MouseButton::kLeft) return;
  const PixelPoint point = event.point;
  current_ = point;
  switch (mode_) {
    case AnnotationMode::kLine:
      // A click ends one line and starts the next at the same point. Clicks at A, B and C place AB
      // and BC and leave a third line in hand, starting at C.
      if (!held_.empty()) Drop();
      return Begin(ShapeKind::kLine, point);
    case AnnotationMode::kArrow:
    case AnnotationMode::kRectangle:
    case AnnotationMode::kCircle:
      // The first press starts the shape; the second puts it down and leaves the tool.
      if (held_.empty()) {
        return Begin(mode_ == AnnotationMode::kArrow       ? ShapeKind::kArrow
                     : mode_ == AnnotationMode::kRectangle ? ShapeKind::kRectangle
                                                           : ShapeKind::kCircle,
                     point);
      }
      Drop();
      return Cancel();
    case AnnotationMode::kText: Drop(); return Cancel();
    case AnnotationMode::kMove:
    case AnnotationMode::kDrag:
      // The mode stays on after the drop, so another selection can follow. The flag covers the
      // release that belongs to this press, which would otherwise pick up what lies under the
      // pointer.
      if (!held_.empty()) {
        Drop();
        for (CPlotPane& pane : view_.Stack().Panes()) ClearAnnotationPicks(pane);
        selectionDone_ = true;
        return;
      }
      bandStart_ = point;
      return;
    case AnnotationMode::kNone: return;
  }
}

void AnnotationTool::MouseMove(const MouseEvent& event) {
  current_ = event.point;
  // If the band is given up here, a later release uses its own position as both corners.
  if (bandStart_ && !OnlyLeftHeld(event)) bandStart_.reset();
  view_.InvalidateOverlay();
}

void AnnotationTool::MouseUp(const MouseEvent& event) {
  if (event.button != MouseButton::kLeft) return;
  const bool picking = mode_ == AnnotationMode::kMove || mode_ == AnnotationMode::kDrag;
  // std::exchange clears the flag as it reads it, so exactly one release is skipped.
  if (picking && !std::exchange(selectionDone_, false) && held_.empty()) {
    const PixelPoint start = bandStart_.value_or(event.point);
    // Orders the corners, so that a band may be drawn in any direction: from (300,200) to (100,50)
    // it becomes 100,50,300,200.
    const PixelRect band{std::min(start.x, event.point.x), std::min(start.y, event.point.y),
                         std::max(start.x, event.point.x), std::max(start.y, event.point.y)};
    int picked = 0;
    for (CPlotPane& pane : view_.Stack().Panes()) {
      picked += PickAnnotationsInRect(pane, band, mode_ == AnnotationMode::kMove);
    }
    // A plain click makes a band without area. When the band picks nothing, the annotation at the
    // release point is tried instead.
    if (picked == 0) {
      const int index = PaneAt(view_.Stack(), event.point);
      if (index >= 0) {
        CPlotPane& pane = view_.Stack().Panes()[index];
        if (const auto hit = FindAnnotationAt(pane, event.point, view_.Renderer().Layout().labelHalfHeight)) {
          PickAnnotation(pane, *hit);
          picked = 1;
        }
      }
    }
    if (picked > 0) PickUp(event.point);
  }
  bandStart_.reset();
  view_.InvalidateOverlay();
}

void AnnotationTool::DrawOverlay(Canvas& canvas) const {
  const PlotStyle style(canvas);
  const int half = view_.Renderer().Layout().labelHalfHeight;
  // All that is in hand is drawn with one thin solid pen in the axis colour, not in its own look.
  canvas.SetPen(style.ThinPen(style.AxisPen(true).color, PenStyle::kSolid));
  const PixelPoint offset = Offset();
  for (const Held& held : held_) {
    const PixelPoint first = Shifted(held.first, offset, held.firstFollows);
    const PixelPoint second = Shifted(held.second, offset, held.secondFollows);
    if (!held.isText) {
      DrawShape(canvas, held.shape.kind, first, second, half);
      continue;
    }
    // These are half sizes around the centre: a text at (200,100) with 30 by 8 gets a box from
    // (170,92) to (230,108).
    const PixelSize size = TextHalfSize(held.text.text);
    canvas.SetFont(style.GetFont());
    canvas.SetTextColor(style.AxisPen(true).color);
    canvas.DrawText(first, WithOmega(held.text.text), {TextAlignX::kCentre, TextAlignY::kCentre});
    canvas.DrawRect({first.x - size.width + 0.0, first.y - size.height + 0.0},
                    {first.x + size.width + 0.0, first.y + size.height + 0.0});
  }
  if (bandStart_) canvas.DrawRubberBand(*bandStart_, current_);
}

}  // namespace orvane
