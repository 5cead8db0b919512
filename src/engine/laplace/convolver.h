// Convolves the input of a transient, taken as straight between its accepted points, with an impulse response. The
// integral is exact for a step of any length, and costs the same however long the history is.
#pragma once

#include <vector>

#include "engine/laplace/impulse_response.h"

namespace orvane {

class Convolver {
 public:
  // The output is gain·input + offset.
  struct Line {
    double gain = 0;
    double offset = 0;
  };

  explicit Convolver(ImpulseResponse response);

  // At time 0, after the input has rested for ever. A response with a pole at 0 sees it switched on instead.
  void Start(double input);
  void Accept(double time, double input);
  // For a time after the last accepted one.
  Line At(double time);

 private:
  // Values are those of the input less its value at rest.
  struct Sample {
    double time;
    double value;
    long double integral;  // From time 0.
  };

  Line Convolve(double time);
  long double IntegralAt(long double time, size_t& cursor) const;
  void Trim();

  ImpulseResponse response_;
  std::vector<double> areas_;    // Under the step response, up to each point.
  std::vector<size_t> cursors_;  // For each point: where its lag last reached into the history.
  std::vector<Sample> history_;
  double rest_ = 0;
  double cachedTime_ = -1;
  Line cached_;
};

}  // namespace orvane
