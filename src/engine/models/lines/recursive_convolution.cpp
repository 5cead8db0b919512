#include "engine/models/lines/recursive_convolution.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// (e^z − 1 − z)/z², by its series where the difference would cancel.
Complex ExpRemainder(Complex z) {
  if (std::norm(z) > 1e-4) return (std::exp(z) - Real{1} - z) / (z * z);
  Complex sum = 0;
  for (int n = 8; n >= 2; --n) sum = (Real{1} + z * sum) / static_cast<Real>(n);
  return sum;
}

}  // namespace

RecursiveConvolution::RecursiveConvolution(const LineResponse& response) : direct_(static_cast<Real>(response.direct)) {
  for (const auto& [pole, residue] : response.terms) terms_.push_back({Complex(pole), Complex(residue)});
}

void RecursiveConvolution::Settle(int end, Real input) {
  inputs_[end] = lastCornerInputs_[end] = input;
  for (Term& term : terms_) term.states[end] = term.atLastCorner[end] = -input * term.residue / term.pole;
}

void RecursiveConvolution::BeginStep(std::span<const Stretch> stretches, Real rest) {
  lastCornerInputs_ = inputs_;
  for (Term& term : terms_) term.atLastCorner = term.states;
  for (const auto& [length, inputs] : stretches) {
    SetStep(length);
    for (Term& term : terms_) {
      for (const int end : {0, 1}) {
        term.atLastCorner[end] = term.decay * term.atLastCorner[end] + term.oldWeight * lastCornerInputs_[end] +
                                 term.newWeight * inputs[end];
      }
    }
    lastCornerInputs_ = inputs;
  }
  SetStep(rest);
}

// The weights are exact for a ramp, so a steady input leaves the states where they are, whatever the step.
void RecursiveConvolution::SetStep(Real step) {
  if (step == step_) return;
  step_ = step;
  gain_ = direct_;
  for (Term& term : terms_) {
    const Complex z = term.pole * step;
    const Complex remainder = ExpRemainder(z);
    const Complex meanDecay = Real{1} + z * remainder;
    term.decay = Real{1} + z * meanDecay;
    term.newWeight = term.residue * step * remainder;
    term.oldWeight = term.residue * step * meanDecay - term.newWeight;
    gain_ += term.newWeight.real();
  }
}

Real RecursiveConvolution::Memory(int end) const {
  Real sum = 0;
  for (const Term& term : terms_)
    sum += (term.decay * term.atLastCorner[end] + term.oldWeight * lastCornerInputs_[end]).real();
  return sum;
}

void RecursiveConvolution::Advance(int end, Real input) {
  for (Term& term : terms_) {
    term.states[end] =
        term.decay * term.atLastCorner[end] + term.oldWeight * lastCornerInputs_[end] + term.newWeight * input;
  }
  inputs_[end] = input;
}

}  // namespace orvane::ORVANE_PRECISION
