// The discrete Fourier transform, in O(n log n) for every length.
#pragma once

#include <complex>
#include <span>

namespace orvane {

enum class FftDirection {
  kForward,  // Sums with exp(-jωt), unscaled.
  kInverse,  // Sums with exp(+jωt), divided by the length.
};

void MixedRadixFft(std::span<std::complex<double>> data, FftDirection direction = FftDirection::kForward);

}  // namespace orvane
