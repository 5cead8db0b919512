// Reads one variable of real data, or its slope, at many abscissae. Neither ever looks into a neighbouring step.
#pragma once

#include <cstddef>

#include "waveform/rawdata/raw_data.h"

namespace orvane {

// The abscissae at which an expression is evaluated: each with the stored point at or before it.
struct SampleBlock {
  std::size_t count = 0;
  std::size_t firstPoint = 0;  // Without `points`: the samples are the stored points from this one on.
  const std::size_t* points = nullptr;
  const double* x = nullptr;
};

// `step` is the n of "@n", or 0. A variable that is not loaded gives 0.
void SampleValues(const CRawData& data, std::size_t variable, std::size_t step, const SampleBlock& block, double* out);
void SampleSlopes(const CRawData& data, std::size_t variable, std::size_t step, const SampleBlock& block, double* out);

}  // namespace orvane
