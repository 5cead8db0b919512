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

  void Add(std::span<const double> row, bool atBreakpoint);
  // Passes on the last row, and finishes the next stage.
  void Finish();

 private:
  void PassOnSmoothed(std::span<const double> after);
  void PassOnLast();

  RowSink& next_;
  // The three latest rows as they came; `held_` has not been passed on.
  std::vector<double> older_;
  std::vector<double> before_;
  std::vector<double> held_;
  size_t rowCount_ = 0;
  bool heldAtBreakpoint_ = false;
};

}  // namespace orvane
