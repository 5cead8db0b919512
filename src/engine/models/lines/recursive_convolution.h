// Convolves with a response of a few poles, at a cost that does not grow with the past.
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

  explicit RecursiveConvolution(const LineResponse& response);

  // As if the input had always had this value.
  void Settle(int end, Real input);
  // The input runs through the corners of `stretches`, and then to its value at the end of the step, `rest` after
  // the last of them.
  void BeginStep(std::span<const Stretch> stretches, Real rest);
  // The output at the end of the step is Memory() + Gain()·input.
  Real Gain() const { return gain_; }
  Real Memory(int end) const;
  // Ends the step.
  void Advance(int end, Real input);

 private:
  struct Term {
    Complex pole;
    Complex residue;
    Complex decay;  // These three are of the present step.
    Complex oldWeight;
    Complex newWeight;
    std::array<Complex, 2> states;
    std::array<Complex, 2> atLastCorner;  // Of the present step.
  };

  void SetStep(Real step);

  Real direct_;
  std::vector<Term> terms_;
  Real step_ = 0;
  Real gain_ = 0;
  std::array<Real, 2> inputs_{};
  std::array<Real, 2> lastCornerInputs_{};
};

}  // namespace orvane::ORVANE_PRECISION
