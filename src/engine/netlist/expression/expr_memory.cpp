#include "engine/netlist/expression/expr_memory.h"

#include <algorithm>

namespace orvane {
namespace {

// Thinning costs accuracy, so it waits until a history has grown by this many points.
constexpr size_t kPointsBeforeCompaction = 1 << 16;
constexpr size_t kLongestChord = 100;

}  // namespace

template <class Real>
bool PointsOnChord(std::span<const HistoryPoint<Real>> points, Real reltol, Real vntol) {
  const HistoryPoint<Real> first = points.front();
  const Real slope = (points.back().value - first.value) / (points.back().time - first.time);
  return std::ranges::all_of(points, [&](const HistoryPoint<Real>& point) {
    const Real chord = first.value + slope * (point.time - first.time);
    return std::abs(chord - point.value) <= vntol + reltol * std::max(std::abs(chord), std::abs(point.value));
  });
}

template <class Real>
Real MemoryFunction<Real>::Evaluate(const ExprClock<Real>& clock, Real x, Real second, Real third) {
  x_ = x;
  second_ = second;
  third_ = third;
  gain_ = secondGain_ = 0;
  if (history_.empty() || clock.time <= 0) return value_ = Steady();
  const Real step = clock.time - history_.back().time;
  if (step <= 0) return value_ = acceptedValue_;
  if (op_ == ExprOp::kDelay) return value_ = Delayed(clock.time);
  return value_ = op_ == ExprOp::kDdt ? Derivative(clock, step) : Integral(clock, step);
}

template <class Real>
Real MemoryFunction<Real>::Steady() {
  if (op_ == ExprOp::kDdt) return 0;
  (op_ == ExprOp::kIdt ? secondGain_ : gain_) = 1;
  return op_ == ExprOp::kIdt ? second_ : x_;
}

// Backward differences, which unlike the trapezoid do not ring after a kink.
template <class Real>
Real MemoryFunction<Real>::Derivative(const ExprClock<Real>& clock, Real step) {
  const HistoryPoint<Real> last = history_.back();
  const Real slope = (x_ - last.value) / step;
  gain_ = 1 / step;
  if (clock.order < 2 || history_.size() < 2) return slope;
  const HistoryPoint<Real> before = history_.front();
  const Real slopeBefore = (last.value - before.value) / (last.time - before.time);
  const Real weight = step / (clock.time - before.time);
  gain_ *= 1 + weight;
  return slope + weight * (slope - slopeBefore);
}

template <class Real>
Real MemoryFunction<Real>::Integral(const ExprClock<Real>& clock, Real step) {
  if (IsTrue(third_)) return Steady();
  gain_ = clock.order < 2 ? step : step / 2;
  return acceptedValue_ + gain_ * x_ + (step - gain_) * history_.back().value;
}

template <class Real>
Real MemoryFunction<Real>::Delayed(Real time) {
  const Real delay = std::max<Real>(third_ > 0 ? std::min(second_, third_) : second_, 0);
  const Real then = time - delay;
  if (!(then > history_.front().time)) return history_.front().value;
  const auto later = std::ranges::upper_bound(history_, then, {}, &HistoryPoint<Real>::time);
  const bool inPresentStep = later == history_.end();
  const HistoryPoint<Real> from = later[-1];
  const HistoryPoint<Real> to = inPresentStep ? HistoryPoint<Real>{time, x_} : *later;
  const Real fraction = (then - from.time) / (to.time - from.time);
  if (inPresentStep) gain_ = fraction;
  if (delay == second_) secondGain_ = (from.value - to.value) / (to.time - from.time);
  return from.value + fraction * (to.value - from.value);
}

template <class Real>
void MemoryFunction<Real>::Accept(const ExprClock<Real>& clock) {
  if (clock.time <= 0) {
    history_.clear();
    compacted_ = 0;
  } else if (!history_.empty() && clock.time <= history_.back().time) {
    return;
  }
  acceptedValue_ = value_;
  if (op_ != ExprOp::kDelay && history_.size() == 2) history_.erase(history_.begin());
  history_.push_back({clock.time, x_});
  if (op_ != ExprOp::kDelay) return;
  TrimPointHistory(clock.time);
  if (history_.size() - compacted_ >= kPointsBeforeCompaction) CompactPointList(clock);
}

// Drops what no delay can reach, once that is half of the history.
template <class Real>
void MemoryFunction<Real>::TrimPointHistory(Real time) {
  if (!fixedDelay_ && third_ <= 0) return;
  const size_t half = history_.size() / 2;
  if (history_[half].time > time - (fixedDelay_ ? second_ : third_)) return;
  history_.erase(history_.begin(), history_.begin() + half);
  compacted_ -= std::min(compacted_, half);
}

template <class Real>
void MemoryFunction<Real>::CompactPointList(const ExprClock<Real>& clock) {
  const std::span<const HistoryPoint<Real>> points = history_;
  size_t kept = compacted_;
  for (size_t start = compacted_; start + 1 < points.size();) {
    size_t length = 2;
    while (length < kLongestChord && start + length < points.size() &&
           PointsOnChord(points.subspan(start, length + 1), clock.reltol, clock.vntol)) {
      ++length;
    }
    start += length - 1;
    history_[++kept] = points[start];
  }
  history_.resize(kept + 1);
  compacted_ = kept;
}

template <class Real>
std::complex<Real> MemoryFunction<Real>::Response(Real omega) const {
  if (op_ == ExprOp::kDdt) return {0, omega};
  if (op_ == ExprOp::kDelay) return std::polar<Real>(1, -omega * second_);
  return {0, IsTrue(third_) || omega == 0 ? 0 : -1 / omega};
}

template bool PointsOnChord(std::span<const HistoryPoint<double>>, double, double);
template bool PointsOnChord(std::span<const HistoryPoint<long double>>, long double, long double);
template class MemoryFunction<double>;
template class MemoryFunction<long double>;

}  // namespace orvane
