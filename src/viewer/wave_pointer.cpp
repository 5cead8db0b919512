/*
 * Turns mouse and key events over the plots into actions: zooming by a box, panning, dragging
 * cursors and traces, and clicks on labels and axes. A press records what was hit, moves update
 * the box, the pointer shape and the status hint, and the release decides what the gesture meant.
 * The pointer shape is part of the state, because a press is judged by the shape that the last
 * hint set. Changes to the panes go through the view or its stack, and hints that depend on a new
 * layout wait until the drawing is done.
 */
#include "viewer/wave_pointer.h"

#include <algorithm>
#include <cmath>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/status.h"
#include "plot/axis_areas.h"
#include "plot/cursors.h"
#include "plot/stack_layout.h"
#include "plot/units.h"
#include "settings/settings.h"
#include "viewer/raw_view.h"
#include "viewer/viewer_options.h"

namespace orvane {
namespace {

constexpr int kHintMilliseconds = 5000;
constexpr int kLeastZoomBox = 10;
constexpr int kMostClickMotion = 5;

// The delta formatter: as few decimals as tell the value within 0.05 %.
std::string FormatDelta(double value, std::string_view unit) {
  std::string text;
  for (int decimals = 1; decimals <= 3; ++decimals) {
    text = FormatNumber(value, unit, kAutoPrefix, decimals);
    const double read = ParseSiNumber(text);
    // The error is divided by the sum, about twice the value. For 1.999 one decimal reads back as
    // 2, and 0.001 / 3.999 = 0.00025 is close enough. The test for zero avoids 0 / 0, and after
    // three decimals the text stands whatever its error.
    if (read + value == 0 || std::abs(read - value) / std::abs(read + value) <= 0.0005) break;
  }
  return text;
}

// The axes of a pane as they stand on the screen from left to right.
std::vector<int> AxesFromLeft(int count) {
  std::vector<int> order(count);
  // Inverts the mapping from axis to position, which must give each position from 0 to count - 1
  // exactly once.
  for (int axis = 0; axis < count; ++axis) order[AxisScreenPosition(axis, count)] = axis;
  return order;
}

}  // namespace

WavePointer::WavePointer(CRawView& view)
    : view_(view),
      readout_({.closed = [this] { DetachAllCursors(); },
                .axis =
                    [this](int c, bool primary) {
                      // All panes take the choice, so it does not depend on which pane holds the
                      // cursor at the moment.
                      for (CPlotPane& pane : view_.Stack().Panes()) pane.cursors[c].primary = primary;
                      CursorsChanged();
                      view_.setFocus();
                    }}) {}

// The qualified name reaches the free function; without it the method would hide that function.
int WavePointer::PaneAt(PixelPoint point) const { return orvane::PaneAt(view_.Stack(), point); }

WavePointer::LabelHit WavePointer::LabelAt(PixelPoint point) const {
  // Labels do not count during an area zoom or panning, so a press on one then goes to the zoom or
  // the pan. A miss is told by its negative pane.
  if (zoomAreaMode_ || panning_) return {};
  const PixelRect& plots = view_.Renderer().Layout().plots;
  if (point.x <= plots.left || point.x >= plots.right) return {};
  const PaneStack& stack = view_.Stack();
  for (int pane = 0; pane < stack.PaneCount(); ++pane) {
    const int trace = TraceLabelAt(stack.Panes()[pane], point);
    if (trace >= 0) return {pane, trace};
  }
  return {};
}

// A right press that is used up here sets rightButtonDown_, which makes MouseUp swallow the
// matching release instead of opening an editor. A left press starts one of the gestures, tested
// in order: scissors, cursor, panning, zoom box, label.
void WavePointer::MouseDown(const MouseEvent& event) {
  if (event.button == MouseButton::kRight) {
    if (zoomAnchor_) {
      EndZoomBox();
      rightButtonDown_ = true;
    }
    if (view_.GetPointer() == Pointer::kScissors) {
      view_.SetPointer(view_.DefaultPointer());
      rightButtonDown_ = true;
    } else if (view_.GetPointer() == Pointer::kMoveTrace || view_.GetPointer() == Pointer::kCopyTrace) {
      rightButtonDown_ = true;
    } else if (const auto [cursor, pane] = CursorUnder(event.point, false); cursor) {
      // Where the cursors overlap, the first query gives 1 and the second, which favors the other
      // cursor, gives 2. Both are then reported.
      const bool both = cursor == 1 && CursorUnder(event.point, true).first == 2;
      ShowCursorStepInfo(both || cursor == 1, both || cursor == 2);
      // The release belongs to the message.
      rightButtonDown_ = view_.Stack().Data().IsStepped();
    }
    return;
  }
  if (event.button != MouseButton::kLeft) return;
  // Kept until the release, which counts as a click only on the same label.
  pressedLabel_ = LabelAt(event.point);
  draggedText_.clear();
  draggedTrace_ = {};
  rightButtonDown_ = false;
  // The scissors act on the release, so moving off a label before letting go spares that trace.
  if (view_.GetPointer() == Pointer::kScissors) return;

  const Pointer shape = view_.GetPointer();
  // The shape has to show this cursor already. Where a label covers a cursor, ShowHint has set the
  // pointing hand, and the press goes to the label.
  if (const auto [cursor, pane] = CursorUnder(event.point, false);
      cursor && shape == (cursor == 1 ? Pointer::kCursor1 : Pointer::kCursor2)) {
    SelectActiveCursor(view_.Stack(), cursor - 1);
    draggedCursor_ = cursor;
    return;
  }
  if (panning_ && shape != Pointer::kPointingHand) {
    const int pane = PaneAt(event.point);
    return PanTo(pane >= 0 ? view_.Stack().Panes()[pane] : view_.Stack().ActivePane(), event.point);
  }
  // Presses on axes and their titles begin a zoom box as well. MouseUp tells them apart by how far
  // the pointer has moved.
  if (pressedLabel_.pane < 0 || shape != Pointer::kPointingHand) {
    zoomAnchor_ = event.point;
    band_.reset();
    zoomAreaMode_ = false;
    view_.SetPointer(Pointer::kZoom);
    return;
  }
  const CPlotPane& pane = view_.Stack().Panes()[pressedLabel_.pane];
  const PlotTrace& trace = pane.traces[pressedLabel_.trace];
  if (event.modifiers.ctrl) return view_.IntegrateTrace(pressedLabel_.pane, pressedLabel_.trace);
  if (event.modifiers.alt) {
    // An expression has no single source to highlight, so an empty text is passed.
    view_.HighlightTraceSource(trace.IsExpression() ? "" : trace.text);
    if (pane.traces.size() >= 2) view_.DrawTraceOnTop(pressedLabel_.pane, pressedLabel_.trace);
    return;
  }
  draggedTrace_ = pressedLabel_;
  // DropTrace adds the trace to its new pane by this text, while the indices are used to remove it
  // from the old one.
  draggedText_ = trace.text;
  if (pane.traces.size() >= 2) view_.DrawTraceOnTop(pressedLabel_.pane, pressedLabel_.trace);
}

void WavePointer::MouseMove(const MouseEvent& event) {
  hintAfterDrawing_.reset();  // The pointer has moved on.
  // Returns before ShowHint, which could otherwise change the pointer shape in the middle of the
  // drag.
  if (draggedCursor_ && event.leftHeld) return DragCursor(event.point);
  if (zoomAnchor_) {
    // Without the left button alone held, the box can no longer be finished, for instance after a
    // release that never arrived here.
    if (!OnlyLeftHeld(event)) {
      EndZoomBox();
    } else {
      band_ = event.point;
    }
    view_.InvalidateOverlay();
  }
  ShowHint(event);
}

// Builds the vertical part of the hint, one value for each axis from left to right. With `delta`
// the values are distances from zoomAnchor_, which must then be set. In complex data the first
// axis shown is taken as the magnitude, and hidden axes are left out.
std::string WavePointer::ValuesAt(const CPlotPane& pane, PixelPoint point, bool delta) const {
  std::string text;
  const bool complex = pane.IsComplex();
  bool first = true;
  for (const int axis : AxesFromLeft(pane.axisCount)) {
    if (complex && !pane.IsAxisShown(axis)) continue;
    const PlotAxisState& state = pane.axes[axis];
    double y = pane.layout.y[axis].ToValue(point.y);
    std::string value;
    if (delta) {
      const double from = pane.layout.y[axis].ToValue(zoomAnchor_->y);
      // On a logarithmic or decibel axis the distance is a ratio, so it is given in dB; a linear
      // magnitude is subtracted directly.
      if (complex && first && !state.IsLinear()) {
        value = FormatDelta(std::abs(MagnitudeToDb(y) - MagnitudeToDb(from)), "dB");
      } else if (complex && first) {
        value = Format("%g", std::abs(y - from));
      } else {
        value = FormatDelta(std::abs(y - from), state.name);
      }
    } else if (complex) {
      // The layout gives the plain magnitude even on a decibel axis, hence the conversion. A
      // logarithmic axis shows the magnitude itself.
      if (first && state.scale == AxisScale::kDecibel) y = MagnitudeToDb(y);
      value = FormatNumber(y, state.name, kAutoPrefix, 3);
    } else if (std::abs(y) < 1e308) {
      // Two decimals more than the axis has, since the pointer can rest between its labels.
      // Infinite values and NaN fail the test above and are skipped.
      value = FormatNumber(y, state.name, state.prefix, state.decimals + 2);
    } else {
      continue;
    }
    text += (first ? delta ? "    dy = " : "    y = " : ", ") + value;
    first = false;
  }
  if (!delta || complex || pane.axisCount != 1 || pane.traces.empty()) return text;
  const double dx = std::abs(pane.layout.x.ToValue(point.x) - pane.layout.x.ToValue(zoomAnchor_->x));
  const double dy = std::abs(pane.layout.y[0].ToValue(point.y) - pane.layout.y[0].ToValue(zoomAnchor_->y));
  // dy is the divisor of the capacitance and dx that of the slope, so a flat or narrow box shows
  // neither.
  if (dx == 0 || dy == 0) return text;
  // The charge that a constant gate current brings in the time of the box, against the voltage that it gains.
  if (const double gate = LiveSettings().gateCurrent; gate != 0) {
    // With a gate current of 1 mA, a box of 1 us by 10 V gives 1e-3 * 1e-6 / 10 = 100 pF.
    text += "  C=" + FormatNumber(gate * dx / dy, "F", kAutoPrefix, 1);
  }
  const std::string unit = pane.Data().UnitOf(Format("(%s) / (%s)", pane.traces[0].text, XAxisTitle(pane)));
  return text + Format("    (slope = %g%s)", dy / dx, unit == "??" ? "" : unit);
}

// Sets the pointer shape along with the status text, and MouseDown relies on that shape. The order
// of the tests is their priority: scissors, zoom box, dragged trace, label, axis title, cursor,
// axis areas, and last the plain position.
void WavePointer::ShowHint(const MouseEvent& event) {
  const PaneStack& stack = view_.Stack();
  const PixelPoint point = event.point;
  const LabelHit label = LabelAt(point);
  std::string hint;
  if (view_.GetPointer() == Pointer::kScissors) {
    if (label.pane >= 0) {
      hint =
          Format("Left-Click to delete %s,  Right-Click to edit.", stack.Panes()[label.pane].traces[label.trace].text);
    }
    return ShowStatusHint(hint, kHintMilliseconds);
  }
  const int paneIndex = PaneAt(point);
  const CPlotPane& active = stack.Panes()[stack.ActiveIndex()];
  const CPlotPane& pane = paneIndex >= 0 ? stack.Panes()[paneIndex] : active;
  // Favors cursor 2 while its shape is showing, so the pointer does not flip between overlapping
  // cursors.
  const auto [cursor, cursorPane] = CursorUnder(point, view_.GetPointer() == Pointer::kCursor2);
  if (zoomAnchor_) {
    const double dx = std::abs(pane.layout.x.ToValue(point.x) - pane.layout.x.ToValue(zoomAnchor_->x));
    hint = "dx = " + FormatNumber(dx, pane.xAxis.name);
    // A span of 2 ms also reads as 500 Hz. A width of zero has no frequency.
    if (EqualsNoCase(pane.xAxis.name, "s") && dx > 0) hint += "(" + FormatNumber(1 / dx, "Hz") + ")";
    if (paneIndex >= 0) hint += ValuesAt(pane, point, true);
    return ShowStatusHint(hint, kHintMilliseconds);
  }
  // Only the shape changes here. Whether the trace is moved or copied is settled by Ctrl at the
  // release.
  if (event.leftHeld && draggedTrace_.pane >= 0) {
    view_.SetPointer(event.modifiers.ctrl ? Pointer::kCopyTrace : Pointer::kMoveTrace);
    return;
  }
  if (label.pane >= 0) {
    const CPlotPane& owner = stack.Panes()[label.pane];
    const bool integrable = !active.eye.IsShown() && !owner.IsParametric() && !stack.Data().IsStepped();
    const char* offer = integrable ? " Control-Left Click to integrate" : "";
    const PlotTrace& trace = owner.traces[label.trace];
    // A single trace has no other to be drawn over, so redrawing is offered from two traces on, as
    // MouseDown does it.
    hint = owner.traces.size() < 2 ? Format("Right-Click to edit expression.%s", offer)
                                   : Format("Left-Click to redraw %s[%s],  Right-Click to edit expression.%s",
                                            trace.text, owner.axes[trace.axis].name, offer);
    view_.SetPointer(Pointer::kPointingHand);
    return ShowStatusHint(hint, kHintMilliseconds);
  }
  if (paneIndex >= 0 && IsOnXAxisTitle(pane, point) && !zoomAreaMode_ && !panning_) {
    view_.SetPointer(Pointer::kPointingHand);
    return ShowStatusHint(Format("Right-Click to edit expression: \"%s\"", XAxisTitle(pane)), kHintMilliseconds);
  }
  if (cursor) {
    view_.SetPointer(cursor == 1 ? Pointer::kCursor1 : Pointer::kCursor2);
    hint = Format("Left-Click & drag to move Cursor %d", cursor);
    if (stack.Data().IsStepped()) hint += ".  Right-Click to see .step/.temp/.dc values.";
    return ShowStatusHint(hint, kHintMilliseconds);
  }
  if (!zoomAreaMode_ && !panning_ && paneIndex >= 0) {
    const bool complex = stack.Data().IsComplex();
    if (IsInLeftAxisArea(pane, point)) {
      view_.SetPointer(Pointer::kLeftAxis);
      return ShowStatusHint(complex ? "Left-Click to set up magnitude plotting parameters"
                                    : "Left-Click to manually enter Left Vertical Axis Limits",
                            kHintMilliseconds);
    }
    if (IsInRightAxisArea(pane, point)) {
      view_.SetPointer(Pointer::kRightAxis);
      return ShowStatusHint(complex ? "Left-Click to set up phase/group delay plotting parameters"
                                    : "Left-Click to manually enter Right Vertical Axis Limits",
                            kHintMilliseconds);
    }
    if (pane.layout.IsInXAxisArea(point)) {
      view_.SetPointer(Pointer::kHorizontalAxis);
      return ShowStatusHint("Click to manually enter Horizontal Axis Limits", kHintMilliseconds);
    }
  }
  view_.SetPointer(panning_ ? Pointer::kPan : zoomAreaMode_ ? Pointer::kZoom : view_.DefaultPointer());
  if (paneIndex < 0) return;
  const double x = pane.layout.x.ToValue(point.x);
  hint = "x = " + (stack.Data().IsComplex()
                       ? FormatNumber(x, pane.xAxis.name, kAutoPrefix, 3)
                       : FormatNumber(x, pane.xAxis.name, pane.xAxis.prefix, pane.xAxis.decimals + 2));
  ShowStatusHint(hint + ValuesAt(pane, point, false), kHintMilliseconds);
}

// Returns false only for a right release that nothing here has used. All other releases count as
// handled.
bool WavePointer::MouseUp(const MouseEvent& event) {
  if (event.button == MouseButton::kRight) {
    if (std::exchange(rightButtonDown_, false)) return true;
    if (view_.EditAnnotationAt(event.point)) return true;
    // Panning outlasts left releases and ends with a right click or Cancel.
    if (panning_) {
      panning_ = false;
      view_.SetPointer(view_.DefaultPointer());
      return true;
    }
    if (const LabelHit label = LabelAt(event.point); label.pane >= 0) {
      view_.EditTrace(label.pane, label.trace);
      return true;
    }
    if (const int pane = PaneAt(event.point);
        pane >= 0 && !zoomAreaMode_ && IsOnXAxisTitle(view_.Stack().Panes()[pane], event.point)) {
      view_.EditHorizontalQuantity(pane);
      return true;
    }
    return false;
  }
  if (event.button != MouseButton::kLeft) return true;
  if (std::exchange(draggedCursor_, 0)) return true;
  // The box is ended before anything else runs, so a later ShowHint gives the plain position
  // instead of distances from the old anchor.
  const std::optional<PixelPoint> anchor = std::exchange(zoomAnchor_, std::nullopt);
  band_.reset();
  view_.InvalidateOverlay();
  const bool areaMode = std::exchange(zoomAreaMode_, false);
  if (view_.GetPointer() == Pointer::kScissors) {
    view_.DeleteAt(event.point, pressedLabel_.pane >= 0 && LabelAt(event.point) == pressedLabel_
                                    ? std::optional(std::pair(pressedLabel_.pane, pressedLabel_.trace))
                                    : std::nullopt);
    // The hint named what was under the pointer, which may be gone now.
    HintAfterDrawing(event);
    return true;
  }
  if (panning_) return true;
  if (view_.GetPointer() != Pointer::kPointingHand) view_.SetPointer(view_.DefaultPointer());

  const int target = PaneAt(event.point);
  // Dropping needs a different pane. A release in the pane of origin falls through and may still
  // count as a click on the label.
  if (target >= 0 && draggedTrace_.pane >= 0 && target != draggedTrace_.pane && !draggedText_.empty()) {
    DropTrace(target, event.modifiers.ctrl);
    HintAfterDrawing(event);
    return true;
  }
  draggedTrace_ = {};
  if (!anchor) {
    if (pressedLabel_.pane >= 0 && !event.modifiers.alt && LabelAt(event.point) == pressedLabel_) {
      ClickLabel(pressedLabel_);
    }
    return true;
  }
  const int dx = std::abs(event.point.x - anchor->x);
  const int dy = std::abs(event.point.y - anchor->y);
  // One short side is enough: a drag of 200 by 9 pixels is no zoom.
  if (dx < kLeastZoomBox || dy < kLeastZoomBox) {
    MouseEvent released = event;
    released.leftHeld = false;
    ShowHint(released);
    const int from = PaneAt(*anchor);
    // A click in an inactive pane only activates it and returns, so its axes are not edited by the
    // same click. Little motion in one direction suffices: 3 by 60 pixels still activates.
    if ((dx < kMostClickMotion || dy < kMostClickMotion) && from >= 0 && from == target &&
        target != view_.Stack().ActiveIndex()) {
      view_.Stack().Activate(target);
      view_.Invalidate();
      return true;
    }
    if (from >= 0 && from == target) {
      const CPlotPane& pane = view_.Stack().Panes()[target];
      // Both ends must lie in the same area, so a short drag from an axis into the plot edits
      // nothing.
      if (IsInLeftAxisArea(pane, *anchor) && IsInLeftAxisArea(pane, event.point)) {
        view_.EditAxis(target, AxisClick::kLeft, LeftAxisAtX(pane, event.point.x));
      } else if (IsInRightAxisArea(pane, *anchor) && IsInRightAxisArea(pane, event.point)) {
        view_.EditAxis(target, AxisClick::kRight, RightAxisAtX(pane, event.point.x));
      } else if (pane.layout.IsInXAxisArea(*anchor) && pane.layout.IsInXAxisArea(event.point)) {
        view_.EditAxis(target, AxisClick::kHorizontal, 0);
      }
    }
    return true;
  }
  (void)areaMode;
  Zoom(*anchor, event.point);
  // The box's dx and dy are done with; what the pointer is over shows once the panes have their new places.
  HintAfterDrawing(event);
  return true;
}

// Attaches cursors to the clicked trace according to how many are attached already. With none,
// cursor 1 goes there. With one, it moves there, or if it is on this trace already, the other one
// joins it. With two, they change roles: the old cursor 1 stays on its trace as cursor 2, and
// cursor 1 continues on the clicked trace from the record of the old cursor 2.
void WavePointer::ClickLabel(LabelHit hit) {
  PaneStack& stack = view_.Stack();
  CPlotPane& pane = stack.Panes()[hit.pane];
  const bool readable = !pane.IsComplex() || pane.IsAxisShown(0) || pane.IsAxisShown(1);
  const std::optional<int> first = FindAttachedCursor(stack, 0);
  const std::optional<int> second = FindAttachedCursor(stack, 1);
  // Moves the record of one cursor onto the trace in this pane.
  const auto moveTo = [&](int c, const PlotCursor& record) {
    PlotCursor moved = record;
    moved.trace = hit.trace;
    moved.attached = moved.active = true;
    // The phase and the last key step belong to the former trace, so they are reset.
    moved.phaseValid = false;
    moved.lastKeyStep = 0;
    pane.cursors[c] = moved;
    pane.cursors[1 - c].active = false;
  };
  if (!first && !second) {
    if (readable) SetCursorTrace(pane, 0, hit.trace);
  } else if (!first || !second) {
    const int c = first ? 0 : 1;
    CPlotPane& owner = stack.Panes()[first ? *first : *second];
    if (&owner == &pane && owner.cursors[c].trace == hit.trace) {
      if (readable) SetCursorTrace(pane, 1 - c, hit.trace);
    } else {
      const PlotCursor record = owner.cursors[c];
      owner.cursors[c].attached = owner.cursors[c].active = false;
      moveTo(c, record);
      UpdateCursorPositions(pane);
      MoveCursorsToVisibleSteps(pane);
    }
  } else {
    CPlotPane& secondOwner = stack.Panes()[*second];
    CPlotPane& firstOwner = stack.Panes()[*first];
    // Both records are copied before anything is cleared, because the owners and the clicked pane
    // may be one and the same.
    const PlotCursor record2 = secondOwner.cursors[1];
    const PlotCursor record1 = firstOwner.cursors[0];
    secondOwner.cursors[1].attached = secondOwner.cursors[1].active = false;
    firstOwner.cursors[0].attached = firstOwner.cursors[0].active = false;
    // Has to follow the clearing above: with a shared owner, the slot written here is the one just
    // detached.
    firstOwner.cursors[1] = record1;
    firstOwner.cursors[1].active = false;
    moveTo(0, record2);
    UpdateCursorPositions(pane);
    MoveCursorsToVisibleSteps(pane);
  }
  CursorsChanged();
}

void WavePointer::DropTrace(int target, bool copy) {
  PaneStack& stack = view_.Stack();
  const LabelHit source = std::exchange(draggedTrace_, {});
  const std::string text = std::exchange(draggedText_, {});
  view_.PushUndo();
  CPlotPane& to = stack.Panes()[target];
  to.SaveAxisStates();
  // The trace is added before the old one is removed, so a failure leaves the source pane with its
  // trace.
  if (!to.AddTrace(text)) return view_.Redraw();
  to.RegroupAxes();
  to.Autorange();
  // Looked up after the regrouping, as the cursors need the index that the trace has in its new
  // pane.
  const int added = to.FindTraceByText(text);
  if (!copy) {
    CPlotPane& from = stack.Panes()[source.pane];
    for (int c = 0; c < 2; ++c) {
      PlotCursor& record = from.cursors[c];
      // Only cursors on the moved trace go along. They are detached from the old pane before the
      // trace that they point to is removed.
      if (!record.attached || record.trace != source.trace) continue;
      to.cursors[c] = record;
      to.cursors[c].trace = added;
      to.cursors[c].lastKeyStep = 0;
      to.cursors[c].phaseValid = false;
      record.attached = record.active = false;
    }
    from.SaveAxisStates();
    from.RemoveTrace(source.trace);
    from.RegroupAxes();
    from.Autorange();
  }
  view_.Redraw();
  CursorsChanged();
}

bool WavePointer::KeyDown(const KeyEvent& event) {
  if (event.key == kKeyEscape) {
    Cancel();
    return true;
  }
  // Shows the copy shape as soon as Ctrl goes down, without waiting for the mouse to move.
  if (event.key == kKeyCtrl && view_.GetPointer() == Pointer::kMoveTrace) view_.SetPointer(Pointer::kCopyTrace);
  // Depends on the codes of the arrow keys being adjacent, with left the lowest and down the
  // highest.
  if (event.key < kKeyLeft || event.key > kKeyDown) return false;
  MoveCursorsByKey(event.key, event.modifiers);
  return true;
}

void WavePointer::ClearHint() {
  ReleaseStatusHint();
  SetStatusText("");
}

// Keeps the release so that its hint can be worked out again at the same point after the panes are
// redrawn. The button is marked as up, or ShowHint could take the event for a drag.
void WavePointer::HintAfterDrawing(const MouseEvent& release) {
  ClearHint();
  hintAfterDrawing_ = release;
  hintAfterDrawing_->leftHeld = false;
}

void WavePointer::ShowHintAfterDrawing() {
  // Emptied before use, so each stored release gives one hint. A mouse move in the meantime
  // discards it.
  if (const std::optional<MouseEvent> event = std::exchange(hintAfterDrawing_, std::nullopt)) ShowHint(*event);
}

void WavePointer::Cancel() {
  panning_ = false;
  EndZoomBox();
  draggedCursor_ = 0;
  // Enough to call off a drop, since MouseUp requires a valid pane here whatever text is left
  // over.
  draggedTrace_ = {};
  view_.SetPointer(view_.DefaultPointer());
}

}  // namespace orvane
