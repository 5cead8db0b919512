#include "waveform/meas/meas_interval.h"

#include <algorithm>
#include <cmath>

#include "waveform/expr/wave_operations.h"

namespace orvane {
namespace {

using Complex = std::complex<double>;

// The midpoint rule takes fewer samples in each interval the more intervals there are.
int SamplesPerInterval(std::size_t intervalsSpanned) {
  if (intervalsSpanned == 0) return 1000;
  return intervalsSpanned < 1000 ? 100 : 10;
}

double Level(double value) { return value; }
double Level(Complex value) { return std::abs(value); }

template <class Value>
class IntervalSums {
 public:
  IntervalSums(const MeasExpr& expression, Value first) : expression_(expression), lowest_(first), highest_(first) {}

  // The ends have no weight: they count only for the extremes.
  void AddStretch(std::size_t point, double from, double to, int samples) {
    const double width = (to - from) / samples;
    for (int k = 0; k < samples; ++k) batch_.Add(point, from + (k + 0.5) * width);
    weights_.resize(batch_.size(), width);
    batch_.Add(point, from);
    batch_.Add(point, to);
    weights_.resize(batch_.size(), 0);
    if (batch_.size() >= SampleBatch::kFull) Flush();
  }

  std::optional<UnboundedSample> Unbounded() {
    Flush();
    return unbounded_;
  }

  Complex Result(MeasFunction::Kind kind, bool isNoise, bool reversed) {
    Flush();
    const double mean = span_ == 0 ? Level(highest_) : Unscaled(sum_ / span_);
    const double rms = span_ == 0 ? std::abs(mean) : Unscaled(std::sqrt(std::abs(sumOfSquares_ / span_)));
    switch (kind) {
      case MeasFunction::kAvg: return isNoise ? rms : mean;
      case MeasFunction::kMax: return highest_;
      case MeasFunction::kMin: return lowest_;
      case MeasFunction::kPp: return highest_ - lowest_;
      case MeasFunction::kRms: return rms;
      default: return Unscaled(isNoise ? std::sqrt(std::abs(sumOfSquares_)) : reversed ? -sum_ : sum_);
    }
  }

 private:
  void Flush() {
    expression_.Sample(batch_, values_);
    for (std::size_t k = 0; k < values_.size(); ++k) {
      const double level = Level(values_[k]);
      const auto unbounded = UnboundedAt(batch_.x[k], level);
      if (unbounded && (!unbounded_ || unbounded->x < unbounded_->x)) unbounded_ = unbounded;
      if (level > Level(highest_) || std::isnan(Level(highest_))) highest_ = values_[k];
      if (level < Level(lowest_) || std::isnan(Level(lowest_))) lowest_ = values_[k];
      if (weights_[k] == 0) continue;
      if (std::abs(level) > scale_ && std::isfinite(level)) Rescale(std::abs(level));
      const double scaled = level * inverseScale_;
      sum_ += scaled * weights_[k];
      sumOfSquares_ += scaled * scaled * weights_[k];
      span_ += weights_[k];
    }
    batch_.Clear();
    weights_.clear();
  }

  // The sums are kept in units of a power of two at least as large as every level so far, so that the square of a
  // large level does not overflow; a power of two scales them without rounding.
  void Rescale(double size) {
    int exponent = 0;
    std::frexp(size, &exponent);
    const int shift = scaleExponent_ - exponent;
    sum_ = std::ldexp(sum_, shift);
    sumOfSquares_ = std::ldexp(sumOfSquares_, 2 * shift);
    scaleExponent_ = exponent;
    scale_ = std::ldexp(1.0, exponent);
    inverseScale_ = std::ldexp(1.0, -exponent);
  }

  double Unscaled(double scaled) const { return std::ldexp(scaled, scaleExponent_); }

  const MeasExpr& expression_;
  SampleBatch batch_;
  std::vector<double> weights_;
  std::vector<Value> values_;
  Value lowest_;
  Value highest_;
  double sum_ = 0;           // Of level * weight, in units of the scale.
  double sumOfSquares_ = 0;  // Of level² * weight, in units of its square.
  double span_ = 0;
  int scaleExponent_ = 0;
  double scale_ = 1;
  double inverseScale_ = 1;
  std::optional<UnboundedSample> unbounded_;
};

}  // namespace

IntervalMeasure EvaluateMeasFunction(MeasFunction::Kind kind, const MeasExpr& expression, const CRawData& data,
                                     SamplePlace from, SamplePlace to) {
  const bool reversed = to.point < from.point;
  if (reversed) std::swap(from, to);
  const auto measure = [&](auto first) {
    IntervalSums sums(expression, first);
    const int samples = SamplesPerInterval(to.point - from.point);
    for (std::size_t point = from.point; point <= to.point; ++point) {
      const double start = point == from.point ? from.x : data.AbscissaAt(point);
      const double end = point == to.point ? to.x : data.AbscissaAt(point + 1);
      sums.AddStretch(point, start, end, samples);
    }
    const Complex value = sums.Result(kind, data.IsNoise(), reversed);
    return IntervalMeasure{value, sums.Unbounded()};
  };
  const Complex first = expression.Value(from);
  return data.IsComplex() ? measure(first) : measure(first.real());
}

}  // namespace orvane
