/*
 * Keeps the accepted states of a model's lines on a shared time axis, reads them back between
 * samples and thins out straight runs. AddTime and Record grow the vectors together, and Compact
 * removes the same indexes from all of them, so an index means the same time everywhere. Compact
 * also marks the stretches it straightened, and At then interpolates linearly beside them.
 */
#include "engine/models/lines/ltra_history.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr size_t kSamplesBetweenCompactions = 100;

// Interpolates each quantity at one time, from the samples around it.
class Interpolator {
 public:
  Interpolator(std::span<const Real> times, const auto& stretches, Real time, LtraInterpolation interpolation) {
    const size_t earlier = std::ranges::lower_bound(times, time) - times.begin();
    // Needs two samples or more. For times 0, 1, 2, 4 and time 3 the index is 2 and the fraction
    // 0.5. A time past the end extrapolates the last stretch.
    index_ = std::clamp<size_t>(earlier, 1, times.size() - 1) - 1;
    // A parabola needs a sample before the stretch, and would bend falsely if either stretch it
    // spans had been straightened.
    const bool curves = index_ > 0 && !stretches[index_ - 1].straightened && !stretches[index_].straightened;
    interpolation_ = curves ? interpolation : LtraInterpolation::kLinear;
    fraction_ = (time - times[index_]) / (times[index_ + 1] - times[index_]);
    if (index_ > 0) weights_ = ParabolaWeights(time, times[index_ - 1], times[index_], times[index_ + 1]);
  }

  Real operator()(std::span<const LineState> samples, int port, Real PortState::*quantity) const {
    const Real before = samples[index_][port].*quantity;
    const Real after = samples[index_ + 1][port].*quantity;
    const Real straight = before + fraction_ * (after - before);
    if (interpolation_ == LtraInterpolation::kLinear) return straight;

    const Real oldest = samples[index_ - 1][port].*quantity;
    const Real curved = weights_[0] * oldest + weights_[1] * before + weights_[2] * after;
    const auto [lowest, highest] = std::minmax({oldest, before, after});
    // Mixed rejects a parabola that overshoots its samples: for 0, 4, 4 at equal spacing, halfway
    // along the last stretch it gives 4.5, so the straight value 4 is used.
    return interpolation_ == LtraInterpolation::kMixed && (curved < lowest || curved > highest) ? straight : curved;
  }

 private:
  size_t index_;
  LtraInterpolation interpolation_;
  Real fraction_;
  std::array<Real, 3> weights_{};
};

}  // namespace

size_t LtraHistory::AddLine() {
  lines_.emplace_back();
  return lines_.size() - 1;
}

void LtraHistory::AddTime(Real time) {
  if (time == 0) {
    times_.clear();
    // Empties the samples but keeps the lines, so their numbers stay valid for a new run.
    for (auto& samples : lines_) samples.clear();
    stretches_.clear();
    compactStart_ = 0;
  }
  times_.push_back(time);
  stretches_.emplace_back();
}

void LtraHistory::Compact(const RunOptions& tolerances) {
  // From a start of 0, work first begins at 102 samples.
  if (times_.size() - 1 - compactStart_ <= kSamplesBetweenCompactions) return;
  // The last stretch that was straightened may go on straight: a settled line then keeps a history of a few samples,
  // however long it runs.
  while (compactStart_ > 0 && stretches_[compactStart_ - 1].straightened) --compactStart_;

  // Extends each run greedily until a sample or an earlier drop would stray too far.
  for (; compactStart_ + 3 < times_.size(); ++compactStart_) {
    size_t last = compactStart_ + 1;
    Real strays = 0;
    while (last + 1 < times_.size()) {
      const std::optional<Real> longer = StraightRunStrays(compactStart_, last + 1, tolerances);
      if (!longer) break;
      strays = *longer;
      ++last;
    }
    if (last == compactStart_ + 1) continue;

    const auto dropInterior = [&](auto& values) {
      // Both ends survive. With start 0 and last 4, samples 1 to 3 go and the old sample 4 becomes
      // sample 1.
      values.erase(values.begin() + compactStart_ + 1, values.begin() + last);
    };
    dropInterior(times_);
    dropInterior(stretches_);
    std::ranges::for_each(lines_, dropInterior);
    stretches_[compactStart_] = {true, strays};
  }
}

std::optional<Real> LtraHistory::StraightRunStrays(size_t first, size_t last, const RunOptions& tolerances) const {
  // How far each sample lies off the straight run, as a share of its tolerances; the ends lie on it.
  std::vector<Real> offRun(last - first + 1);
  for (size_t i = first + 1; i < last; ++i) {
    const Real fraction = (times_[i] - times_[first]) / (times_[last] - times_[first]);
    Real& off = offRun[i - first];
    for (const auto& samples : lines_) {
      const auto stray = [&](int port, Real PortState::*quantity, Real absoluteTolerance) {
        const Real actual = samples[i][port].*quantity;
        const Real straight = std::lerp(samples[first][port].*quantity, samples[last][port].*quantity, fraction);
        const Real allowed = absoluteTolerance + tolerances.reltol * MaxMagnitude(actual, straight);
        off = Max(off, std::abs(actual - straight) / allowed);
      };
      for (const int port : {0, 1}) {
        stray(port, &PortState::voltage, tolerances.vntol);
        stray(port, &PortState::current, tolerances.abstol);
      }
    }
    // One quantity of one line out of tolerance ends the run for all, as they share the times.
    if (!(off <= 1)) return std::nullopt;
  }
  // A sample dropped earlier strayed from its stretch, whose ends now stray from the run: the run is straight between
  // the ends, so the two add up at most.
  Real strays = 0;
  for (size_t i = first; i < last; ++i) {
    // Earlier strays of 0.6 beside ends that are off by 0.3 and 0.5 make 1.1, so the run is
    // refused.
    const Real dropped = stretches_[i].strays + Max(offRun[i - first], offRun[i + 1 - first]);
    if (!(dropped <= 1)) return std::nullopt;
    strays = Max(strays, dropped);
  }
  return strays;
}

LineState LtraHistory::At(size_t line, Real time, LtraInterpolation interpolation) const {
  const std::span<const LineState> samples = lines_[line];
  // Before time 0 a line is taken to have rested in its first state.
  if (time <= 0 || samples.size() == 1) return samples.front();
  const Interpolator interpolate(times_, stretches_, time, interpolation);
  LineState state;
  for (const int port : {0, 1}) {
    state[port] = {interpolate(samples, port, &PortState::voltage), interpolate(samples, port, &PortState::current)};
  }
  return state;
}

}  // namespace orvane::ORVANE_PRECISION
