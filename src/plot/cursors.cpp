/*
 * Moves plot cursors between screen and data: a pixel becomes an abscissa, the trace is read
 * there, and the result is mapped back to a pixel. On plain panes PlaceCursorAtScreenX inverts the
 * axis directly, while parametric and Nyquist panes walk interval by interval until the horizontal
 * quantity brackets the target. CursorValueAt is the reader behind both ways, and it writes to the
 * cursor as it reads. The cursor's point is shared state: it picks the step that limits the
 * abscissa, it is where the next walk starts, and the unwrapped phase is kept for it. Code that
 * calls CursorValueAt must therefore store its own choice of point afterwards.
 */
#include "plot/cursors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "plot/cursor_data.h"
#include "plot/series.h"
#include "plot/trace_pen.h"

namespace orvane {

using namespace cursor_internal;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kSearchPasses = 200;

// Accepts the ends in either order, with a tolerance relative to the interval: between 0 and 5 a
// target may miss by 5e-12. Equal ends leave no tolerance, so only an exact match counts, and a
// NaN never brackets.
bool Brackets(double a, double v, double b) {
  const double epsilon = 1e-12 * std::abs(b - a);
  return (a - epsilon <= v && v <= b + epsilon) || (b - epsilon <= v && v <= a + epsilon);
}

// One pass of the bracketing search: which way the interval moves toward the target.
long DirectionOf(double target, double e0, double e1, long i0, long i1, long previous) {
  // With values 2 and 5 at records 4 and 5, a target of 9 gives +1 and a target of 1 gives -1; on
  // falling values the signs swap. Equal values show no direction, so the previous step is kept
  // and the search crosses a plateau the way it was going.
  if (e1 > e0) {
    if (target > e1) return i1 - i0;
    if (target < e0) return i0 - i1;
  } else if (e1 < e0) {
    if (target > e1) return i0 - i1;
    if (target < e0) return i1 - i0;
  }
  return previous;
}

void ShiftInterval(long& i0, long& i1, long step, long lo, long hi) {
  i0 = std::clamp(i0 + step, lo, hi);
  i1 = std::clamp(i1 + step, lo, hi);
  // At a limit both indices are clamped to the same record, which would leave no interval to test.
  // With limits 0 and 9, moving 8 and 9 up by one gives 9 and 9, and i0 is set back to 8.
  if (i0 == i1) {
    if (i0 == lo) ++i1;
    if (i1 == hi) --i0;
  }
}

// Continues the phase of the cursor's point to a neighbouring record.
void ContinuePhase(const CPlotPane& pane, PlotCursor& cursor, std::size_t record) {
  // Works in both directions, because it only compares the record with the neighbour whose phase
  // is in pointPhase. Calls must go record by record; skipping some could miss a turn.
  const double raw = std::arg(ComplexAt(pane, cursor, record));
  if (pane.display.phaseWrapped) {
    cursor.pointPhase = raw;
    return;
  }
  const double p = cursor.phaseOffset + raw;
  const double jump = p - cursor.pointPhase;
  // Two raw angles differ by at most one turn, so a single correction is enough. From 3.0 to a raw
  // -3.0 the jump is -6, the offset grows by 2 pi, and the phase goes on at about 3.28.
  if (std::abs(jump) > kPi) cursor.phaseOffset += jump > 0 ? -2 * kPi : 2 * kPi;
  cursor.pointPhase = cursor.phaseOffset + raw;
}

// Fills magnitude, phase and group delay on each reading, whatever the representation, and then
// picks the return value by representation and by whether the cursor is the primary one.
double ComplexValueAt(CPlotPane& pane, PlotCursor& cursor, double x, const CursorData& d) {
  // The phase is continued from the start of the cursor's step.
  const std::size_t first = d.Step(cursor.point).first;
  // Without a valid phase the walk has to start at the first record of the step with no offset.
  // Otherwise it goes on from the cached point, so a small move costs only a few records.
  if (!cursor.phaseValid || cursor.point == first) {
    cursor.point = first;
    cursor.phaseOffset = 0;
    cursor.phaseValid = true;
    cursor.pointPhase = std::arg(ComplexAt(pane, cursor, first));
  }
  // Both walks stop at the border of the step, because the abscissae start over there and the
  // phase of one step says nothing about the next.
  std::size_t point = std::min(cursor.point, d.n - 1);
  while (point > 0 && x <= d.X(point) && d.SameStep(point, point - 1)) ContinuePhase(pane, cursor, --point);
  while (point + 2 < d.n && x >= d.X(point + 1) && d.SameStep(point, point + 1)) {
    ContinuePhase(pane, cursor, ++point);
  }
  // The interval is read from point and point + 1, so the last record cannot be its start.
  point = std::min(point, d.n - 2);
  cursor.point = point;

  const double x0 = d.X(point);
  const double x1 = d.X(point + 1);
  const std::complex<double> v0 = ComplexAt(pane, cursor, point);
  const std::complex<double> v1 = ComplexAt(pane, cursor, point + 1);
  // Equal frequencies give the first of the two.
  const double t = x1 != x0 ? (x - x0) / (x1 - x0) : 0;
  const double ph0 = std::arg(v0);
  const double ph1 = std::arg(v1);
  // Interpolates the two magnitudes and not the complex values: halfway between 1 and -1 this
  // gives 1, where the complex line used for the real and imaginary parts passes through 0.
  cursor.magnitude = cursor.value = std::lerp(std::abs(v0), std::abs(v1), t);
  double p0 = ph0;
  double p1 = ph1;
  if (!pane.display.phaseWrapped) {
    p0 = cursor.phaseOffset + ph0;
    p1 = cursor.phaseOffset + ph1;
    // The offset belongs to the first record, so the second may still be a turn away. With 3 and
    // -3 the difference is -6, the end becomes about 3.28, and the middle reads about 3.14 and not
    // 0.
    if (p1 - p0 > kPi) p1 -= 2 * kPi;
    if (p1 - p0 < -kPi) p1 += 2 * kPi;
  }
  cursor.phase = p0 + (p1 - p0) * t;

  // The group delay belongs to the middle of each interval; the line through two neighbouring ones is read at x.
  // The third record is taken from the cursor's own step.
  const PointRange step = d.Step(point);
  // This delay of the single interval stands as the answer when the step has no third record.
  cursor.groupDelay = GroupDelay(ph0, ph1, x0, x1);
  std::optional<std::size_t> third;
  const bool after = point + 2 <= step.last;
  const bool before = point >= step.first + 1;
  // Where both neighbours exist, the one on the side of the nearer record is taken. With records
  // at 10 and 20 and x at 18, that is the record after 20.
  if (after && (!before || point < 2 || std::abs(x1 - x) <= std::abs(x0 - x))) {
    third = point + 2;
  } else if (before) {
    third = point - 1;
  }
  if (third) {
    const double xk = d.X(*third);
    const double phk = std::arg(ComplexAt(pane, cursor, *third));
    double gA, gB, mA, mB;
    if (*third > point) {
      gA = cursor.groupDelay, mA = (x0 + x1) / 2;
      gB = GroupDelay(ph1, phk, x1, xk), mB = (x1 + xk) / 2;
    } else {
      gA = GroupDelay(phk, ph0, xk, x0), mA = (xk + x0) / 2;
      gB = cursor.groupDelay, mB = (x0 + x1) / 2;
    }
    // The line is also extended beyond the two midpoints. For records at 10, 20 and 30 with delays
    // 1 and 3, the midpoints are 15 and 25, and x = 12 reads 1 + 0.2 * (12 - 15) = 0.4. Coinciding
    // midpoints would divide by zero, so the first delay is used.
    cursor.groupDelay = mB != mA ? gA + (gB - gA) / (mB - mA) * (x - mA) : gA;
  }

  const std::complex<double> value = v0 + (v1 - v0) * t;
  switch (pane.display.representation) {
    case Representation::kBode:
      if (cursor.primary) return cursor.magnitude;
      // The cursor keeps its phase in radians; only the returned value is in degrees.
      return pane.display.groupDelay ? cursor.groupDelay : cursor.phase * 180 / kPi;
    case Representation::kNyquist:
      // Replaces the continued phase stored above by one interpolated from the raw angles.
      cursor.phase = ph0 + (ph1 - ph0) * t;
      cursor.value = cursor.imaginary = value.imag();
      cursor.real = value.real();
      return cursor.imaginary;
    case Representation::kCartesian:
      cursor.real = value.real();
      cursor.imaginary = value.imag();
      return cursor.primary ? cursor.real : cursor.imaginary;
  }
  return 0;
}

// Walks from the cached point to the interval around x, so the cost grows with the distance moved
// and not with the size of the data.
double RealValueAt(CPlotPane& pane, PlotCursor& cursor, double x, const CursorData& d) {
  std::size_t i = std::min(cursor.point, d.n - 1);
  // Ends on the last record at or before x. With records at 0, 1 and 2 and x = 1, a walk from the
  // last one goes back to 0 and then forward to 1. No step borders need testing here.
  if (d.unstepped) {
    while (i > 0 && d.X(i) >= x) --i;
    while (i + 1 < d.n && d.X(i + 1) <= x) ++i;
  } else if (d.Ascending()) {
    while (i > 0 && x <= d.X(i) && d.SameStep(i, i - 1)) --i;
    while (i + 1 < d.n && x >= d.X(i + 1) && d.SameStep(i, i + 1)) ++i;
    // With a negative lastKeyStep, an x that falls exactly on a record is read from the interval
    // that ends there. For records 0, 1, 2 and x = 1 the point becomes 0 and not 1.
    if (cursor.lastKeyStep < 0) {
      while (i > 0 && x <= d.X(i) && d.SameStep(i, i - 1)) --i;
    }
  } else {
    while (i > 0 && x >= d.X(i) && d.SameStep(i, i - 1)) --i;
    while (i + 1 < d.n && x <= d.X(i + 1) && d.SameStep(i, i + 1)) ++i;
  }
  i = std::min(i, d.n - 2);
  cursor.point = i;
  const PlotTrace& trace = pane.traces[cursor.trace];
  // A variable without data cannot be read, so the cursor loses its trace as well as its
  // attachment; Detach alone would leave the trace index set.
  if (!trace.IsExpression() && d.raw.Column(trace.variable).empty()) {
    cursor.value = 0;
    cursor.trace = -1;
    cursor.attached = cursor.phaseValid = false;
    return 0;
  }
  return cursor.value = RealSeries(d.data, trace).ValueAt(i, x);
}

// The parametric search for the interval in which the x expression reaches the target.
void SearchParametric(CPlotPane& pane, int c, PixelPoint screen, bool snapRefresh) {
  PlotCursor& cursor = pane.cursors[c];
  const CursorData d(pane);
  const double target = pane.layout.x.ToValue(screen.x);
  // Too few records for a search detach the cursor instead of leaving a stale reading.
  if (!d.Usable() || d.n < 3) return Detach(cursor);
  const XExpression xOf(pane);
  const PointRange range = d.Step(cursor.point);
  // Signed indices let the step between records be negative.
  const long lo = static_cast<long>(range.first);
  const long hi = static_cast<long>(range.last);
  long i0 = static_cast<long>(std::min(cursor.point, d.n - 1));
  long i1 = i0 + 1;
  if (i0 >= static_cast<long>(d.n) - 1) i0 = static_cast<long>(d.n) - 2, i1 = i0 + 1;
  i0 = std::clamp(i0, lo, hi);
  i1 = std::clamp(i1, lo, hi);
  long step = 0;
  double e0 = 0, e1 = 0;
  // The limit ends the search where the expression never reaches the target and the interval would
  // stay at a border of the step.
  for (int pass = 0; pass < kSearchPasses; ++pass) {
    e0 = xOf(i0);
    e1 = xOf(i1);
    if (Brackets(e0, target, e1)) break;
    // A flat first interval gives no direction, and there is no previous step to keep, so the
    // search starts again from the middle of the step.
    if (e1 == e0 && pass == 0) {
      i0 = (lo + hi) >> 1;
      i1 = std::min(i0 + 1, hi);
      continue;
    }
    step = DirectionOf(target, e0, e1, i0, i1, step);
    ShiftInterval(i0, i1, step, lo, hi);
  }
  // The loop may also have ended by running out of passes, so the bracket is tested again.
  if (Brackets(e0, target, e1)) {
    const std::size_t chosen = std::abs(target - e0) < std::abs(target - e1) ? i0 : i1;
    const double x0 = d.X(i0);
    const double x1 = d.X(i1);
    // Equal values of the expression give the first point.
    const double t = e1 != e0 ? (target - e0) / (e1 - e0) : 0;
    // Each reading may move cursor.point and clamp the stored abscissa, so all results are
    // assigned after both.
    const double y0 = CursorValueAt(pane, c, x0);
    const double y1 = CursorValueAt(pane, c, x1);
    cursor.axisValue = target;
    cursor.value = y0 + (y1 - y0) * t;
    // The abscissa takes the same share of the interval as the target does of the expression: with
    // 2 and 4 at the ends, a target of 3 lies halfway.
    cursor.abscissa = x0 + (x1 - x0) * t;
    cursor.point = chosen;
    cursor.screen = {screen.x, CursorScreenY(pane, cursor.value, c)};
    return;
  }
  // Beyond the reach of the expression: the nearer end of the last interval.
  const long end = std::abs(e1 - target) <= std::abs(e0 - target) ? i1 : i0;
  cursor.abscissa = d.X(end);
  cursor.axisValue = xOf(end);
  cursor.point = end;
  // With snapRefresh false the screen position is left as it was, although the abscissa has moved
  // to the end of the interval.
  if (snapRefresh) RefreshCursorScreenPosition(pane, c);
}

// The search of a Nyquist pane for the interval in which the real part reaches the target.
void SearchNyquist(CPlotPane& pane, int c, PixelPoint screen) {
  PlotCursor& cursor = pane.cursors[c];
  const CursorData d(pane);
  const double target = pane.layout.x.ToValue(screen.x);
  if (!d.Usable() || d.n < 3 || cursor.trace < 0) return Detach(cursor);
  const PlotCursor saved = cursor;
  const ComplexSeries series(d.data, pane.traces[cursor.trace]);
  const auto re = [&](long i) { return series.Value(i).real(); };
  // Covers all records and not just the cursor's step, unlike the parametric search.
  const long lo = 0;
  const long hi = static_cast<long>(d.n) - 1;
  long i0 = std::min(static_cast<long>(cursor.point), hi - 1);
  long i1 = i0 + 1;
  long step = 0;
  bool found = false;
  double r0 = 0, r1 = 0;
  for (int pass = 0; pass < kSearchPasses; ++pass) {
    r0 = re(i0);
    r1 = re(i1);
    // For a bracket between differing real parts the abscissa must rise too, which passes over the
    // pair that joins the end of one rising step to the start of the next.
    if ((Brackets(r0, target, r1) && d.X(i0) < d.X(i1)) || r0 == r1) {
      found = true;
      break;
    }
    if (r1 == r0 && pass == 0) {
      i0 = (lo + hi) >> 1;
      i1 = i0 + 1;
      continue;
    }
    step = DirectionOf(target, r0, r1, i0, i1, step);
    ShiftInterval(i0, i1, step, lo, hi);
  }
  if (found) {
    const std::size_t chosen = std::abs(target - r0) < std::abs(target - r1) ? i0 : i1;
    const double x0 = d.X(i0);
    const double x1 = d.X(i1);
    const double t = r1 != r0 ? (target - r0) / (r1 - r0) : 0;
    const double y0 = CursorValueAt(pane, c, x0);
    const double y1 = CursorValueAt(pane, c, x1);
    cursor.axisValue = cursor.real = r0 + (r1 - r0) * t;
    cursor.abscissa = x0 + (x1 - x0) * t;
    // Reads once more at the final abscissa, so that the phase and the imaginary part belong to it
    // and not to x1. This moves cursor.point again, hence the assignment below it.
    CursorValueAt(pane, c, cursor.abscissa);
    cursor.point = chosen;
    cursor.screen = {screen.x, CursorScreenY(pane, y0 + (y1 - y0) * t, c)};
    return;
  }
  // A trace that is an expression and misses the target leaves the cursor where it was; for a
  // plain one the cursor goes to the nearer end of the last interval.
  if (pane.traces[cursor.trace].IsExpression()) {
    cursor = saved;
    return;
  }
  const long end = std::abs(r1 - target) <= std::abs(r0 - target) ? i1 : i0;
  const std::complex<double> value = series.Value(end);
  cursor.abscissa = d.X(end);
  cursor.axisValue = cursor.real = value.real();
  cursor.imaginary = value.imag();
  cursor.point = end;
  // Stands on the curve itself and not under the mouse, since the target was not reached.
  cursor.screen = {static_cast<int>(Map(pane.layout.x, value.real())), CursorScreenY(pane, value.imag(), c)};
}

}  // namespace

namespace cursor_internal {

// The trace index is kept.
void Detach(PlotCursor& cursor) {
  cursor.value = 0;
  cursor.attached = false;
}

double Map(const AxisMapping& mapping, double value) { return mapping.ToScreen(value); }

bool IsEyeMode(const CPlotPane& pane) { return pane.eye.IsShown() && !pane.IsComplex(); }

bool IsNyquistPane(const CPlotPane& pane) { return pane.IsComplex() && pane.IsNyquist(); }

// Indexes the traces without a check, so cursor.trace must be valid before any of the phase
// functions run.
std::complex<double> ComplexAt(const CPlotPane& pane, const PlotCursor& cursor, std::size_t record) {
  return ComplexSeries(pane.Data(), pane.traces[cursor.trace]).Value(record);
}

// Every record up to mid has to be visited, since the turn of each depends on the one before.
// Afterwards the phase is that of mid, while cursor.point is left for the caller to bring into
// line.
void RebuildStepPhase(CPlotPane& pane, PlotCursor& cursor, const CursorData& d, std::size_t first, std::size_t mid) {
  cursor.phaseOffset = 0;
  cursor.pointPhase = std::arg(ComplexAt(pane, cursor, first));
  cursor.phaseValid = true;
  for (std::size_t i = first + 1; i <= mid && i < d.n; ++i) ContinuePhase(pane, cursor, i);
}

}  // namespace cursor_internal

bool IsUnsteppedTransient(const PlotData& data) { return data.Raw().IsTransient() && !data.IsStepped(); }

double ClampCursorAbscissa(const CPlotPane& pane, const PlotCursor& cursor, double x) {
  const CursorData d(pane);
  if (!d.Usable()) return 0;
  // Complex data is limited by the ends of the whole data and not by the step; taking the smaller
  // and larger end handles falling abscissae too.
  if (d.data.IsComplex()) return std::clamp(x, std::min(d.X(0), d.X(d.n - 1)), std::max(d.X(0), d.X(d.n - 1)));
  const PointRange step = d.Step(cursor.point);
  const double first = d.X(step.first);
  const double last = d.X(step.last);
  if (d.Ascending()) {
    if (x < first) x = first;
    if (x > last) x = last;
  } else {
    // On falling data the first record is the upper limit: with a step from 5 down to 1, an x of 7
    // becomes 5 and an x of 0 becomes 1.
    if (x > first) x = first;
    if (x < last) x = last;
  }
  return x;
}

double CursorValueAt(CPlotPane& pane, int c, double x) {
  PlotCursor& cursor = pane.cursors[c];
  const CursorData d(pane);
  if (!d.Usable() || cursor.trace < 0 || cursor.trace >= static_cast<int>(pane.traces.size())) {
    Detach(cursor);
    return 0;
  }
  x = ClampCursorAbscissa(pane, cursor, x);
  // The stored abscissa is clamped separately, because the searches read at an x that is not the
  // cursor's own.
  cursor.abscissa = ClampCursorAbscissa(pane, cursor, cursor.abscissa);
  return d.data.IsComplex() ? ComplexValueAt(pane, cursor, x, d) : RealValueAt(pane, cursor, x, d);
}

int CursorScreenX(CPlotPane& pane, int c) {
  PlotCursor& cursor = pane.cursors[c];
  cursor.abscissa = ClampCursorAbscissa(pane, cursor, cursor.abscissa);
  // A Nyquist pane has no abscissa along its x axis, so the position found by the search is
  // returned unchanged.
  if (IsNyquistPane(pane)) return cursor.screen.x;
  double value = cursor.abscissa;
  if (IsEyeMode(pane)) value = EyeFold(pane, value);
  if (pane.IsParametric()) {
    const CursorData d(pane);
    if (!d.Usable()) return 0;
    // The horizontal axis shows the expression, so it is evaluated at the abscissa within the
    // cursor's interval, whose start must have a successor.
    value = RealSeries(d.data, pane.xExpression).ValueAt(std::min(cursor.point, d.n - 2), cursor.abscissa);
  }
  return static_cast<int>(Map(pane.layout.x, value));
}

// Complex panes choose the axis by the primary mark, real ones by the trace. A cursor without a
// valid trace falls back to the first axis.
int CursorScreenY(const CPlotPane& pane, double value, int c) {
  const PlotCursor& cursor = pane.cursors[c];
  int axis = 0;
  if (pane.IsComplex()) {
    axis = cursor.primary ? 0 : 1;
  } else if (pane.axisCount > 1 && cursor.trace >= 0 && cursor.trace < static_cast<int>(pane.traces.size())) {
    axis = pane.traces[cursor.trace].axis;
  }
  return pane.layout.y[axis].ToScreen(value);
}

void PlaceCursorAtScreenX(CPlotPane& pane, int c, int x) {
  // MoveCursorToX sends these panes straight to a search, so the two functions do not call each
  // other in a circle. The searches do not read the y of 0.
  if (pane.IsParametric() || IsNyquistPane(pane)) return MoveCursorToX(pane, c, {x, 0}, false);
  PlotCursor& cursor = pane.cursors[c];
  cursor.screen.x = x;
  const double v = pane.layout.x.ToValue(x);
  if (IsEyeMode(pane)) {
    // Of the copies of the abscissa one eye width apart, the one nearest to where the cursor was.
    const double width = pane.eye.Width();
    const double distance = (cursor.abscissa - pane.eye.delay - v) / width;
    // Rounds to the nearest whole number, with halves toward zero. For a width of 10, no delay, a
    // cursor at 27 and v = 4, the distance is 2.3, k is 2 and the cursor lands on 24.
    const double k = distance > 0 ? std::ceil(distance - 0.5) : std::floor(distance + 0.5);
    cursor.abscissa = pane.eye.delay + std::max(0.0, v + k * width);
    const double value = CursorValueAt(pane, c, cursor.abscissa);
    cursor.screen = {static_cast<int>(Map(pane.layout.x, EyeFold(pane, cursor.abscissa))),
                     CursorScreenY(pane, value, c)};
    return;
  }
  cursor.abscissa = ClampCursorAbscissa(pane, cursor, v);
  const double value = CursorValueAt(pane, c, cursor.abscissa);
  // The pixel is computed from the clamped abscissa, so the line stops at the end of the data even
  // when the mouse goes further.
  cursor.screen = {static_cast<int>(Map(pane.layout.x, cursor.abscissa)), CursorScreenY(pane, value, c)};
}

void MoveCursorToX(CPlotPane& pane, int c, PixelPoint point, bool snapRefresh) {
  const PixelRect& plot = pane.layout.plot;
  point.x = std::clamp(point.x, plot.left, plot.right);
  if (IsNyquistPane(pane)) return SearchNyquist(pane, c, point);
  if (pane.IsParametric()) return SearchParametric(pane, c, point, snapRefresh);
  pane.cursors[c].screen = point;
  PlaceCursorAtScreenX(pane, c, point.x);
}

void RefreshCursorScreenPosition(CPlotPane& pane, int c) {
  PlotCursor& cursor = pane.cursors[c];
  if (!cursor.attached) return;
  // A cursor that the view has left keeps its abscissa and goes on reading there; its lines are just not drawn.
  cursor.screen.x = CursorScreenX(pane, c);
  cursor.screen.y = CursorScreenY(pane, CursorValueAt(pane, c, cursor.abscissa), c);
}

void UpdateCursorPositions(CPlotPane& pane) {
  for (int c = 0; c < 2; ++c) {
    PlotCursor& cursor = pane.cursors[c];
    if (!cursor.attached) continue;
    // Zooming and panning move the view, not the cursors: one beyond the plot keeps its abscissa and reads there.
    const PixelRect& plot = pane.layout.plot;
    RefreshCursorScreenPosition(pane, c);
    // The refresh reads the trace and detaches the cursor when there is nothing to read.
    if (!cursor.attached) continue;
    if (IsNyquistPane(pane)) {
      // CursorScreenX returns the old pixel on a Nyquist pane, so after a change of view the
      // position has to come from the real and imaginary parts just read.
      cursor.screen = {static_cast<int>(Map(pane.layout.x, cursor.real)), CursorScreenY(pane, cursor.imaginary, c)};
    } else if (pane.IsParametric() && cursor.screen.x >= plot.left && cursor.screen.x <= plot.right) {
      // Searched again only while inside the plot: MoveCursorToX clamps to the plot's edge and
      // would drag along a cursor that the view has left.
      MoveCursorToX(pane, c, cursor.screen, true);
    }
  }
}

}  // namespace orvane
