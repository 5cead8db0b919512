/*
 * Turns a range of records into the points a pen connects, in one of three ways: against the
 * abscissa, against another expression, or as a complex curve. DrawRealCurve chooses between the
 * first two and trims the range to the visible window when no eye is shown. Bends are followed by
 * extra points whose number depends on the distance in pixels, with a fixed upper limit. Dense
 * plain curves go through AbscissaCurve::DrawByColumn, which reduces each crowded pixel column to
 * its ends and extremes. The pen receives true with a data record and false with a point put in
 * between.
 */
#include "plot/curves.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace orvane {
namespace {

constexpr int kMostPieces = 10;
constexpr int kMostMagnitudePieces = 50;
constexpr double kPiecesPerPixelOfExpression = 0.2;
constexpr double kPiecesPerPixelOfParametric = 2;

// With fewer points than this, a column is not worth a search.
constexpr std::size_t kDenseColumn = 8;

// Rounds and keeps the result between 1 and the limit: with a limit of 10, 0.4 gives 1, 2.6 gives
// 3 and 37 gives 10. Comparing with the limit first keeps huge or infinite values away from the
// integer conversion, and a NaN gives 1.
int Pieces(double wanted, int most) { return wanted >= most ? most : wanted >= 1 ? static_cast<int>(wanted + 0.5) : 1; }

// Calls visit(x) between a and b, at neither end.
template <class Visit>
void ForEachBetween(double a, double b, int pieces, Visit visit) {
  // One piece visits nothing; four pieces between 0 and 10 visit 2.5, 5 and 7.5.
  for (int k = 1; k < pieces; ++k) visit(a + k * (b - a) / pieces);
}

// Draws a real trace over the abscissa. It holds references to the pen and to the pane's data and
// axis, so it must not outlive them.
class AbscissaCurve {
 public:
  // Expressions and eye diagrams get a fifth of the density: a segment 40 pixels wide is cut into
  // 8 pieces, where a plain trace would want 40 and be held to 10.
  AbscissaCurve(TracePen& pen, const CPlotPane& pane, const PlotTrace& trace)
      : pen_(pen),
        data_(pane.Data()),
        x_(pane.layout.x),
        series_(data_, trace),
        piecesPerPixel_(trace.IsExpression() || pane.eye.IsShown() ? kPiecesPerPixelOfExpression : 1) {}

  void DrawEveryPoint(PointRange points) {
    // The range includes its last record, which has no segment of its own because the one after it
    // lies outside the range.
    for (std::size_t i = points.first; i <= points.last; ++i) DrawPoint(i, i < points.last);
  }

  void DrawByColumn(PointRange points) {
    for (std::size_t i = points.first; i <= points.last; ++i) {
      // The bound is tested first so that the look-ahead never reads past the range. After a
      // column is drawn, i is its last record, which DrawPoint then adds together with the segment
      // into the next column.
      if (i + kDenseColumn <= points.last && Column(i + kDenseColumn) == Column(i)) i = DrawColumn({i, points.last});
      DrawPoint(i, i < points.last);
    }
  }

 private:
  int Column(std::size_t point) const { return x_.ToScreen(data_.Abscissa(point)); }

  // Draws the first column of the points but for its last point, which it returns.
  std::size_t DrawColumn(PointRange points) {
    const int column = Column(points.first);
    const auto indices = std::views::iota(points.first, points.last + 1);
    // A binary search, so a column of thousands of records takes few abscissa lookups. It needs
    // the records of a column to lie next to each other, hence an abscissa that does not turn
    // back.
    const auto end = std::ranges::partition_point(indices, [&](std::size_t i) { return Column(i) == column; });
    // At least three records are assumed, so the inner range is never empty. With 20 records from
    // 100 on, last is 119 and 101 to 118 are scanned.
    const std::size_t last = points.first + std::max<std::size_t>(end - indices.begin(), 3) - 1;
    DrawPoint(points.first, false);
    const RealSeries::ScanResult inner = series_.Scan({points.first + 1, last - 1});
    // Extremes cannot show where a value is missing, so a column with non-finite values is passed
    // on record by record.
    if (inner.allFinite && !inner.extent.IsEmpty()) {
      // Any abscissa in the column maps to the same pixel, so both extremes can share that of the
      // second record.
      const double x = data_.Abscissa(points.first + 1);
      pen_.Add({x, inner.extent.low}, false);
      pen_.Add({x, inner.extent.high}, false);
    } else {
      DrawEveryPoint({points.first + 1, last - 1});
    }
    return last;
  }

  void DrawPoint(std::size_t i, bool withSegment) {
    const double a = data_.Abscissa(i);
    double value = series_.Value(i);
    const bool curved = withSegment && series_.IsCurved(i);
    // A curved segment can be evaluated at its start even where the stored value is not finite.
    if (curved && !std::isfinite(value)) value = series_.ValueAt(i, a);
    pen_.Add({a, value}, true);
    if (!curved) return;
    const double b = data_.Abscissa(i + 1);
    // Measured with ToPosition and not the whole pixels of ToScreen, so the count follows the
    // exact width of the segment.
    const int pieces = Pieces(piecesPerPixel_ * std::abs(x_.ToPosition(b) - x_.ToPosition(a)), kMostPieces);
    ForEachBetween(a, b, pieces, [&](double x) { pen_.Add({x, series_.ValueAt(i, x)}, false); });
  }

  TracePen& pen_;
  const PlotData& data_;
  const AxisMapping& x_;
  RealSeries series_;
  double piecesPerPixel_;
};

void DrawParametricCurve(TracePen& pen, const CPlotPane& pane, const PlotTrace& trace, PointRange points) {
  const PlotData& data = pane.Data();
  const RealSeries x(data, pane.xExpression);
  const RealSeries y(data, trace);
  const AxisMapping& across = pane.layout.x;
  const AxisMapping& up = pane.layout.y[trace.axis];
  DataPoint from{x.Value(points.first), y.Value(points.first)};
  pen.Add(from, true);
  for (std::size_t i = points.first; i < points.last; ++i) {
    const DataPoint to{x.Value(i + 1), y.Value(i + 1)};
    // Uses the distance in both directions, since a parametric curve may run straight up. Three
    // pixels give 6 pieces, and from five on the limit of 10 holds.
    const double pixels =
        std::hypot(across.ToPosition(to.x) - across.ToPosition(from.x), up.ToPosition(to.y) - up.ToPosition(from.y));
    ForEachBetween(data.Abscissa(i), data.Abscissa(i + 1), Pieces(kPiecesPerPixelOfParametric * pixels, kMostPieces),
                   [&](double t) {
                     // The parameter t is the abscissa, and both expressions are evaluated in the
                     // same interval i.
                     pen.Add({x.ValueAt(i, t), y.ValueAt(i, t)}, false);
                   });
    pen.Add(to, true);
    from = to;
  }
}

}  // namespace

bool IsThinnedByColumn(const CPlotPane& pane) {
  // Marked data points need every record, which a column reduced to its extremes no longer has.
  return !pane.IsComplex() && !pane.IsParametric() && !pane.eye.IsShown() && !pane.markDataPoints;
}

void DrawRealCurve(TracePen& pen, const CPlotPane& pane, const PlotTrace& trace, PointRange points) {
  if (pane.IsParametric()) return DrawParametricCurve(pen, pane, trace, points);
  if (!pane.eye.IsShown()) {
    // An axis may run backwards, so its limits are put in order first.
    const auto [low, high] = std::minmax(pane.xAxis.minimum, pane.xAxis.maximum);
    points = pane.Data().PointsAround(points, {low, high});
    const PlotAxisState& axis = pane.axes[trace.axis];
    if (!trace.IsExpression()) pen.SetFloor(std::nextafter(std::min(axis.minimum, axis.maximum), 0));
  }
  AbscissaCurve curve(pen, pane, trace);
  IsThinnedByColumn(pane) ? curve.DrawByColumn(points) : curve.DrawEveryPoint(points);
}

void DrawComplexCurve(TracePen& pen, const CPlotPane& pane, const ComplexCurve& curve, PointRange points,
                      PhaseUnwrapper& phase) {
  // Must come before the first point is read, since an empty range has none and reading would also
  // advance the phase.
  if (points.first > points.last) return;
  const AxisMapping& x = pane.layout.x;
  // A magnitude that is straight between two points bends on a logarithmic axis.
  const bool bends = curve.IsMagnitude() && (x.IsLog() || pane.layout.y[0].IsLog());
  DataPoint from = curve.Point(points.first, phase);
  pen.Add(from, true);
  for (std::size_t i = points.first + 1; i <= points.last; ++i) {
    // The unwrapper carries the phase from point to point, so each is asked for once and in order.
    const DataPoint to = curve.Point(i, phase);
    if (bends) {
      // One piece for every two pixels of width: 30 pixels give 15 pieces, and from 100 on the
      // limit of 50 holds.
      const int pieces = Pieces(std::abs(x.ToScreen(to.x) - x.ToScreen(from.x)) / 2, kMostMagnitudePieces);
      ForEachBetween(0, 1, pieces, [&](double share) {
        // Interpolates the data and not the pixels, which is what makes the bend appear: halfway
        // between 1 and 100 is 50.5, far to the right of the middle of a logarithmic axis.
        pen.Add({std::lerp(from.x, to.x, share), std::lerp(from.y, to.y, share)}, false);
      });
    }
    pen.Add(to, true);
    from = to;
  }
}

}  // namespace orvane
