/*
 * Changes the axis limits of a waveform window by zoom boxes, panning, scrolling and zooming back.
 * Each operation first pushes an undo entry, then sets the limits of one pane, copies its
 * horizontal axis to the others if the axes are synchronized, chooses ticks and asks for a redraw.
 * The order matters: undo needs the old limits, and the ticks need the final ones. Panning and
 * scrolling keep the width of the window and stop at the ends of the data, while zooming back may
 * go beyond them.
 */
#include "viewer/wave_pointer.h"

#include <algorithm>
#include <cmath>

#include "foundation/numbers.h"
#include "plot/axis_limits.h"
#include "plot/data_ranges.h"
#include "plot/ticks.h"
#include "viewer/raw_view.h"

namespace orvane {
namespace {

// Leaves room for rounding: a window that is narrower by less than about one part in 10^12 counts
// as not cut.
constexpr double kKeptWidth = 0.999999999999;

// Keeps a window of the data as wide as it was when it runs into an end of the data.
void LimitToData(CPlotPane& pane, double width, bool towardRight) {
  const std::optional<XSpan> span = GetDataXRange(pane);
  // Without a range of some width there is nothing to clamp to, and on a Nyquist plot the limits
  // are left alone.
  if (!span || span->left == span->right || pane.IsNyquist()) return;
  const auto clampToData = [&] {
    // The data may run from high to low, but std::clamp needs its bounds in order.
    const auto [low, high] = std::minmax(span->left, span->right);
    pane.xAxis.minimum = std::clamp(pane.xAxis.minimum, low, high);
    pane.xAxis.maximum = std::clamp(pane.xAxis.maximum, low, high);
  };
  // With data from 0 to 10, a window of width 4 scrolled to 8..12 is cut to 8..10 here. Its left
  // limit then moves to 10 - 4, which gives 6..10.
  clampToData();
  double& left = pane.xAxis.minimum;
  double& right = pane.xAxis.maximum;
  if (pane.xAxis.IsLinear()) {
    if (std::abs(right - left) >= kKeptWidth * std::abs(width)) return;
    towardRight ? left = right - width : right = left + width;
  } else {
    // On a logarithmic axis the width is the ratio of the limits, so it is restored by multiplying
    // or dividing.
    if (right / left >= kKeptWidth * width) return;
    towardRight ? left = right / width : right = left * width;
  }
  // A window wider than the data passes the opposite end when its width is restored; this cuts it
  // to the whole range.
  clampToData();
}

// As the limits were chosen, rounded out to the ticks.
void RoundAllTicks(PaneStack& stack) {
  for (CPlotPane& pane : stack.Panes()) {
    pane.ComputeHorizontalTicks(false);
    pane.ComputeVerticalTicks();
  }
}

// Moves a uniform axis, keeping its width, so that its limits fall on whole ticks and its labels read round values.
void ShiftToWholeTicks(PlotAxisState& axis) {
  if (!axis.IsLinear()) return;
  ChooseTicksKeepingLimits(axis);
  const double tick = std::abs(axis.tick);
  // Written as a negation so that a tick that is not a number is refused as well as zero.
  if (!(tick > 0) || !std::isfinite(axis.minimum)) return;
  // With a tick of 0.5, a window 1.3..5.3 has its minimum rounded to 1.5 and becomes 1.5..5.5.
  const double shift = std::round(axis.minimum / tick) * tick - axis.minimum;
  axis.minimum += shift;
  axis.maximum += shift;
}

void TickAllKeepingLimits(PaneStack& stack) {
  for (CPlotPane& pane : stack.Panes()) {
    ChooseTicksKeepingLimits(pane.xAxis);
    for (int axis = 0; axis < pane.axisCount; ++axis) ChooseTicksKeepingLimits(pane.axes[axis]);
  }
}

}  // namespace

void WavePointer::Zoom(PixelPoint from, PixelPoint to) {
  PaneStack& stack = view_.Stack();
  // The pane in which the whole box lies.
  int zoomPane = -1;
  // Samples the diagonal from 10 to 80 percent, so the outermost ends of the drag may lie outside
  // the pane. Once two samples disagree zoomPane stays -1, because a later pane index cannot equal
  // it.
  for (int step = 1; step <= 8; ++step) {
    const PixelPoint along{RoundToInt(std::lerp(from.x, to.x, step / 10.0)),
                           RoundToInt(std::lerp(from.y, to.y, step / 10.0))};
    const int pane = PaneAt(along);
    if (step == 1) zoomPane = pane;
    if (pane != zoomPane) zoomPane = -1;
  }
  bool horizontalOnly = false;
  if (zoomPane < 0) {
    // A box across several panes has no common vertical scale. It can only set the horizontal
    // axis, and only if the panes share it; the active pane then supplies the scale.
    if (!stack.syncHorizontalAxes) return;
    zoomPane = stack.ActiveIndex();
    horizontalOnly = true;
  }
  view_.PushUndo();
  CPlotPane& pane = stack.Panes()[zoomPane];
  double x1 = pane.layout.x.ToValue(from.x);
  double x2 = pane.layout.x.ToValue(to.x);
  // A box that lies wholly beyond the data shrinks to a single abscissa here, and the tests below
  // then leave the limits as they are.
  if (const std::optional<XSpan> span = GetDataXRange(pane); span && !pane.IsNyquist()) {
    const auto [low, high] = std::minmax(span->left, span->right);
    x1 = std::clamp(x1, low, high);
    x2 = std::clamp(x2, low, high);
  }
  if (x1 > x2) std::swap(x1, x2);
  // The limits were just put in rising order; an axis drawn from high to low gets them reversed,
  // so that it keeps its direction.
  if (pane.xAxis.maximum < pane.xAxis.minimum) std::swap(x1, x2);
  bool xChanged = false;
  if (pane.axisCount == 0) {
    if (x1 != x2) pane.xAxis.minimum = x1, pane.xAxis.maximum = x2, xChanged = true;
  } else {
    const bool hasHeight = pane.layout.y[0].ToValue(from.y) != pane.layout.y[0].ToValue(to.y);
    if (x1 != x2 && hasHeight) {
      pane.xAxis.minimum = x1, pane.xAxis.maximum = x2, xChanged = true;
      if (!horizontalOnly) {
        for (int axis = 0; axis < pane.axisCount; ++axis) {
          // Screen heights grow downwards, hence the sorting. The inner braces matter: with them
          // std::minmax returns values, without them references to temporaries that are gone by
          // the next line.
          const auto [low, high] =
              std::minmax({pane.layout.y[axis].ToValue(from.y), pane.layout.y[axis].ToValue(to.y)});
          pane.axes[axis].minimum = low;
          pane.axes[axis].maximum = high;
        }
      }
    }
  }
  if (xChanged) view_.SetUserZoomed();
  if (stack.syncHorizontalAxes) stack.CopyHorizontalAxis(pane);
  RoundAllTicks(stack);
  pane.SaveAxisStates();
  view_.Redraw();
}

// Centres the linear axes on the point and keeps their widths: a window 2..6 clicked at 5 becomes
// 3..7. Logarithmic axes stay put, and the vertical ones are not limited to the data.
void WavePointer::PanTo(CPlotPane& pane, PixelPoint point) {
  view_.PushUndo();
  if (pane.xAxis.IsLinear()) {
    const double width = pane.xAxis.maximum - pane.xAxis.minimum;
    const double x = pane.layout.x.ToValue(point.x);
    pane.xAxis.minimum = x - 0.5 * width;
    pane.xAxis.maximum = x + 0.5 * width;
    ShiftToWholeTicks(pane.xAxis);
    const std::optional<XSpan> span = GetDataXRange(pane);
    // The window is held at the end of the data that it is nearer to, measured between like
    // limits.
    const bool towardRight =
        span && std::abs(pane.xAxis.maximum - span->right) <= std::abs(pane.xAxis.minimum - span->left);
    LimitToData(pane, width, towardRight);
  }
  for (int axis = 0; axis < pane.axisCount; ++axis) {
    PlotAxisState& state = pane.axes[axis];
    if (!state.IsLinear()) continue;
    const double height = state.maximum - state.minimum;
    const double y = pane.layout.y[axis].ToValue(point.y);
    state.minimum = y - 0.5 * height;
    state.maximum = y + 0.5 * height;
    ShiftToWholeTicks(state);
  }
  PaneStack& stack = view_.Stack();
  if (stack.syncHorizontalAxes) stack.CopyHorizontalAxis(pane);
  TickAllKeepingLimits(stack);
  pane.SaveAxisStates();
  view_.Redraw();
}

void WavePointer::Wheel(const MouseEvent& event, int notches) {
  if (event.middleHeld) ScrollHorizontally(event.point, notches);
}

void WavePointer::ScrollHorizontally(PixelPoint point, int notches) {
  if (notches == 0 || view_.GetPointer() == Pointer::kPointingHand) return;
  PaneStack& stack = view_.Stack();
  const int index = PaneAt(point);
  // Outside the panes the scrolling applies to the active one.
  CPlotPane& pane = index >= 0 ? stack.Panes()[index] : stack.ActivePane();
  const Modifiers modifiers = CurrentModifiers();
  view_.PushUndo();
  double& left = pane.xAxis.minimum;
  double& right = pane.xAxis.maximum;
  const bool forward = notches > 0;
  // The sign of notches gives the direction, while their number does not change the distance. A
  // logarithmic axis over a narrow range is shifted like a linear one.
  if (!pane.xAxis.IsLinear() && !IsNarrowLogRange(left, right)) {
    const double factor = (modifiers.alt ? 4.2 : 1.05) * (modifiers.ctrl ? 4 : 1) * (modifiers.shift ? 4 : 1);
    const double ratio = right / left;
    forward ? (left *= factor, right *= factor) : (left /= factor, right /= factor);
    LimitToData(pane, ratio, forward);
  } else {
    // Five percent of the width, 20 with Alt, and four times as much for each of Ctrl and Shift:
    // Ctrl and Shift together move by 80 percent. On a reversed axis the width is negative, which
    // keeps the direction on the screen.
    const double width = right - left;
    const double shift = width * (modifiers.alt ? 0.2 : 0.05) * (modifiers.ctrl ? 4 : 1) * (modifiers.shift ? 4 : 1);
    forward ? (left += shift, right += shift) : (left -= shift, right -= shift);
    LimitToData(pane, width, forward);
  }
  if (stack.syncHorizontalAxes) stack.CopyHorizontalAxis(pane);
  TickAllKeepingLimits(stack);
  pane.SaveAxisStates();
  view_.Redraw();
}

void WavePointer::ZoomArea() {
  // Zooming and panning exclude each other, so each mode clears the flag of the other.
  panning_ = false;
  zoomAreaMode_ = true;
  view_.SetPointer(Pointer::kZoom);
}

void WavePointer::StartPan() {
  panning_ = true;
  zoomAreaMode_ = false;
  view_.SetPointer(Pointer::kPan);
}

void WavePointer::ZoomBack() {
  PaneStack& stack = view_.Stack();
  view_.PushUndo();
  CPlotPane& pane = stack.ActivePane();
  // A linear window doubles about its middle: 2..6 becomes 0..8. A logarithmic one gains a decade
  // at either end, 10..1000 becoming 1..10000, or if narrow goes from 2..3 to 1.5..4.5.
  const auto widen = [](PlotAxisState& axis) {
    if (!axis.IsLinear()) {
      const bool narrow = IsNarrowLogRange(axis.minimum, axis.maximum);
      axis.minimum *= narrow ? 0.75 : 0.1;
      axis.maximum *= narrow ? 1.5 : 10;
    } else {
      const double half = (axis.maximum - axis.minimum) / 2;
      axis.minimum -= half;
      axis.maximum += half;
    }
  };
  widen(pane.xAxis);
  for (int axis = 0; axis < pane.axisCount; ++axis) widen(pane.axes[axis]);
  if (stack.syncHorizontalAxes) stack.CopyHorizontalAxis(pane);
  for (CPlotPane& each : stack.Panes()) {
    ChooseTicksKeepingLimits(each.xAxis);
    each.ComputeVerticalTicks();
  }
  view_.Redraw();
}

void WavePointer::EndZoomBox() {
  // Asked before the anchor is reset, so that the hint is cleared only if a box was in progress.
  if (zoomAnchor_) ClearHint();
  zoomAnchor_.reset();
  band_.reset();
  zoomAreaMode_ = false;
  view_.InvalidateOverlay();
}

}  // namespace orvane
