// What the files of the cursors share: a pane's data as the cursors read it, and the helpers over it.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

#include "plot/cursors.h"
#include "plot/series.h"

namespace orvane::cursor_internal {

struct CursorData {
  explicit CursorData(const CPlotPane& pane)
      : data(pane.Data()), raw(data.Raw()), n(data.PointCount()), unstepped(IsUnsteppedTransient(data)) {}

  bool Usable() const { return n >= 2 && !raw.Abscissa().empty(); }
  bool Ascending() const { return data.IsComplex() || unstepped || data.IsAscending(); }
  double X(std::size_t i) const { return unstepped ? std::abs(raw.AbscissaAt(i)) : raw.AbscissaAt(i); }
  // The neighbour j of point i belongs to i's step.
  bool SameStep(std::size_t i, std::size_t j) const {
    if (j >= n) return false;
    if (!data.IsStepped()) return true;
    if (data.IsComplex()) return j > i ? X(j) > X(i) : X(j) < X(i);
    const bool forward = j > i;
    return Ascending() == forward ? X(j) >= X(i) : X(j) <= X(i);
  }
  PointRange Step(std::size_t point) const {
    if (!data.IsStepped()) return {0, n - 1};
    PointRange range = raw.StepAround(std::min(point, n - 1));
    range.last = std::min(range.last, n - 1);
    return range;
  }

  const PlotData& data;
  const CRawData& raw;
  std::size_t n;
  bool unstepped;
};

// The value of the x expression of a parametric pane at a point.
class XExpression {
 public:
  explicit XExpression(const CPlotPane& pane) : data_(pane), series_(pane.Data(), pane.xExpression) {}
  double operator()(std::size_t i) const { return series_.ValueAt(std::min(i, data_.n - 2), data_.X(i)); }

 private:
  CursorData data_;
  RealSeries series_;
};

// Takes the cursor off its trace, reading nothing.
void Detach(PlotCursor& cursor);
double Map(const AxisMapping& mapping, double value);
bool IsEyeMode(const CPlotPane& pane);
bool IsNyquistPane(const CPlotPane& pane);
std::complex<double> ComplexAt(const CPlotPane& pane, const PlotCursor& cursor, std::size_t record);
// Follows the phase of the cursor's trace from the first point of its step to `mid`.
void RebuildStepPhase(CPlotPane& pane, PlotCursor& cursor, const CursorData& d, std::size_t first, std::size_t mid);

}  // namespace orvane::cursor_internal
