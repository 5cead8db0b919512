// Convolves with responses of real poles, at a cost that does not grow with the past.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/models/lines/line_response.h"

namespace orvane::ORVANE_PRECISION {

// Responses to one or two inputs, whose outputs add, at each end of the line. Each input runs straight from one corner
// to the next. Where the responses share their poles, they share the work.
class RecursiveConvolution {
 public:
  static constexpr int kMostInputs = 2;
  using Inputs = std::array<Real, kMostInputs>;  // A second input of a single response is 0.

  // Within a step, where the inputs have a corner that the step does not end at: its length from the previous corner,
  // and the inputs at each end there.
  struct Stretch {
    Real length;
    std::array<Inputs, 2> inputs;
  };

  // One response for each input. The poles must be real.
  explicit RecursiveConvolution(std::span<const LineResponse> responses);

  // As if the inputs had always had these values.
  void Settle(int end, const Inputs& inputs);
  // The inputs run through the corners of `stretches`, and then to their values at the end of the step, `rest` after
  // the last of them.
  void BeginStep(std::span<const Stretch> stretches, Real rest);
  // The output at the end of the step is Memory() + Σ Gain(input)·input.
  Real Gain(int input) const { return weights_->gains[input]; }
  Real Memory(int end) const;
  // Ends the step.
  void Advance(int end, const Inputs& inputs);

 private:
  // Of the poles, over a stretch of one length, for residues of 1.
  struct Weights {
    Real step = -1;
    Inputs gains{};
    std::vector<Real> decay;
    std::vector<Real> oldWeight;
    std::vector<Real> newWeight;
  };

  // Steps and stretches mostly alternate between two lengths, so the weights of both are kept.
  const Weights& WeightsOf(Real step);
  // What the inputs give each pole.
  Real Drive(size_t pole, const Inputs& inputs) const;
  // From one corner to the next.
  void Carry(const Weights& weights, const std::array<Inputs, 2>& inputs);

  int inputCount_;
  Inputs directs_{};
  std::vector<Real> poles_;
  std::array<std::vector<Real>, kMostInputs> residues_;  // Those of a missing response are 0.
  std::array<Weights, 2> cache_;
  int older_ = 0;
  const Weights* weights_ = &cache_[0];
  std::array<std::vector<Real>, 2> states_;
  std::array<std::vector<Real>, 2> atLastCorner_;  // Of the present step.
  std::array<Inputs, 2> inputs_{};
  std::array<Inputs, 2> lastCornerInputs_{};
};

}  // namespace orvane::ORVANE_PRECISION
