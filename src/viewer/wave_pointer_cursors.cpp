/*
 * Moves, reads and draws the two cursors of a waveform window. A drag or a key changes a cursor in
 * the pane that owns it, then the readout is refreshed and the overlay is invalidated so that the
 * crosshairs follow. Screen positions fit one layout of the panes only, so RecomputeCursors has to
 * run once the panes are placed anew, and also before printing. For a rerun, HoldCursorsForRun
 * notes the abscissas in held_, and RecomputeCursors restores them as the data grow. Cursors are
 * numbered 1 and 2 towards the user, but 0 and 1 as indices.
 */
#include "viewer/wave_pointer.h"

#include <QWidget>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "plot/cursors.h"
#include "plot/plot_style.h"
#include "viewer/raw_view.h"
#include "viewer/viewer_options.h"

namespace orvane {
namespace {

// Ctrl and Shift each double the stride, so a key moves a cursor by 1, 2 or, with both, 4 points.
int CursorStride(Modifiers modifiers) { return (modifiers.ctrl ? 2 : 1) * (modifiers.shift ? 2 : 1); }

}  // namespace

// Panes are tried in the order of their index and the first hit wins. Without a hit the result is
// {0, -1}, so a caller can test the cursor number for zero.
std::pair<int, int> WavePointer::CursorUnder(PixelPoint point, bool cursor2First) const {
  const PaneStack& stack = view_.Stack();
  for (int pane = 0; pane < stack.PaneCount(); ++pane) {
    if (const int cursor = CursorAt(stack, pane, point, cursor2First)) return {cursor, pane};
  }
  return {0, -1};
}

// Needs draggedCursor_ to be 1 or 2, since it is turned into an array index here. While the
// pointer is outside the panes the cursor stays where it was.
void WavePointer::DragCursor(PixelPoint point) {
  PaneStack& stack = view_.Stack();
  const int paneIndex = PaneAt(point);
  if (paneIndex < 0) return;
  CPlotPane& pane = stack.Panes()[paneIndex];
  // Beyond the edge of the plot the cursor stops at the edge instead of leaving the visible range.
  point.x = std::clamp(point.x, pane.layout.plot.left, pane.layout.plot.right);
  const int c = draggedCursor_ - 1;
  if (pane.cursors[c].attached) {
    MoveCursorToX(pane, c, point, true);
  } else if (const std::optional<int> home = FindAttachedCursor(stack, c)) {
    // A mirror line moves the cursor in its own pane to the abscissa under the pointer.
    CPlotPane& owner = stack.Panes()[*home];
    // The two panes may have different horizontal scales, so the pixel is turned into a value here
    // and back into a pixel of the owner's layout. The height stays that of the cursor, as the
    // pointer's height means nothing in the other pane.
    const double x = pane.layout.x.ToValue(point.x);
    MoveCursorToX(owner, c, {owner.layout.x.ToScreen(x), owner.cursors[c].screen.y}, true);
  }
  UpdateReadout();
  view_.InvalidateOverlay();
}

void WavePointer::MoveCursorsByKey(int key, Modifiers modifiers) {
  PaneStack& stack = view_.Stack();
  const std::optional<int> first = FindAttachedCursor(stack, 0);
  const std::optional<int> second = FindAttachedCursor(stack, 1);
  // Without a cursor the arrow keys move the mouse pointer itself, by 1 pixel, by 10 with Ctrl or
  // Shift, and by 100 with both.
  if (!first && !second) {
    const int stride = modifiers.ctrl && modifiers.shift ? 100 : modifiers.ctrl || modifiers.shift ? 10 : 1;
    PixelPoint point = view_.PointerPosition();
    const PixelRect area = view_.ClientRect();
    if (!area.Contains(point)) return;
    point.x += key == kKeyLeft ? -stride : key == kKeyRight ? stride : 0;
    point.y += key == kKeyUp ? -stride : key == kKeyDown ? stride : 0;
    // The right and bottom edges lie just outside the area, so the last pixel allowed is one less.
    point.x = std::clamp(point.x, area.left, area.right - 1);
    point.y = std::clamp(point.y, area.top, area.bottom - 1);
    return view_.MovePointer(point);
  }
  // The keys move one cursor along its trace: the second if it is attached and active, otherwise
  // the first. If that one is not attached, the key does nothing.
  const int c = second && stack.Panes()[*second].cursors[1].active ? 1 : 0;
  if (!(c == 0 ? first : second)) return;
  const int stride = CursorStride(modifiers);
  for (CPlotPane& pane : stack.Panes()) {
    if (!pane.cursors[c].attached) continue;
    if (key == kKeyLeft || key == kKeyRight) {
      MoveCursorByPoints(pane, c, key == kKeyLeft ? -stride : stride);
    } else if (stack.Data().IsStepped()) {
      MoveCursorToAdjacentStep(pane, c, key == kKeyUp ? 1 : -1);
    }
  }
  // Without steps, Up and Down take the attached cursors, both of them if there are two, to the
  // next or previous trace of their pane.
  if ((key == kKeyUp || key == kKeyDown) && !stack.Data().IsStepped()) {
    for (CPlotPane& pane : stack.Panes()) {
      const int count = static_cast<int>(pane.traces.size());
      for (PlotCursor& cursor : pane.cursors) {
        if (!cursor.attached || count == 0) continue;
        // Adding count - 1 steps back without a negative remainder: with 3 traces, Down on trace 0
        // gives (0 + 2) % 3 = 2, the last one.
        cursor.trace = (cursor.trace + (key == kKeyUp ? 1 : count - 1)) % count;
        // What was remembered for the old trace does not apply to the new one.
        cursor.lastKeyStep = 0;
        cursor.phaseValid = false;
      }
      MoveCursorsToVisibleSteps(pane);
    }
  }
  CursorsChanged();
}

bool WavePointer::RecomputeCursors() {
  PaneStack& stack = view_.Stack();
  // A run that has just emptied the data set gives the cursors nothing to read: they wait for its points.
  if (stack.Data().PointCount() < 2) return false;
  // First the wanted abscissa is put back, then the update below fits it to the data, and the last
  // loop notes where it ended. Say 5 is wanted and the points reach 2: reached becomes 2, and at
  // the next drawing the cursor still stands at 2, so 5 is tried again. If the user has dragged it
  // to 1 meanwhile, 1 differs from 2 and the hold ends.
  for (int c = 0; c < 2; ++c) {
    if (!held_[c]) continue;
    const std::optional<int> pane = FindAttachedCursor(stack, c);
    PlotCursor* cursor = pane ? &stack.Panes()[*pane].cursors[c] : nullptr;
    // Moved by the user, or gone: the abscissa that it had no longer counts.
    if (!cursor || cursor->abscissa != held_[c]->reached) {
      held_[c].reset();
    } else {
      cursor->abscissa = held_[c]->wanted;
    }
  }
  bool moved = false;
  for (CPlotPane& pane : stack.Panes()) {
    // The state before the update, which changes the cursors in place.
    const auto before = pane.cursors;
    UpdateCursorPositions(pane);
    for (int c = 0; c < 2; ++c) {
      const PlotCursor& was = before[c];
      const PlotCursor& is = pane.cursors[c];
      // Values count only while the cursor is attached; what a detached one still contains is no
      // change.
      moved |= was.attached != is.attached ||
               (is.attached && (was.abscissa != is.abscissa || was.value != is.value || was.phase != is.phase ||
                                was.groupDelay != is.groupDelay || was.real != is.real));
    }
  }
  for (int c = 0; c < 2; ++c) {
    if (!held_[c]) continue;
    const std::optional<int> pane = FindAttachedCursor(stack, c);
    if (!pane) {
      held_[c].reset();
      continue;
    }
    // Copied from the cursor itself, so that the exact comparison at the next call detects a move
    // and not a rounding error.
    held_[c]->reached = stack.Panes()[*pane].cursors[c].abscissa;
    // Once the run has ended the data reach as far as they will.
    if (!view_.Live().IsFollowing()) held_[c].reset();
  }
  return moved;
}

void WavePointer::HoldCursorsForRun() {
  for (int c = 0; c < 2; ++c) {
    const std::optional<int> pane = FindAttachedCursor(view_.Stack(), c);
    if (!pane) continue;
    // Wanted and reached start out equal, so the first RecomputeCursors of the run takes the
    // cursor as not moved.
    const double abscissa = view_.Stack().Panes()[*pane].cursors[c].abscissa;
    // A hold that the last run left stands: the new one starts from where the user had put the cursor.
    if (!held_[c]) held_[c] = HeldAbscissa{abscissa, abscissa};
  }
}

// What RecomputeCursors returns is not needed here, as the readout and the overlay are refreshed
// in either case.
void WavePointer::CursorsChanged() {
  RecomputeCursors();
  RecomputeCursors();
  UpdateReadout();
  view_.InvalidateOverlay();
}

// Holds in held_ may remain for the moment: RecomputeCursors drops them when it finds no attached
// cursor.
void WavePointer::DetachAllCursors() {
  for (CPlotPane& pane : view_.Stack().Panes()) {
    for (PlotCursor& cursor : pane.cursors) cursor.attached = cursor.active = false;
  }
  readout_.Hide();
  view_.InvalidateOverlay();
}

void WavePointer::UpdateReadout() {
  PaneStack& stack = view_.Stack();
  if (!AnyCursorAttached(stack)) return readout_.Hide();
  const std::string caption = view_.Doc().Title();
  // The plots of all panes, and the view, on the screen.
  ReadoutAnchor anchor;
  // Pane layouts count pixels from the corner of the view, while the readout is a window of its
  // own and is placed in screen coordinates. Hence this origin is added to each rectangle.
  const QPoint origin = view_.mapToGlobal(QPoint(0, 0));
  anchor.view = {origin.x(), origin.y(), origin.x() + view_.width(), origin.y() + view_.height()};
  for (const CPlotPane& pane : stack.Panes()) {
    const PixelRect& plot = pane.layout.plot;
    // A pane without room for a plot would distort the common rectangle.
    if (plot.right <= plot.left || plot.bottom <= plot.top) continue;
    const PixelRect onScreen{plot.left + origin.x(), plot.top + origin.y(), plot.right + origin.x(),
                             plot.bottom + origin.y()};
    // The first plot is taken as it is, and later ones extend it: plots from 10 to 200 and from
    // 210 to 400 in height give 10 to 400.
    anchor.plots = anchor.plots.Width() <= 0 ? onScreen
                                             : PixelRect{std::min(anchor.plots.left, onScreen.left),
                                                         std::min(anchor.plots.top, onScreen.top),
                                                         std::max(anchor.plots.right, onScreen.right),
                                                         std::max(anchor.plots.bottom, onScreen.bottom)};
  }
  if (stack.Data().IsComplex()) return readout_.ShowComplex(ReadComplexCursors(stack), caption, anchor);
  readout_.ShowReal(ReadRealCursors(stack), caption, anchor);
}

// The arguments are flags, nonzero for a cursor that is to be reported. A cursor that is not
// attached gets no line, and without any line no message appears.
void WavePointer::ShowCursorStepInfo(int first, int second) const {
  PaneStack& stack = view_.Stack();
  if (!stack.Data().IsStepped()) return;
  std::string text;
  for (int c = 0; c < 2; ++c) {
    if (!(c == 0 ? first : second)) continue;
    const std::optional<int> pane = FindAttachedCursor(stack, c);
    if (!pane) continue;
    // The step follows from the index of the data point on which the cursor sits, not from its
    // abscissa, which several steps can share.
    const std::size_t step = stack.Data().Raw().StepIndexAt(stack.Panes()[*pane].cursors[c].point);
    if (!text.empty()) text += "\n";
    text += Format("Cursor %d: %s", c + 1, view_.StepLabel(step));
  }
  if (!text.empty()) {
    ShowMessage({.text = text, .kind = MessageKind::kInformation, .title = "Cursor Step Information"});
  }
}

void WavePointer::DrawOverlay(Canvas& canvas) const {
  DrawCrosshairs(canvas, CursorLineColor(), true);
  // The band is set apart from its anchor, so a press that has not become a drag draws no box.
  if (zoomAnchor_ && band_) canvas.DrawRubberBand(*zoomAnchor_, *band_);
}

void WavePointer::DrawCrosshairs(Canvas& canvas, Color lineColour, bool frameLabels) const {
  const PaneStack& stack = view_.Stack();
  for (int index = 0; index < stack.PaneCount(); ++index) {
    const CPlotPane& pane = stack.Panes()[index];
    const PixelRect& plot = pane.layout.plot;
    std::array<std::optional<int>, 2> xs;
    for (int c = 0; c < 2; ++c) {
      const PlotCursor& cursor = pane.cursors[c];
      // A pane that does not own the cursor may still show a vertical mirror line for it; without
      // one the entry stays empty.
      xs[c] = cursor.attached ? std::optional(cursor.screen.x) : MirrorLineX(stack, index, c);
    }
    for (int c = 0; c < 2; ++c) {
      if (!xs[c]) continue;
      const PlotCursor& cursor = pane.cursors[c];
      // Of two cursors on one line, the second draws it dashed.
      const bool sharedX = c == 1 && xs[0] == xs[1];
      canvas.SetPen({lineColour, 1, sharedX ? PenStyle::kDash : PenStyle::kDot});
      if (*xs[c] >= plot.left && *xs[c] <= plot.right) {
        // The half pixel puts a line one pixel wide on the middle of its column: column 100 is
        // drawn at 100.5.
        canvas.DrawLine({*xs[c] + 0.5, plot.top + 0.5}, {*xs[c] + 0.5, plot.bottom + 0.5});
      }
      // A mirror line has no value in this pane, so it gets neither a horizontal line nor a frame.
      if (!cursor.attached) continue;
      const bool sharedY = c == 1 && pane.cursors[0].attached && pane.cursors[0].screen.y == cursor.screen.y;
      canvas.SetPen({lineColour, 1, sharedY ? PenStyle::kDash : PenStyle::kDot});
      if (cursor.screen.y >= plot.top && cursor.screen.y <= plot.bottom) {
        canvas.DrawLine({plot.left + 0.5, cursor.screen.y + 0.5}, {plot.right + 0.5, cursor.screen.y + 0.5});
      }
      // The trace's name in the legend gets a dotted frame.
      if (!frameLabels || cursor.trace < 0 || cursor.trace >= static_cast<int>(pane.traces.size()) ||
          pane.layout.compactLegend) {
        continue;
      }
      const PixelPoint top = pane.layout.LegendPosition(cursor.trace);
      const PixelSize size = PlotStyle().Measure(pane.traces[cursor.trace].text);
      const Color background = WaveColor(kBackgroundColour);
      // The inverted background without its top bit stays dark enough for a light background and
      // visible on a black one: 255 gives 0, and 0 gives 127.
      canvas.SetPen(
          {Color{static_cast<std::uint8_t>(~background.red & 0x7f), static_cast<std::uint8_t>(~background.green & 0x7f),
                 static_cast<std::uint8_t>(~background.blue & 0x7f)},
           1, PenStyle::kDot});
      // The legend position is the middle of the text's upper edge, so half the width goes to
      // either side. A text 40 wide at x 100 is framed from 78 to 121.
      canvas.DrawRect({top.x - (size.width >> 1) - 2.0, top.y + 0.0},
                      {top.x + (size.width >> 1) + 1.0, top.y + size.height + 1.0});
    }
  }
}

void WavePointer::PrintCursors(Canvas& page) {
  if (!AnyCursorAttached(view_.Stack())) return;
  // The crosshairs use stored screen positions, which must first be worked out for the layout of
  // the page.
  RecomputeCursors();
  DrawCrosshairs(page, Color{0, 0, 0}, false);
}

}  // namespace orvane
