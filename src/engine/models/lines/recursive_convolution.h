// Convolves with a response of a few poles, at a cost that does not grow with the past.
#pragma once

#include <array>
#include <vector>

#include "engine/models/lines/line_response.h"

namespace orvane::ORVANE_PRECISION {

// A response applied to an input at each end of the line, which runs straight from one time point to the next.
class RecursiveConvolution {
 public:
  explicit RecursiveConvolution(const LineResponse& response);

  // As if the input had always had this value.
  void Settle(int end, Real input);
  void SetStep(Real step);
  // The output at the end of the step is Memory() + Gain()·input.
  Real Gain() const { return gain_; }
  Real Memory(int end) const;
  void Advance(int end, Real input);

 private:
  struct Term {
    Complex pole;
    Complex residue;
    Complex decay;  // These three are of the present step.
    Complex oldWeight;
    Complex newWeight;
    std::array<Complex, 2> states;
  };

  Real direct_;
  std::vector<Term> terms_;
  Real step_ = 0;
  Real gain_ = 0;
  std::array<Real, 2> inputs_{};
};

}  // namespace orvane::ORVANE_PRECISION
