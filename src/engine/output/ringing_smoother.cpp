/*
 * Add rotates three pointers over one buffer, so that the held row waits for its successor while
 * its predecessor stays at hand unsmoothed. Finish releases the row still held and resets the
 * count, so the next row starts a new waveform.
 */
#include "engine/output/ringing_smoother.h"

#include <algorithm>
#include <cmath>

namespace orvane {

RingingSmoother::RingingSmoother(size_t rowLength, RowSink& next)
    : next_(next),
      rowLength_(rowLength),
      rows_(4 * rowLength),
      older_(rows_.data()),
      before_(older_ + rowLength),
      held_(before_ + rowLength),
      smoothed_(held_ + rowLength) {}

void RingingSmoother::Add(std::span<const double> row, bool atBreakpoint) {
  if (rowCount_ > 1 && !heldAtBreakpoint_) {
    PassOnSmoothed(row.data());
  } else {
    if (rowCount_ > 0) PassOnHeld();
    std::ranges::copy(row, older_);
  }
  // The row of `older_` now holds the new one.
  double* const newest = older_;
  older_ = before_;
  before_ = held_;
  held_ = newest;
  heldAtBreakpoint_ = atBreakpoint;
  ++rowCount_;
}

void RingingSmoother::Finish() {
  if (rowCount_ > 0) PassOnLast();
  rowCount_ = 0;
  next_.Finish();
}

void RingingSmoother::PassOnSmoothed(const double* after) {
  // Evenly spaced values 1, 3, 1 give a share of 0.5 and a line value of 1, so 3 becomes 2.
  const double share = (held_[0] - before_[0]) / (after[0] - before_[0]);
  smoothed_[0] = held_[0];
  older_[0] = after[0];
  for (size_t i = 1; i < rowLength_; ++i) {
    const double mean = 0.5 * (held_[i] + before_[i] + share * (after[i] - before_[i]));
    // Neighbours at the same time make the share 0/0, and the row then keeps its own value.
    smoothed_[i] = std::isnan(mean) ? held_[i] : mean;
    older_[i] = after[i];
  }
  next_.Add({smoothed_, rowLength_});
}

// The last row has no successor: where the last three values zigzag, it takes the mean with its predecessor.
void RingingSmoother::PassOnLast() {
  for (size_t i = 1; rowCount_ > 3 && i < rowLength_; ++i) {
    const double mean = (older_[i] + before_[i] + held_[i]) / 3;
    const double middle = before_[i] - mean;
    // Values 1, 3, 1 lie on alternate sides of their mean 5/3, so the last becomes 2.
    if (middle * (older_[i] - mean) < 0 && middle * (held_[i] - mean) < 0) held_[i] = 0.5 * (before_[i] + held_[i]);
  }
  PassOnHeld();
}

void RingingSmoother::PassOnHeld() {
  const std::span<const double> held(held_, rowLength_);
  heldAtBreakpoint_ ? next_.AddCorner(held) : next_.Add(held);
}

}  // namespace orvane
