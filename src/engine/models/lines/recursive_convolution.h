// Convolves with a response of real poles, at a cost that does not grow with the past.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/models/lines/line_response.h"

namespace orvane::ORVANE_PRECISION {

// A response applied to an input at each end of the line, which runs straight from one corner to the next.
class RecursiveConvolution {
 public:
  // Within a step, where the input has a corner that the step does not end at: its length from the previous corner,
  // and the input at each end there.
  struct Stretch {
    Real length;
    std::array<Real, 2> inputs;
  };

  // The poles must be real.
  explicit RecursiveConvolution(const LineResponse& response);

  // As if the input had always had this value.
  void Settle(int end, Real input);
  // The input runs through the corners of `stretches`, and then to its value at the end of the step, `rest` after
  // the last of them.
  void BeginStep(std::span<const Stretch> stretches, Real rest);
  // The output at the end of the step is Memory() + Gain()·input.
  Real Gain() const { return weights_->gain; }
  Real Memory(int end) const;
  // Ends the step.
  void Advance(int end, Real input);

 private:
  // Of the terms, over a stretch of one length.
  struct Weights {
    Real step = -1;
    Real gain = 0;
    std::vector<Real> decay;
    std::vector<Real> oldWeight;
    std::vector<Real> newWeight;
  };

  // Steps and stretches mostly alternate between two lengths, so the weights of both are kept.
  const Weights& WeightsOf(Real step);
  // From one corner to the next.
  void Carry(const Weights& weights, const std::array<Real, 2>& inputs);

  Real direct_;
  std::vector<Real> poles_;
  std::vector<Real> residues_;
  std::array<Weights, 2> cache_;
  int older_ = 0;
  const Weights* weights_ = &cache_[0];
  std::array<std::vector<Real>, 2> states_;
  std::array<std::vector<Real>, 2> atLastCorner_;  // Of the present step.
  std::array<Real, 2> inputs_{};
  std::array<Real, 2> lastCornerInputs_{};
};

}  // namespace orvane::ORVANE_PRECISION
