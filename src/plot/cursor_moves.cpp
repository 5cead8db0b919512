/*
 * Moves a cursor along its trace by data points, or from one step of a stepped run to another. A
 * move settles cursor.point, the index into the data, and takes the abscissa from it. Step moves
 * find the boundaries from breaks in the order of the abscissa, and MoveCursorToAdjacentStep
 * repeats them until it meets a step that is shown. Data too short to use detaches the cursor.
 */
#include "plot/cursors.h"

#include <algorithm>
#include <cmath>

#include "plot/cursor_data.h"

namespace orvane {

using namespace cursor_internal;

void MoveCursorByPoints(CPlotPane& pane, int c, int delta) {
  PlotCursor& cursor = pane.cursors[c];
  if (!cursor.attached) return;
  const CursorData d(pane);
  if (!d.Usable()) return Detach(cursor);
  cursor.lastKeyStep = delta;
  const std::size_t before = cursor.point;
  std::size_t i = std::min(cursor.point, d.n - 1);
  if (IsNyquistPane(pane)) {
    // The record nearest in frequency to the cursor is the base of the move.
    const std::size_t current = i;
    // Starts one point back and changes only for a strictly nearer record, so a tie keeps the
    // lower index.
    std::size_t base = i > 0 ? i - 1 : 0;
    for (const std::size_t candidate : {i, std::min(i + 1, d.n - 1)}) {
      if (std::abs(d.X(candidate) - cursor.abscissa) < std::abs(d.X(base) - cursor.abscissa)) base = candidate;
    }
    std::size_t next = static_cast<std::size_t>(std::clamp<long>(static_cast<long>(base) + delta, 0, d.n - 1));
    // Frequency rises within a step, so a later record with a lower one belongs to another step;
    // the cursor then stays where it is.
    if ((next > current && d.X(next) < d.X(current)) || (next <= current && d.X(next) > d.X(current))) next = current;
    if (cursor.trace < 0) return;
    const std::complex<double> value = ComplexAt(pane, cursor, next);
    cursor.screen = {static_cast<int>(Map(pane.layout.x, value.real())), CursorScreenY(pane, value.imag(), c)};
    cursor.abscissa = d.X(next);
    cursor.axisValue = value.real();
    cursor.point = next;
    return;
  }
  // The index is unsigned: from point 3 a move of -10 would wrap, so it stops at 0.
  if (delta < 0 && i < static_cast<std::size_t>(-delta)) {
    i = 0;
  } else if (d.data.IsStepped()) {
    for (int k = 0; k < std::abs(delta); ++k) {
      // At i = 0 a move to the left wraps here, but the test below fails before j is used.
      const std::size_t j = delta > 0 ? i + 1 : i - 1;
      if ((delta > 0 || i > 0) && d.SameStep(i, j)) i = j;
    }
  } else {
    i = static_cast<std::size_t>(static_cast<long>(i) + delta);
  }
  i = std::min(i, d.n - 1);
  const bool plain = pane.IsComplex() || pane.xExpression.empty();
  // With points at 1, 2 and 3 and the cursor at 2.4 on index 1, the move has already reached index
  // 0; this puts it back on 2.
  if (delta == -1 && i + 1 < d.n && plain && cursor.abscissa != d.X(i) && cursor.abscissa != d.X(i + 1)) {
    i = before;  // From between two points, the left one of them first.
  }
  cursor.abscissa = d.X(i);
  cursor.point = i;
  if (pane.IsParametric() && d.n > 3) {
    cursor.axisValue = XExpression(pane)(i);
    MoveCursorToX(pane, c, {static_cast<int>(Map(pane.layout.x, cursor.axisValue)), 0}, true);
  }
}

void MoveCursorBySteps(CPlotPane& pane, int c, int delta) {
  PlotCursor& cursor = pane.cursors[c];
  const CursorData d(pane);
  if (!d.Usable()) return Detach(cursor);
  const bool ascending = d.Ascending();
  // Whether the order of the abscissa continues from a to b, b following a.
  const auto continues = [&](std::size_t a, std::size_t b) {
    if (d.data.IsComplex()) return d.X(b) > d.X(a);
    return ascending ? d.X(b) >= d.X(a) : d.X(b) <= d.X(a);
  };
  for (int repeat = 0; repeat < std::abs(delta); ++repeat) {
    std::size_t i = std::min(cursor.point, d.n - 1);
    // On an eye diagram a move covers one eye width of the abscissa, with no boundary to look for.
    if (IsEyeMode(pane)) {
      const double width = pane.eye.Width();
      const double current = d.X(i);
      if (delta > 0) {
        while (i + 1 < d.n && d.X(i) < current + width) ++i;
      } else {
        while (i > 0 && d.X(i) > current - width) --i;
      }
      cursor.point = i;
      cursor.abscissa = d.X(i);
      continue;
    }
    std::size_t mid = 0;
    if (delta > 0) {
      while (i + 1 < d.n && continues(i, i + 1)) ++i;
      const std::size_t s = i + 1;
      // At least two points must follow; otherwise the cursor keeps what earlier repeats have
      // reached.
      if (s >= d.n - 1) return;
      std::size_t j = s + 1;
      while (j < d.n && continues(j - 1, j)) ++j;
      j = std::min(j, d.n - 1);
      // With steps at 0 to 4 and 5 to 9 and the cursor on 2, i stops at 4, s is 5, j is clamped to
      // 9 and the middle is 7.
      mid = (s + j) / 2;
    } else {
      if (i <= 1) return;
      while (i > 1 && continues(i - 1, i)) --i;
      if (i <= 1) return;
      --i;
      std::size_t e = i;
      while (e > 0 && continues(e - 1, e)) --e;
      mid = (i + e) / 2;
    }
    cursor.point = mid;
    cursor.abscissa = d.X(mid);
    if (d.data.IsComplex() && cursor.trace >= 0) RebuildStepPhase(pane, cursor, d, d.Step(mid).first, mid);
    MoveCursorToX(pane, c, cursor.screen, true);
  }
}

bool HasShownStepToward(CPlotPane& pane, std::size_t step, std::size_t count, int delta) {
  if (pane.stepVisibility.empty()) return true;
  if (pane.stepVisibility.size() < count) pane.stepVisibility.resize(count, true);
  const long start = static_cast<long>(step) + delta;
  if (start < 0 || start >= static_cast<long>(count)) return false;
  for (long s = start; s >= 0 && s < static_cast<long>(count); s += delta >= 0 ? 1 : -1) {
    if (pane.IsStepShown(s)) return true;
  }
  return false;
}

void MoveCursorToAdjacentStep(CPlotPane& pane, int c, int delta) {
  if (pane.stepVisibility.empty()) return MoveCursorBySteps(pane, c, delta);
  CRawData& raw = pane.Data().Raw();
  const std::size_t count = std::max<std::size_t>(raw.CountSteps(), 1);
  PlotCursor& cursor = pane.cursors[c];
  // Checked before moving, so that the cursor is not left on a hidden step when none is shown in
  // that direction.
  if (!HasShownStepToward(pane, raw.StepIndexAt(cursor.point), count, delta)) return;
  MoveCursorBySteps(pane, c, delta);
  // Bounded by the count because MoveCursorBySteps can return without moving.
  for (std::size_t k = 0; k < count && !pane.IsStepShown(raw.StepIndexAt(cursor.point)); ++k) {
    MoveCursorBySteps(pane, c, delta);
  }
}

}  // namespace orvane
