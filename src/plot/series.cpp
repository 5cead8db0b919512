/*
 * Supplies the values of a trace point by point, whether they are stored in a column or computed
 * from an expression. RealSeries also scans ranges for their extent, and ComplexCurve turns
 * complex values into the coordinates for one axis. The state of phase unwrapping stays with the
 * caller, so that a curve can be read in pieces, but its points must then be asked for in order.
 */
#include "plot/series.h"

#include <cstring>
#include <numbers>

#include "waveform/rawdata/interpolation.h"

namespace orvane {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegreesPerRadian = 180 / kPi;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kBlockPoints = 1024;

// The inner loop of every redraw. Independent lanes without branches let the compiler use vector instructions.
template <class T>
void ScanValues(std::span<const T> values, RealSeries::ScanResult& result) {
  using Lanes [[gnu::vector_size(16)]] = T;
  // Two lanes for double, four for float.
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(T);
  Lanes low = Lanes{} + std::numeric_limits<T>::infinity();
  Lanes high = -low;
  Lanes poison{};  // Stays zero unless a value is not finite.
  std::size_t scanned = 0;
  for (; scanned + kLanes <= values.size(); scanned += kLanes) {
    Lanes next;
    // Copied, because the values need not be aligned to 16 bytes.
    std::memcpy(&next, &values[scanned], sizeof next);
    low = next < low ? next : low;
    high = next > high ? next : high;
    // A finite value minus itself is zero, while infinity and NaN give NaN, which then stays in
    // the sum. This breaks if the compiler may assume finite arithmetic.
    poison += next - next;
  }
  Extent extent;
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    extent.Add(Extent{low[lane], high[lane]});
    // One value that is not finite discards the fast result, and the loop below goes through the
    // values again one by one. Otherwise that loop takes only the remainder: of 7 doubles, the
    // last.
    if (poison[lane] != 0) scanned = 0;
  }
  // With nothing scanned, the lanes still hold their starting infinities, which must not enter the
  // result.
  if (scanned > 0) result.extent.Add(extent);
  for (const T value : values.subspan(scanned)) {
    result.extent.Add(value);
    result.allFinite = result.allFinite && std::isfinite(value);
  }
}

}  // namespace

RealSeries::RealSeries(const PlotData& data, const PlotTrace& trace)
    : data_(data),
      expression_(trace.IsExpression() ? &data.Real(trace.text) : nullptr),
      column_(data.Raw().Column(trace.variable)) {}

RealSeries::RealSeries(const PlotData& data, std::string_view expression)
    : data_(data), expression_(&data.Real(expression)) {}

// Expressions are evaluated in blocks that start at the point asked for, so reading forwards costs
// one evaluation per 1024 points, while each step back before the block fills it anew. The point
// must lie within the data, or the size of the block wraps. The block changes in a const method,
// so threads must not share a series.
double RealSeries::Value(std::size_t point) const {
  if (!expression_) return column_.empty() ? kNotANumber : column_[point];
  if (point < blockStart_ || point - blockStart_ >= block_.size()) {
    blockStart_ = point;
    block_.resize(std::min(kBlockPoints, data_.Raw().PointCount() - point));
    expression_->EvaluatePoints(point, block_);
  }
  return block_[point - blockStart_];
}

double RealSeries::ValueAt(std::size_t point, double x) const {
  if (expression_) return expression_->Evaluate(point, x);
  if (column_.empty()) return kNotANumber;
  const CRawData& raw = data_.Raw();
  if (raw.HasMarkedPoints()) return InterpolateCompressed(raw.Abscissa(), column_, point, x);
  return Chord(raw.AbscissaAt(point), column_[point], raw.AbscissaAt(point + 1), column_[point + 1]).ValueAt(x);
}

RealSeries::ScanResult RealSeries::Scan(PointRange points) const {
  ScanResult result;
  if (!expression_) {
    if (!column_.empty())
      column_.Visit([&](auto all) { ScanValues(all.subspan(points.first, points.Count()), result); });
    return result;
  }
  for (std::size_t point = points.first; point <= points.last;) {
    // Called only to load the block. On a fresh series, points 0 to 1999 are scanned as 1024 and
    // then 976 values.
    Value(point);
    const std::size_t count = std::min(blockStart_ + block_.size(), points.last + 1) - point;
    ScanValues(std::span<const double>(block_).subspan(point - blockStart_, count), result);
    point += count;
  }
  return result;
}

// Tells whether the stretch from this point to the next may differ from a straight line. For
// columns with marked points that depends on a negative abscissa at either end, so the next point
// must exist.
bool RealSeries::IsCurved(std::size_t point) const {
  const std::span<const double> x = data_.Raw().Abscissa();
  return expression_ || (data_.Raw().HasMarkedPoints() && (x[point] < 0 || x[point + 1] < 0));
}

ComplexSeries::ComplexSeries(const PlotData& data, const PlotTrace& trace)
    : data_(data), expression_(trace.IsExpression() ? &data.Complex(trace.text) : nullptr), variable_(trace.variable) {}

std::complex<double> ComplexSeries::Value(std::size_t point) const {
  return expression_ ? expression_->Evaluate(point) : data_.Raw().ComplexValue(variable_, point);
}

double PhaseUnwrapper::Next(std::complex<double> value) {
  const double principal = std::arg(value);
  // Returned before the state is touched, so a gap in the data does not spoil the phases after it.
  if (std::isnan(principal)) return principal;
  const double jump = principal + offset_ - previous_;
  // One turn is enough, since two principal values differ by at most that. In degrees: after 170,
  // a value of -170 is a jump of -340, so the offset grows by 360 and the result is 190.
  if (std::abs(jump) > kPi) offset_ -= std::copysign(2 * kPi, jump);
  return previous_ = principal + offset_;
}

double GroupDelay(double phase1, double phase2, double frequency1, double frequency2) {
  if (frequency1 == frequency2) return 0;
  // The remainder brings the phase step to within a quarter turn either way, which drops jumps of
  // half and whole turns. A step of -0.1 radians over 10 Hz gives about 1.6 ms.
  return -std::remainder(phase2 - phase1, kPi) / (2 * kPi * (frequency2 - frequency1));
}

ComplexCurve::ComplexCurve(const PlotData& data, const PlotTrace& trace, const ComplexDisplay& display, int axis)
    : data_(data), series_(data, trace), part_(PartOf(display, axis)) {}

ComplexCurve::Part ComplexCurve::PartOf(const ComplexDisplay& display, int axis) {
  if (display.representation == Representation::kNyquist) return Part::kNyquist;
  if (display.representation == Representation::kCartesian) return axis == 0 ? Part::kReal : Part::kImaginary;
  if (axis == 0) return Part::kMagnitude;
  if (display.groupDelay) return Part::kGroupDelay;
  return display.phaseWrapped ? Part::kWrappedPhase : Part::kPhase;
}

DataPoint ComplexCurve::Point(std::size_t point, PhaseUnwrapper& phase) const {
  const double frequency = data_.Abscissa(point);
  const std::complex<double> value = series_.Value(point);
  switch (part_) {
    case Part::kMagnitude: return {frequency, std::abs(value)};
    case Part::kPhase: return {frequency, phase.Next(value) * kDegreesPerRadian};
    case Part::kWrappedPhase: return {frequency, std::arg(value) * kDegreesPerRadian};
    case Part::kReal: return {frequency, value.real()};
    case Part::kImaginary: return {frequency, value.imag()};
    case Part::kNyquist: return {value.real(), value.imag()};
    case Part::kGroupDelay: break;
  }
  // Group delay needs the point before, so it must not be asked for at point 0. It is placed
  // midway between the two frequencies, and a repeated frequency gives NaN instead of a value.
  const double before = data_.Abscissa(point - 1);
  if (before == frequency) return {frequency, kNotANumber};
  return {(before + frequency) / 2, GroupDelay(std::arg(series_.Value(point - 1)), std::arg(value), before, frequency)};
}

}  // namespace orvane
