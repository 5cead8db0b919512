// Takes the point-to-point ringing of trapezoidal integration out of the stored waveform.
#pragma once

#include <span>
#include <vector>

#include "engine/output/raw_file_writer.h"

namespace orvane {

// Each row becomes the mean of itself and of the straight line through its unsmoothed neighbours, so it is passed on
// one row late. The first row, and rows at breakpoints, pass unchanged.
class RingingSmoother {
 public:
  RingingSmoother(size_t rowLength, RowSink& next);
  RingingSmoother(const RingingSmoother&) = delete;  // It points into its own rows.
  RingingSmoother& operator=(const RingingSmoother&) = delete;

  void Add(std::span<const double> row, bool atBreakpoint);
  // Passes on the last row, and finishes the next stage.
  void Finish();

 private:
  // Also copies `after` into the row of `older_`, which is needed no more.
  void PassOnSmoothed(const double* after);
  void PassOnLast();
  void PassOnHeld();

  RowSink& next_;
  const size_t rowLength_;
  // Four rows: the three latest as they came, which take their places in turn, and the smoothed one.
  std::vector<double> rows_;
  // `held_` has not been passed on.
  double* older_;
  double* before_;
  double* held_;
  double* smoothed_;
  size_t rowCount_ = 0;
  bool heldAtBreakpoint_ = false;
};

}  // namespace orvane
