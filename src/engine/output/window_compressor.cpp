#include "engine/output/window_compressor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// In rows from its first to its last.
constexpr size_t kShortestParabola = 5;
// How much further each attempt to extend a parabola looks.
constexpr size_t kHorizonGrowth = 8;

// The upper convex hull of points that come in rising x. It tells whether a line passes above them all, in constant
// time while the slope asked about changes slowly.
class UpperHull {
 public:
  void Reset(size_t capacity) {
    if (points_.size() < capacity) points_.resize(capacity);
    size_ = 0;
    touching_ = 0;
  }

  void Add(double x, double y) {
    while (size_ > 1) {
      const Point& a = points_[size_ - 2];
      const Point& b = points_[size_ - 1];
      if ((b.y - a.y) * (x - a.x) > (y - a.y) * (b.x - a.x)) break;
      --size_;
    }
    points_[size_++] = {x, y};
  }

  bool IsBelow(double slope, double intercept) {
    const auto height = [&](size_t i) { return points_[i].y - slope * points_[i].x; };
    touching_ = std::min(touching_, size_ - 1);
    while (touching_ + 1 < size_ && height(touching_ + 1) > height(touching_)) ++touching_;
    while (touching_ > 0 && height(touching_ - 1) > height(touching_)) --touching_;
    return height(touching_) <= intercept;
  }

 private:
  struct Point {
    double x;
    double y;
  };

  std::vector<Point> points_;
  size_t size_ = 0;
  size_t touching_ = 0;
};

// What the least-squares parabola from a segment's first row to a given row needs of the times alone.
struct ParabolaBasis {
  double x = 0;  // The time since the first row.
  double inverseX = 0;
  double endWeight = 0;
  double inverseNorm = 0;
  // If some parabola misses no row up to here by more than e, no fit that ends up to here misses one by more than this
  // times e: the chord's ends add e, and the fitted bow at most its height times the rows' weighted mean.
  double errorGrowth = 0;
};

// y = a x² + b x, from the first row of a segment through its last, and as close as can be to the rows between.
class ParabolaFit {
 public:
  struct Coefficients {
    double a;
    double b;
  };

  void AddInnerPoint(double x, double rise) {
    sumXd_ += x * rise;
    sumXxd_ += x * x * rise;
  }

  Coefficients EndingAt(const ParabolaBasis& end, double rise) const {
    const double a = (sumXxd_ - end.x * sumXd_ - end.endWeight * rise) * end.inverseNorm;
    return {a, rise * end.inverseX - end.x * a};
  }

 private:
  double sumXd_ = 0;
  double sumXxd_ = 0;
};

template <class Value>
class WindowCompressor final : public RowSink {
 public:
  WindowCompressor(CompressionRules rules, RowSink& next)
      : rules_(std::move(rules)),
        next_(next),
        width_(rules_.tolerances.size()),
        row_(width_ + 1),
        lowestSlope_(width_),
        highestSlope_(width_) {}

  void Add(std::span<const double> row) override { Take(row, false); }
  void AddCorner(std::span<const double> row) override { Take(row, true); }

  void Finish() override {
    if (times_.size() > 1) CompressWindow();
    times_.clear();
    kept_.clear();
    direction_ = 0;
  }

 private:
  void Take(std::span<const double> row, bool corner) {
    if (times_.empty()) {
      next_.Add(row);
    } else if (TurnsBack(row[0])) {
      Finish();
      next_.Add(row);
    }
    const size_t start = times_.size() * width_;
    if (values_.size() < start + width_) values_.resize(start + width_);
    std::copy(row.begin() + 1, row.end(), values_.begin() + start);
    times_.push_back(row[0]);
    kept_.push_back(corner);
    if (times_.size() > rules_.windowSize) CompressWindow();
  }

  // A peak or a dip of some column, as the solver computed it, is kept: no segment may pass over it, so that the
  // stored waveform reaches every extreme value that the solver found. Wiggles within the absolute tolerance are no
  // extremes.
  void MarkExtremes() {
    for (size_t row = 1; row + 1 < times_.size(); ++row) {
      for (size_t column = 0; column < width_ && !kept_[row]; ++column) {
        const double before = ValueAt(row, column) - ValueAt(row - 1, column);
        const double after = ValueAt(row + 1, column) - ValueAt(row, column);
        const bool turns = (before > 0 && after < 0) || (before < 0 && after > 0);
        kept_[row] = turns && std::max(std::abs(before), std::abs(after)) > rules_.tolerances[column];
      }
    }
  }
  double ValueAt(size_t row, size_t column) const { return values_[row * width_ + column]; }
  double Tolerance(size_t column, double value) const {
    return rules_.tolerances[column] + rules_.reltol * std::abs(value);
  }

  // As where a nested sweep starts again. No segment may cross such a place.
  bool TurnsBack(double time) {
    const double step = time - times_.back();
    if (direction_ == 0) direction_ = (step > 0) - (step < 0);
    return step * direction_ < 0;
  }

  // Passes on the kept rows after the first. The last row stays, as the first of the next window.
  void CompressWindow() {
    MarkExtremes();
    const size_t last = times_.size() - 1;
    for (size_t anchor = 0; anchor < last;) {
      const size_t lineEnd = StraightLineEnd(anchor);
      const size_t end = rules_.parabolas ? ParabolaEnd(anchor, lineEnd) : lineEnd;
      if (end > lineEnd) PassOnMiddle(anchor, end);
      PassOn(end);
      anchor = end;
    }
    times_.erase(times_.begin(), times_.end() - 1);
    kept_.erase(kept_.begin(), kept_.end() - 1);
    std::copy_n(values_.begin() + last * width_, width_, values_.begin());
  }

  // The row before the first one whose chord from the anchor misses a row between. Each inner row narrows the range
  // of slopes that a chord may have.
  size_t StraightLineEnd(size_t anchor) {
    std::ranges::fill(lowestSlope_, -kInfinity);
    std::ranges::fill(highestSlope_, kInfinity);
    size_t end = anchor + 1;
    double inverseInner = 1 / std::abs(times_[end] - times_[anchor]);
    for (; end + 1 < times_.size() && !kept_[end]; ++end) {
      const double span = std::abs(times_[end + 1] - times_[anchor]);
      if (span > rules_.longestSpan) break;
      const double inverseSpan = 1 / span;
      for (size_t column = 0; column < width_; ++column) {
        const double inner = ValueAt(end, column);
        const double rise = inner - ValueAt(anchor, column);
        const double tolerance = Tolerance(column, inner);
        // In this order of arguments, a value that is not a number spoils the range and so is kept.
        lowestSlope_[column] = std::max((rise - tolerance) * inverseInner, lowestSlope_[column]);
        highestSlope_[column] = std::min((rise + tolerance) * inverseInner, highestSlope_[column]);
        const double slope = (ValueAt(end + 1, column) - ValueAt(anchor, column)) * inverseSpan;
        if (!(slope >= lowestSlope_[column] && slope <= highestSlope_[column])) return end;
      }
      inverseInner = inverseSpan;
    }
    return end;
  }

  // The row before the first one, after `lineEnd`, at which the parabola of some column misses a row between; no more
  // than `lineEnd` when the shortest parabola misses.
  // Columns are tried one by one up to a horizon, so that none is followed far beyond the end that another one sets.
  // A parabola may follow a bend that no line of its shortest length would, so it is tried from there on.
  size_t ParabolaEnd(size_t anchor, size_t lineEnd) {
    const size_t shortest = anchor + kShortestParabola - 1;
    if (lineEnd >= shortest) return ExtendParabola(anchor, lineEnd);
    const size_t end = ExtendParabola(anchor, shortest - 1);
    return end >= shortest ? end : lineEnd;
  }

  // From `knownEnd`, up to which the segment is known to fit.
  size_t ExtendParabola(size_t anchor, size_t lineEnd) {
    for (size_t reach = lineEnd - anchor; lineEnd + 1 < times_.size();) {
      reach *= kHorizonGrowth;
      const size_t horizon = std::min(anchor + reach, times_.size() - 1);
      size_t end = PrepareBasis(anchor, horizon);
      for (size_t tried = 0, column = limitingColumn_; tried < width_ && end > lineEnd; ++tried) {
        const size_t columnEnd =
            IsNearlyParabolic(column, anchor, end) ? end : ParabolaEndOfColumn(column, anchor, lineEnd, end);
        if (columnEnd < end) limitingColumn_ = column;
        end = columnEnd;
        column = column + 1 < width_ ? column + 1 : 0;
      }
      if (end < horizon || end + 1 == times_.size()) return std::max(end, lineEnd);
      lineEnd = end;
    }
    return lineEnd;
  }

  // Fills basis_ for the rows after the anchor, and returns the last of them that a segment may reach.
  size_t PrepareBasis(size_t anchor, size_t horizon) {
    basis_.resize(times_.size());
    double sumX = 0;
    double sumX2 = 0;
    double sumX3 = 0;
    double sumX4 = 0;
    double errorGrowth = 0;
    for (size_t row = anchor + 1; row <= horizon; ++row) {
      const double x = times_[row] - times_[anchor];
      if (x > rules_.longestSpan) return row - 1;
      if (kept_[row] && row < horizon) horizon = row;
      const double inverseX = 1 / x;
      const double inverseNorm = 1 / (sumX4 + x * (x * sumX2 - 2 * sumX3));
      if (row >= anchor + kShortestParabola) {
        errorGrowth = std::max(2 + std::abs(x * x * (x * sumX - sumX2) * inverseNorm) / 2, errorGrowth);
      }
      basis_[row] = {x, inverseX, sumX3 * inverseX - sumX2, inverseNorm, errorGrowth};
      sumX += x;
      sumX2 += x * x;
      sumX3 += x * x * x;
      sumX4 += x * x * x * x;
    }
    return horizon;
  }

  ParabolaFit::Coefficients FitColumn(size_t column, size_t anchor, size_t end) const {
    const double origin = ValueAt(anchor, column);
    ParabolaFit fit;
    for (size_t row = anchor + 1; row < end; ++row) fit.AddInnerPoint(basis_[row].x, ValueAt(row, column) - origin);
    return fit.EndingAt(basis_[end], ValueAt(end, column) - origin);
  }

  // A quick proof, which holds for most columns, that every parabola up to `end` fits.
  bool IsNearlyParabolic(size_t column, size_t anchor, size_t end) const {
    if (basis_[end].errorGrowth == 0) return false;  // Too short for the bound.
    const auto [a, b] = FitColumn(column, anchor, end);
    const double origin = ValueAt(anchor, column);
    double largestMiss = 0;
    double leastMagnitude = kInfinity;
    for (size_t row = anchor + 1; row < end; ++row) {
      const double x = basis_[row].x;
      largestMiss = std::max(largestMiss, std::abs(origin + (a * x + b) * x - ValueAt(row, column)));
      leastMagnitude = std::min(leastMagnitude, std::abs(ValueAt(row, column)));
    }
    return std::isfinite(a) && largestMiss * basis_[end].errorGrowth <= Tolerance(column, leastMagnitude);
  }

  // Divided by x, the parabola is the line a x + b, and it must pass between the lower and the upper limits of the
  // inner rows; only their convex hulls can be touched.
  size_t ParabolaEndOfColumn(size_t column, size_t anchor, size_t knownEnd, size_t limit) {
    lowerLimits_.Reset(limit - anchor);
    negatedUpperLimits_.Reset(limit - anchor);
    const double origin = ValueAt(anchor, column);
    ParabolaFit fit;
    for (size_t end = anchor + 1; end < limit; ++end) {
      const ParabolaBasis& inner = basis_[end];
      const double rise = ValueAt(end, column) - origin;
      const double tolerance = Tolerance(column, ValueAt(end, column));
      fit.AddInnerPoint(inner.x, rise);
      lowerLimits_.Add(inner.x, (rise - tolerance) * inner.inverseX);
      negatedUpperLimits_.Add(inner.x, -(rise + tolerance) * inner.inverseX);
      if (end < knownEnd) continue;
      const auto [a, b] = fit.EndingAt(basis_[end + 1], ValueAt(end + 1, column) - origin);
      if (!std::isfinite(a) || !lowerLimits_.IsBelow(a, b) || !negatedUpperLimits_.IsBelow(-a, -b)) return end;
    }
    return limit;
  }

  void PassOnMiddle(size_t anchor, size_t end) {
    const double half = 0.5 * basis_[end].x;
    row_[0] = -0.5 * (times_[anchor] + times_[end]);
    for (size_t column = 0; column < width_; ++column) {
      const auto [a, b] = FitColumn(column, anchor, end);
      row_[column + 1] = ValueAt(anchor, column) + (a * half + b) * half;
    }
    next_.Add(row_);
  }

  void PassOn(size_t row) {
    row_[0] = times_[row];
    std::copy_n(values_.begin() + row * width_, width_, row_.begin() + 1);
    next_.Add(row_);
  }

  const CompressionRules rules_;
  RowSink& next_;
  const size_t width_;

  // The window. Its first row has been passed on.
  std::vector<double> times_;
  std::vector<Value> values_;
  std::vector<char> kept_;  // Rows that no segment may pass over.
  int direction_ = 0;
  size_t limitingColumn_ = 0;  // It ended the last parabola, and will likely end the next.

  std::vector<double> row_;
  std::vector<double> lowestSlope_;
  std::vector<double> highestSlope_;
  std::vector<ParabolaBasis> basis_;
  UpperHull lowerLimits_;
  UpperHull negatedUpperLimits_;
};

}  // namespace

std::unique_ptr<RowSink> MakeWindowCompressor(CompressionRules rules, RowSink& next) {
  if (rules.doubles) return std::make_unique<WindowCompressor<double>>(std::move(rules), next);
  return std::make_unique<WindowCompressor<float>>(std::move(rules), next);
}

}  // namespace orvane
