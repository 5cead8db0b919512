// Turns a transfer function into its response in time, by inverse FFTs.
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/laplace/frequency_table.h"

namespace orvane {

// It is kept as its integral, the step response, in straight lines. That has no spikes where the impulse response
// has them: a direct feed-through is its value at lag 0, and a pure delay is an edge.
struct ImpulseResponse {
  struct Point {
    double lag;
    double step;
  };

  std::vector<Point> points;     // From lag 0. Beyond the last the step response stays as it is.
  double derivativeGain = 0;     // Of an H that rises as s does.
  std::optional<double> dcGain;  // Empty for an H with a pole at 0.
};

struct ImpulseRequest {
  std::string owner;  // The element's name, for messages.
  double stopTime = 0;
  double window = 0;  // The longest lag; 0: until the response has settled.
  double mtol = 0;    // The error of the straight lines, relative to the response; 0: the default.
  int nfft = 0;       // The least FFT length; 0: the default.
  std::function<void()> poll;
};

using LaplaceFunction = std::function<std::complex<double>(std::complex<double> s)>;

// A response that can't be represented ends the run; one that loses something by the window, or by coming before its
// cause, gets a notice.
ImpulseResponse LaplaceImpulseResponse(const LaplaceFunction& transfer, std::optional<double> dcGain,
                                       const ImpulseRequest& request, RunLog& log);
ImpulseResponse TableImpulseResponse(const FrequencyTable& table, const ImpulseRequest& request, RunLog& log);

// A power of two from 4 to 131072.
int RoundUpFftSize(int length);

}  // namespace orvane
