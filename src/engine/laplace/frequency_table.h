// A frequency response given as rows of frequency, magnitude and phase.
#pragma once

#include <complex>
#include <span>
#include <string_view>
#include <vector>

#include "engine/common/run_log.h"

namespace orvane {

struct FrequencyTableFormat {
  enum class Magnitude { kDecibels, kLinear, kRealAndImaginary };

  Magnitude magnitude = Magnitude::kDecibels;
  bool radians = false;
  double delay = 0;  // s: 2π·delay·f is added to each row's phase.
};

class FrequencyTable {
 public:
  struct Row {
    double frequency;
    double decibels;
    double phase;  // rad
  };

  // `owner` is the element's name, for messages.
  FrequencyTable(std::span<const double> triplets, const FrequencyTableFormat& format, std::string_view owner,
                 RunLog& log);

  // Flat beyond the first and the last row.
  std::complex<double> Evaluate(double omega) const;
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

}  // namespace orvane
