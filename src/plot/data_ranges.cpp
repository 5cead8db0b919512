/*
 * Finds the extents that the axes of a pane need: GetDataXRange for the horizontal one and
 * ComputeTraceRanges for the values of the traces. The value scans go sweep by sweep through the
 * shown steps and count only what lies within the horizontal limits, including the points where a
 * curve crosses them. A plain trace is tested at its outermost records only and scanned in bulk
 * between them, while parametric and complex curves are tested point by point. The helpers
 * subtract one from the number of points, so both entry points deal with empty data first.
 */
#include "plot/data_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/plot_data.h"
#include "plot/plot_pane.h"
#include "plot/ticks.h"

namespace orvane {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Collects the values of one curve within the horizontal limits.
class WindowScan {
 public:
  // Adds to an extent owned by the caller, so several scans can build up one result. Each
  // connected stretch needs its own scan, or a crossing would be computed between unconnected
  // points.
  WindowScan(const Extent& window, Extent& values) : window_(window), values_(values) {}

  void Add(DataPoint point) {
    if (window_.Contains(point.x)) values_.Add(point.y);
    for (const double edge : {window_.low, window_.high}) {
      // Catches a segment that enters, leaves or jumps over the window. With a limit at 10, going
      // from (8, 2) to (12, 6) adds the value 4. An infinite limit is never crossed.
      if ((previous_.x < edge && edge < point.x) || (point.x < edge && edge < previous_.x)) {
        values_.Add(std::lerp(previous_.y, point.y, (edge - previous_.x) / (point.x - previous_.x)));
      }
    }
    previous_ = point;
  }

 private:
  Extent window_;
  Extent& values_;
  // Comparisons with NaN are false, so the first point cannot produce a crossing.
  DataPoint previous_{std::numeric_limits<double>::quiet_NaN(), 0};
};

Extent XWindow(const CPlotPane& pane) {
  // The horizontal axis of a Nyquist plot shows real parts, and its limits do not restrict the
  // values here.
  if (pane.IsNyquist()) return {-kInfinity, kInfinity};
  const auto [low, high] = std::minmax(pane.xAxis.minimum, pane.xAxis.maximum);
  // The axis of an eye covers just one eye width, while the abscissae of the data run on past it,
  // so there is no upper limit.
  return {low, pane.eye.IsShown() ? kInfinity : high};
}

template <class Visit>
void ForEachShownSweep(const CPlotPane& pane, std::size_t firstPoint, Visit visit) {
  const PlotData& data = pane.Data();
  for (const Sweep& sweep : data.SweepsWithin({firstPoint, data.PointCount() - 1})) {
    if (pane.IsStepShown(sweep.step)) visit(sweep.points);
  }
}

void ScanAgainstAbscissa(const CPlotPane& pane, const PlotTrace& trace, std::size_t firstPoint, Extent& values) {
  const PlotData& data = pane.Data();
  const RealSeries series(data, trace);
  const Extent window = XWindow(pane);
  ForEachShownSweep(pane, firstPoint, [&](PointRange sweep) {
    const PointRange points = data.PointsAround(sweep, window);
    // Only the outermost two points can lie outside the window.
    const auto scanEnd = [&](std::size_t first, std::size_t last) {
      // A new scan for each end keeps the first pair of points from being joined to the last pair.
      WindowScan scan(window, values);
      for (std::size_t i = first; i <= last; ++i) scan.Add({data.Abscissa(i), series.Value(i)});
    };
    // One or two records are all ends, and the bulk scan below would have no valid range.
    if (points.Count() <= 2) return scanEnd(points.first, points.last);
    scanEnd(points.first, points.first + 1);
    scanEnd(points.last - 1, points.last);
    // The inner records need no window test and go through the series in one call.
    values.Add(series.Scan({points.first + 1, points.last - 1}).extent);
  });
}

void ScanParametric(const CPlotPane& pane, const PlotTrace& trace, std::size_t firstPoint, Extent& values) {
  const RealSeries x(pane.Data(), pane.xExpression);
  const RealSeries y(pane.Data(), trace);
  ForEachShownSweep(pane, firstPoint, [&](PointRange sweep) {
    // An x expression may leave the window and return at any record, so each one is tested here.
    WindowScan scan(XWindow(pane), values);
    for (std::size_t i = sweep.first; i <= sweep.last; ++i) scan.Add({x.Value(i), y.Value(i)});
  });
}

void ScanComplex(const CPlotPane& pane, const PlotTrace& trace, int axis, Extent& values) {
  const ComplexCurve curve(pane.Data(), trace, pane.display, axis);
  ForEachShownSweep(pane, 0, [&](PointRange sweep) {
    WindowScan scan(XWindow(pane), values);
    // A fresh unwrapper for each sweep, so that no turns are carried from one step into the next.
    PhaseUnwrapper phase;
    for (std::size_t i = sweep.first + curve.LeadingPoints(); i <= sweep.last; ++i) scan.Add(curve.Point(i, phase));
  });
}

std::optional<XSpan> RoundedSpan(Extent extent, double halfWidthOfConstant) {
  if (extent.IsEmpty()) return std::nullopt;
  // A constant would give a range without width. A value of 5 with a half width of 0.1 becomes 4.9
  // to 5.1 before rounding.
  if (extent.low == extent.high) extent = {extent.low - halfWidthOfConstant, extent.high + halfWidthOfConstant};
  double step = 0;
  NiceLinearRange(extent.low, extent.high, step);
  return XSpan{extent.low, extent.high};
}

std::optional<XSpan> NyquistXRange(const CPlotPane& pane) {
  Extent realParts;
  for (const PlotTrace& trace : pane.traces) {
    const ComplexSeries series(pane.Data(), trace);
    ForEachShownSweep(pane, 0, [&](PointRange sweep) {
      for (std::size_t i = sweep.first; i <= sweep.last; ++i) realParts.Add(series.Value(i).real());
    });
  }
  // The half width is a tenth of the constant, 0.5 for a value of 5, with a minimum that still
  // opens the range around 0.
  return RoundedSpan(realParts, std::max(0.1 * std::abs(realParts.low), 1e-6));
}

std::optional<XSpan> GetXExpressionRange(const CPlotPane& pane) {
  const RealSeries x(pane.Data(), pane.xExpression);
  // Takes in all records, those of hidden steps too, unlike the Nyquist range.
  return RoundedSpan(x.Scan({0, pane.Data().PointCount() - 1}).extent, 0.1);
}

std::optional<XSpan> AbscissaRange(const PlotData& data, bool positiveOnly) {
  Extent extent;
  for (const Sweep& sweep : data.SweepsWithin({0, data.PointCount() - 1})) {
    // Works on a copy of the range, from which records that a logarithmic axis cannot show are cut
    // off at both ends. Of -1, 0, 1 and 2 the range starts at 1. One record is always kept, even
    // if it is not positive.
    PointRange points = sweep.points;
    while (positiveOnly && points.Count() > 1 && data.Abscissa(points.first) <= 0) ++points.first;
    while (positiveOnly && points.Count() > 1 && data.Abscissa(points.last) <= 0) --points.last;
    // Only the ends of each sweep are read, which relies on the abscissa running one way within
    // it.
    extent.Add(data.Abscissa(points.first));
    extent.Add(data.Abscissa(points.last));
  }
  if (extent.IsEmpty()) return std::nullopt;
  // Data that falls without steps gives a span from high to low; stepped data is given from low to
  // high.
  const bool falling = !data.IsAscending() && !data.IsStepped();
  return falling ? XSpan{extent.high, extent.low} : XSpan{extent.low, extent.high};
}

}  // namespace

std::optional<XSpan> GetDataXRange(const CPlotPane& pane) {
  const PlotData& data = pane.Data();
  // Comes before the test for empty data, so an eye has its range even when there are no points
  // yet.
  if (pane.eye.IsShown()) return XSpan{0, pane.eye.Width()};
  if (data.PointCount() == 0) return std::nullopt;
  if (pane.IsNyquist()) return NyquistXRange(pane);
  if (pane.IsParametric()) return GetXExpressionRange(pane);
  return AbscissaRange(data, !pane.xAxis.IsLinear());
}

AxisExtents ComputeTraceRanges(const CPlotPane& pane, std::size_t firstPoint) {
  AxisExtents extents;
  // Also catches empty data, where every firstPoint is out of range, and returns the extents still
  // empty.
  if (firstPoint >= pane.Data().PointCount()) return extents;
  for (const PlotTrace& trace : pane.traces) {
    if (pane.IsComplex()) {
      // A complex trace contributes to every axis of the pane, a real one only to its own. The
      // complex scan starts from the first record whatever firstPoint is.
      for (int axis = 0; axis < pane.axisCount; ++axis) ScanComplex(pane, trace, axis, extents[axis]);
    } else if (pane.IsParametric()) {
      ScanParametric(pane, trace, firstPoint, extents[trace.axis]);
    } else {
      ScanAgainstAbscissa(pane, trace, firstPoint, extents[trace.axis]);
    }
  }
  return extents;
}

}  // namespace orvane
