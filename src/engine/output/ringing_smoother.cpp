#include "engine/output/ringing_smoother.h"

#include <algorithm>
#include <cmath>

namespace orvane {

RingingSmoother::RingingSmoother(size_t rowLength, RowSink& next)
    : next_(next), older_(rowLength), before_(rowLength), held_(rowLength) {}

void RingingSmoother::Add(std::span<const double> row, bool atBreakpoint) {
  if (rowCount_ > 1 && !heldAtBreakpoint_) {
    PassOnSmoothed(row);
  } else if (rowCount_ > 0) {
    heldAtBreakpoint_ ? next_.AddCorner(held_) : next_.Add(held_);
  }
  older_.swap(before_);
  before_.swap(held_);
  std::ranges::copy(row, held_.begin());
  heldAtBreakpoint_ = atBreakpoint;
  ++rowCount_;
}

void RingingSmoother::Finish() {
  if (rowCount_ > 0) PassOnLast();
  rowCount_ = 0;
  next_.Finish();
}

void RingingSmoother::PassOnSmoothed(std::span<const double> after) {
  std::vector<double>& smoothed = older_;  // Its row is needed no more.
  const double share = (held_[0] - before_[0]) / (after[0] - before_[0]);
  smoothed[0] = held_[0];
  for (size_t i = 1; i < smoothed.size(); ++i) {
    const double mean = 0.5 * (held_[i] + before_[i] + share * (after[i] - before_[i]));
    smoothed[i] = std::isnan(mean) ? held_[i] : mean;
  }
  next_.Add(smoothed);
}

// The last row has no successor: where the last three values zigzag, it takes the mean with its predecessor.
void RingingSmoother::PassOnLast() {
  for (size_t i = 1; rowCount_ > 3 && i < held_.size(); ++i) {
    const double mean = (older_[i] + before_[i] + held_[i]) / 3;
    const double middle = before_[i] - mean;
    if (middle * (older_[i] - mean) < 0 && middle * (held_[i] - mean) < 0) held_[i] = 0.5 * (before_[i] + held_[i]);
  }
  heldAtBreakpoint_ ? next_.AddCorner(held_) : next_.Add(held_);
}

}  // namespace orvane
