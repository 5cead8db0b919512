/*
 * Turns stored points into samples at the abscissae of a block. Plain runs of stored values are
 * copied directly; everything else goes through a Sampler, which is moved to each sample in turn
 * and then asked for a value or a slope. The Sampler remembers its step, point and last segment,
 * so neighbouring samples cost little.
 */
#include "waveform/expr/real_sampler.h"

#include <algorithm>

#include "waveform/expr/wave_operations.h"
#include "waveform/rawdata/interpolation.h"

namespace orvane {
namespace {

// Follows the samples of a block through one variable's points.
class Sampler {
 public:
  Sampler(const CRawData& data, std::size_t variable, std::size_t step)
      : data_(data),
        t_(data.Abscissa()),
        v_(data.Column(variable)),
        fixedStep_(step != 0),
        range_(data.StepRange(fixedStep_ ? step - 1 : 0)),
        point_(range_.first) {}

  void MoveTo(const SampleBlock& block, std::size_t sample) {
    // Points past the end are held at the last one. The subtraction would wrap around for an empty
    // abscissa, which SampleEach rules out beforehand.
    const std::size_t point = std::min(block.points ? block.points[sample] : block.firstPoint + sample, t_.size() - 1);
    x_ = block.points ? block.x[sample] : data_.AbscissaAt(point);
    // With a named step the block's point may lie in a different one, so the place is found from x
    // alone.
    if (fixedStep_) {
      SearchStep();
      return;
    }
    if (point < range_.first || point > range_.last) range_ = data_.StepAround(point);
    point_ = point;
  }

  double Value() {
    const std::size_t n = point_;
    // At the last point nothing may be read from the next step, and before the start of a named
    // step its first value holds.
    if (n == range_.last || T(n) == x_ || (fixedStep_ && Before(x_, T(n)))) return v_[n];
    if (T(n + 1) == x_) return v_[n + 1];
    if (segmentPoint_ != n) {
      segmentPoint_ = n;
      segment_ = data_.HasMarkedPoints() ? CompressedSegment(t_, v_, n) : Chord(t_[n], v_[n], t_[n + 1], v_[n + 1]);
    }
    return segment_.ValueAt(x_);
  }

  double Slope() {
    const std::size_t n = point_;
    // A single point has no interval to take a slope from. The tests after this one rely on there
    // being at least two.
    if (range_.first == range_.last) return 0;
    if (n == range_.last) return Difference(n - 1, n);
    if (data_.HasMarkedPoints()) {
      if (const auto parabola = MarkedParabola(t_, v_, n)) return parabola->SlopeAt(x_);
    }
    if (n == range_.first) return Difference(n, n + 1);
    const double before = T(n) - T(n - 1);
    const double after = T(n + 1) - T(n);
    const bool monotonic = (before > 0 && after > 0) || (before < 0 && after < 0);
    // Where the abscissa repeats or turns back, the wider neighbouring interval is used: with
    // widths 0 before and 1 after, it is the one after, which avoids a zero width.
    if (!monotonic) return std::abs(before) <= std::abs(after) ? Difference(n, n + 1) : Difference(n - 1, n);
    // Exactly on a stored point the slope spans both neighbours. With the values 0, 2, 8 at 0, 1,
    // 3, it is 8 / 3 at x = 1, but 6 / 2 = 3 just after it. The next line does the same for a
    // sample that hits the following point.
    if (x_ == t_[n] && IsPlainPoint(n - 1)) return Difference(n - 1, n + 1);
    if (x_ == t_[n + 1] && n + 2 <= range_.last && IsPlainPoint(n + 2)) return Difference(n, n + 2);
    return Difference(n, n + 1);
  }

 private:
  double T(std::size_t point) const { return data_.AbscissaAt(point); }
  bool Before(double a, double b) const { return data_.IsAscending() ? a < b : a > b; }
  bool IsPlainPoint(std::size_t point) const { return !data_.HasMarkedPoints() || t_[point] > 0; }
  double Difference(std::size_t a, std::size_t b) const { return Chord(T(a), v_[a], T(b), v_[b]).slope0; }

  // Successive samples mostly lie in the same interval of the step, or in the next.
  void SearchStep() {
    const auto passedNext = [&] { return point_ < range_.last && !Before(x_, T(point_ + 1)); };
    // Tries one step forward first. A full search follows only when x lies further on or has moved
    // back.
    if (passedNext()) ++point_;
    if (passedNext() || Before(x_, T(point_))) point_ = data_.FindPoint(range_, x_);
  }

  const CRawData& data_;
  std::span<const double> t_;
  RawColumn v_;
  bool fixedStep_;
  PointRange range_;
  std::size_t point_;
  double x_ = 0;
  Parabola segment_;  // Kept, because measurements take many samples between two points.
  std::size_t segmentPoint_ = SIZE_MAX;
};

template <double (Sampler::*read)()>
void SampleEach(const CRawData& data, std::size_t variable, std::size_t step, const SampleBlock& block, double* out) {
  // The check must come before the Sampler is used, since that indexes both columns unchecked.
  if (data.Abscissa().empty() || data.Column(variable).empty()) {
    std::fill_n(out, block.count, 0.0);
    return;
  }
  Sampler sampler(data, variable, step);
  for (std::size_t k = 0; k < block.count; ++k) {
    sampler.MoveTo(block, k);
    out[k] = ClampWaveValue((sampler.*read)());
  }
}

}  // namespace

void SampleValues(const CRawData& data, std::size_t variable, std::size_t step, const SampleBlock& block, double* out) {
  // The first variable of an operating point is a value like the others, not something that the caller sweeps.
  if (variable == 0 && block.points && data.PointCount() != 1) {
    // At given abscissae, the abscissa is simply the x of each sample.
    std::copy_n(block.x, block.count, out);
    return;
  }
  const RawColumn column = data.Column(variable);
  // Direct copying needs consecutive stored points that all exist. A block of 256 from point 900
  // of 1000 would end at 1156, so it takes the slow path, which holds the last point.
  if (block.points || step != 0 || column.empty() || block.firstPoint + block.count > data.PointCount()) {
    SampleEach<&Sampler::Value>(data, variable, step, block, out);
  } else if (variable == 0) {
    // AbscissaAt is used instead of the column because the sign of a stored abscissa can carry a
    // mark, as IsPlainPoint shows.
    for (std::size_t k = 0; k < block.count; ++k) out[k] = data.AbscissaAt(block.firstPoint + k);
  } else {
    column.Visit([&](auto values) {
      std::ranges::transform(values.subspan(block.firstPoint, block.count), out, ClampWaveValue);
    });
  }
}

void SampleSlopes(const CRawData& data, std::size_t variable, std::size_t step, const SampleBlock& block, double* out) {
  SampleEach<&Sampler::Slope>(data, variable, step, block, out);
}

}  // namespace orvane
