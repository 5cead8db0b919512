/*
 * Samples an expression over an interval and reduces the samples to one figure.
 * EvaluateMeasFunction cuts the interval at the stored points and hands each stretch to
 * IntervalSums, which gathers samples in batches and folds each batch into the extremes, the
 * weighted sums and the first unbounded place. Result and Unbounded flush what is still pending
 * before they answer.
 */
#include "waveform/meas/meas_interval.h"

#include <algorithm>
#include <cmath>

#include "waveform/meas/scaled_sums.h"

namespace orvane {
namespace {

using Complex = std::complex<double>;

// The midpoint rule takes fewer samples in each interval the more intervals there are.
int SamplesPerInterval(std::size_t intervalsSpanned) {
  // Both ends lie between the same two points, so this one stretch gets all the samples.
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
    // Ten samples from 0 to 1 lie at 0.05, 0.15 and so on up to 0.95, each with a weight of 0.1.
    for (int k = 0; k < samples; ++k) batch_.Add(point, from + (k + 0.5) * width);
    // Resizing gives the width to the new entries only, and weights of earlier stretches stay as
    // they are.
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
    const bool isEmpty = sums_.Span() == 0;
    // An interval without width has no mean, so the value at its place stands in.
    const double mean = isEmpty ? Level(highest_) : sums_.Mean();
    const double rms = isEmpty ? std::abs(mean) : sums_.RootMeanSquare();
    switch (kind) {
      case MeasFunction::kAvg: return isNoise ? rms : mean;
      case MeasFunction::kMax: return highest_;
      case MeasFunction::kMin: return lowest_;
      case MeasFunction::kPp: return highest_ - lowest_;
      case MeasFunction::kRms: return rms;
      default: return isNoise ? sums_.RootOfSquares() : reversed ? -sums_.Integral() : sums_.Integral();
    }
  }

 private:
  void Flush() {
    expression_.Sample(batch_, values_);
    for (std::size_t k = 0; k < values_.size(); ++k) {
      const double level = Level(values_[k]);
      const auto unbounded = UnboundedAt(batch_.x[k], level);
      // The abscissas are compared because a stretch adds its midpoints before its start.
      if (unbounded && (!unbounded_ || unbounded->x < unbounded_->x)) unbounded_ = unbounded;
      // Comparisons with NaN are false, so without the second test a NaN as first value would stay
      // the extreme for good.
      if (level > Level(highest_) || std::isnan(Level(highest_))) highest_ = values_[k];
      if (level < Level(lowest_) || std::isnan(Level(lowest_))) lowest_ = values_[k];
      if (weights_[k] == 0) continue;
      sums_.Add(level, weights_[k]);
    }
    batch_.Clear();
    weights_.clear();
  }

  const MeasExpr& expression_;
  SampleBatch batch_;
  std::vector<double> weights_;
  std::vector<Value> values_;
  Value lowest_;
  Value highest_;
  ScaledSums sums_;
  std::optional<UnboundedSample> unbounded_;
};

}  // namespace

IntervalMeasure EvaluateMeasFunction(MeasFunction::Kind kind, const MeasExpr& expression, const CRawData& data,
                                     SamplePlace from, SamplePlace to) {
  // The loop below needs ascending points. The swap is remembered because the integral changes its
  // sign with the direction.
  const bool reversed = to.point < from.point;
  if (reversed) std::swap(from, to);
  const auto measure = [&](auto first) {
    IntervalSums sums(expression, first);
    const int samples = SamplesPerInterval(to.point - from.point);
    for (std::size_t point = from.point; point <= to.point; ++point) {
      // From interval 3 to interval 5 the stretches are from.x to point 4, point 4 to point 5, and
      // point 5 to to.x.
      const double start = point == from.point ? from.x : data.AbscissaAt(point);
      const double end = point == to.point ? to.x : data.AbscissaAt(point + 1);
      sums.AddStretch(point, start, end, samples);
    }
    const Complex value = sums.Result(kind, data.IsNoise(), reversed);
    return IntervalMeasure{value, sums.Unbounded()};
  };
  const Complex first = expression.Value(from);
  // The type of the first value selects real or complex sums.
  return data.IsComplex() ? measure(first) : measure(first.real());
}

}  // namespace orvane
