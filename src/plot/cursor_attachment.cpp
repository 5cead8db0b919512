/*
 * Decides which pane, trace and step each of the two cursors belongs to, and which cursor a point
 * on the screen hits. Each pane has a record for both cursors, but a cursor should be attached in
 * one pane at most: AttachCursor clears its record in the others, and ValidateCursors restores the
 * rule over a whole stack. For the remaining panes MirrorLineX derives a line from the pane that
 * holds the cursor.
 */
#include "plot/cursors.h"

#include <algorithm>
#include <array>
#include <utility>

#include "plot/cursor_data.h"
#include "plot/trace_pen.h"

namespace orvane {

using cursor_internal::IsEyeMode;

namespace {

constexpr int kHitDistance = 4;

}  // namespace

void AttachCursor(PaneStack& stack, int paneIndex, int c, int trace) {
  CPlotPane& pane = stack.Panes()[paneIndex];
  if (pane.traces.empty()) return;
  if (trace < 0 || trace >= static_cast<int>(pane.traces.size())) trace = 0;
  PlotCursor& cursor = pane.cursors[c];
  cursor.attached = cursor.active = true;
  cursor.trace = trace;
  // The stored phase was followed along the former trace and no longer applies.
  cursor.phaseValid = false;
  cursor.lastKeyStep = 0;
  const PixelRect& plot = pane.layout.plot;
  MoveCursorToX(pane, c, {(plot.left + plot.right) >> 1, (plot.top + plot.bottom) >> 1}, true);
  pane.cursors[1 - c].active = false;
  for (int other = 0; other < stack.PaneCount(); ++other) {
    if (other == paneIndex) continue;
    PlotCursor& record = stack.Panes()[other].cursors[c];
    record.attached = record.active = record.phaseValid = false;
  }
}

// Unlike AttachCursor, this neither checks the trace index nor releases the cursor in other panes,
// so the caller must see to both. A cursor already attached keeps its place, while a new one
// starts in the middle of the plot.
void SetCursorTrace(CPlotPane& pane, int c, int trace) {
  PlotCursor& cursor = pane.cursors[c];
  const bool wasAttached = cursor.attached;
  cursor.trace = trace;
  // Must precede MoveCursorToVisibleStep, which ignores a cursor that is not attached.
  cursor.attached = cursor.active = true;
  cursor.phaseValid = false;
  cursor.lastKeyStep = 0;
  pane.cursors[1 - c].active = false;
  MoveCursorToVisibleStep(pane, c);
  if (!wasAttached) {
    const PixelRect& plot = pane.layout.plot;
    const PixelPoint centre{(plot.left + plot.right) >> 1, (plot.top + plot.bottom) >> 1};
    PlaceCursorAtScreenX(pane, c, centre.x);
    MoveCursorToX(pane, c, centre, true);
  }
  UpdateCursorPositions(pane);
}

void SelectActiveCursor(PaneStack& stack, int c) {
  for (CPlotPane& pane : stack.Panes()) {
    for (int i = 0; i < 2; ++i) {
      if (pane.cursors[i].attached) pane.cursors[i].active = i == c;
    }
  }
}

bool DetachCursorsOnHiddenSteps(CPlotPane& pane) {
  if (pane.stepVisibility.empty()) return false;
  bool detached = false;
  for (PlotCursor& cursor : pane.cursors) {
    if (cursor.attached && !pane.IsStepShown(pane.Data().Raw().StepIndexAt(cursor.point))) {
      cursor.attached = cursor.active = false;
      detached = true;
    }
  }
  return detached;
}

void MoveCursorToVisibleStep(CPlotPane& pane, int c) {
  PlotCursor& cursor = pane.cursors[c];
  if (pane.stepVisibility.empty() || !cursor.attached) return;
  CRawData& raw = pane.Data().Raw();
  const long count = static_cast<long>(std::max<std::size_t>(raw.CountSteps(), 1));
  // Steps beyond the stored list count as shown.
  if (static_cast<long>(pane.stepVisibility.size()) < count) pane.stepVisibility.resize(count, true);
  const long step = static_cast<long>(raw.StepIndexAt(cursor.point));
  if (pane.IsStepShown(step)) return;
  // Earlier steps are tried first: with only 1 and 4 of the steps 0 to 4 shown, a cursor on 3 goes
  // to 1. The loops just find the direction; MoveCursorToAdjacentStep does the moving.
  for (long s = step - 1; s >= 0; --s) {
    if (pane.IsStepShown(s)) return MoveCursorToAdjacentStep(pane, c, -1);
  }
  for (long s = step + 1; s < count; ++s) {
    if (pane.IsStepShown(s)) return MoveCursorToAdjacentStep(pane, c, 1);
  }
  cursor.attached = cursor.active = false;
}

bool MoveCursorsToVisibleSteps(CPlotPane& pane) {
  bool any = false;
  for (int c = 0; c < 2; ++c) {
    // Read before the move, which may detach the cursor. The result tells that a cursor was
    // attached while steps are filtered, not that one has moved.
    any = any || pane.cursors[c].attached;
    MoveCursorToVisibleStep(pane, c);
  }
  return any && !pane.stepVisibility.empty();
}

void ValidateCursors(PaneStack& stack) {
  std::array<bool, 2> kept{};
  bool activeKept = false;
  for (CPlotPane& pane : stack.Panes()) {
    for (int c = 0; c < 2; ++c) {
      PlotCursor& cursor = pane.cursors[c];
      // The order of these tests matters: a cursor with a bad trace is dropped before it can claim
      // its place, then the first pane holding cursor c keeps it, and last the first active cursor
      // in the stack stays active.
      if (cursor.trace < 0 || cursor.trace >= static_cast<int>(pane.traces.size())) cursor.attached = false;
      if (cursor.attached && std::exchange(kept[c], true)) cursor.attached = false;
      if (!cursor.attached) cursor.active = false;
      if (cursor.active && std::exchange(activeKept, true)) cursor.active = false;
    }
  }
}

std::optional<int> FindAttachedCursor(const PaneStack& stack, int c) {
  for (int pane = 0; pane < stack.PaneCount(); ++pane) {
    if (stack.Panes()[pane].cursors[c].attached) return pane;
  }
  return std::nullopt;
}

std::optional<int> MirrorLineX(const PaneStack& stack, int paneIndex, int c) {
  const std::optional<int> source = FindAttachedCursor(stack, c);
  if (!source || *source == paneIndex) return std::nullopt;
  const CPlotPane& from = stack.Panes()[*source];
  const CPlotPane& pane = stack.Panes()[paneIndex];
  // On a Nyquist pane x is the real part of the value, not the frequency, so the other pane has no
  // matching x.
  if (pane.IsComplex() && (from.IsNyquist() || pane.IsNyquist())) return std::nullopt;
  const PlotCursor& cursor = from.cursors[c];
  const double value = from.IsParametric() ? cursor.axisValue : cursor.abscissa;
  return static_cast<int>(pane.layout.x.ToScreen(IsEyeMode(pane) ? EyeFold(pane, value) : value));
}

// Gives 1 or 2 for a cursor and 0 for none, unlike the indices 0 and 1 used elsewhere.
int CursorAt(const PaneStack& stack, int paneIndex, PixelPoint point, bool cursor2First) {
  const CPlotPane& pane = stack.Panes()[paneIndex];
  const PixelRect& plot = pane.layout.plot;
  if (point.x < plot.left || point.x > plot.right || point.y < plot.top || point.y > plot.bottom) return 0;
  const std::array order = cursor2First ? std::array{1, 0} : std::array{0, 1};
  for (const int c : order) {
    const PlotCursor& cursor = pane.cursors[c];
    // Either line of the cross counts, up to 3 pixels away. The pane's own cursors go before the
    // mirror lines, and within each pass the order decides between two that are both near.
    if (cursor.attached &&
        (std::abs(point.x - cursor.screen.x) < kHitDistance || std::abs(point.y - cursor.screen.y) < kHitDistance)) {
      return c + 1;
    }
  }
  for (const int c : order) {
    const std::optional<int> x = MirrorLineX(stack, paneIndex, c);
    if (x && std::abs(point.x - *x) < kHitDistance) return c + 1;
  }
  return 0;
}

}  // namespace orvane
