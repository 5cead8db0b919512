// The impulse responses of RC and RLC lines, as weights on a history that runs straight between its samples.
#pragma once

#include <span>
#include <vector>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

// A convolution is `first` times the newest value that the response sees, plus past[i] times sample i.
// Values count from the initial one, so past[0] is never needed.
struct ConvolutionWeights {
  Real first = 0;
  std::vector<Real> past;
};

struct LtraWeights {
  ConvolutionWeights admittance;       // h1′, on the port's own voltage.
  ConvolutionWeights currentTransfer;  // h2, on the other port's current.
  ConvolutionWeights voltageTransfer;  // h3′, on the other port's voltage.
};

// `times` are those of the samples, all before `now`.
void LtraRcCoeffs(Real cByR, Real rcLengthSquared, Real now, std::span<const Real> times, LtraWeights& weights);
// `alpha` is R/2L. The transfer responses start one delay in the past, and all three are relative to the lossless line.
void LtraRlcCoeffs(Real delay, Real alpha, Real now, std::span<const Real> times, LtraWeights& weights);

// The longest step over which the current transfer of an RLC line is straight within the tolerances.
Real LtraRlcSafeStep(Real delay, Real alpha, Real relativeTolerance, Real absoluteTolerance);

}  // namespace orvane::ORVANE_PRECISION
