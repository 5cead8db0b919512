/*
 * Sums up the whole past of the inputs in one state for each pole and end, so that a step costs
 * the same however long the run. Settle sets the states first. BeginStep then carries a copy of
 * them through the corners of the step and picks the weights for the rest; Gain, Memory and
 * Advance all depend on that choice. The states themselves change only in Settle and Advance, so a
 * step can be begun again with another length.
 */
#include "engine/models/lines/recursive_convolution.h"

#include <algorithm>
#include <cassert>

namespace orvane::ORVANE_PRECISION {
namespace {

// (e^z − 1 − z)/z², by its series where the difference would cancel.
Real ExpRemainder(Real z) {
  if (std::abs(z) > 1e-2) return (std::expm1(z) - z) / (z * z);
  // This also covers z = 0, where the quotient would be 0/0. At |z| = 0.01 the first term left
  // out, z^6/40320, is about 2.5e-17.
  return 1.0 / 2 + z * (1.0 / 6 + z * (1.0 / 24 + z * (1.0 / 120 + z * (1.0 / 720 + z * (1.0 / 5040)))));
}

}  // namespace

RecursiveConvolution::RecursiveConvolution(std::span<const LineResponse> responses)
    : inputCount_(static_cast<int>(responses.size())) {
  assert(inputCount_ >= 1 && inputCount_ <= kMostInputs);
  for (int input = 0; input < inputCount_; ++input) {
    directs_[input] = static_cast<Real>(responses[input].direct);
    for (const auto& [pole, residue] : responses[input].terms) {
      assert(pole.imag() == 0);
      const Real rate = static_cast<Real>(pole.real());
      auto place = std::ranges::find(poles_, rate);
      if (place == poles_.end()) {
        poles_.push_back(rate);
        // Every input gets a residue for the new pole, so that one missing from a response counts
        // as 0 there.
        for (std::vector<Real>& residues : residues_) residues.push_back(0);
        place = poles_.end() - 1;
      }
      residues_[input][place - poles_.begin()] = static_cast<Real>(residue.real());
    }
  }
  for (const int end : {0, 1}) states_[end] = atLastCorner_[end] = std::vector<Real>(poles_.size());
  // Fills the first slot of the cache, where weights_ points from the start, and leaves the second
  // as the next to be replaced.
  WeightsOf(0);
}

Real RecursiveConvolution::Drive(size_t pole, const Inputs& inputs) const {
  return residues_[0][pole] * inputs[0] + residues_[1][pole] * inputs[1];
}

void RecursiveConvolution::Settle(int end, const Inputs& inputs) {
  inputs_[end] = lastCornerInputs_[end] = inputs;
  // The state s follows s′ = pole·s + drive, which is at rest at −drive/pole. A pole of −2, a
  // residue of 6 and an input of 1 give 3. No pole may be 0.
  for (size_t k = 0; k < poles_.size(); ++k) states_[end][k] = atLastCorner_[end][k] = -Drive(k, inputs) / poles_[k];
}

// The weights are exact for a ramp, so a steady input leaves the states where they are, whatever the step.
const RecursiveConvolution::Weights& RecursiveConvolution::WeightsOf(Real step) {
  for (const Weights& weights : cache_) {
    if (weights.step == step) return weights;
  }
  // This overwrites the slot filled longer ago, so a reference returned earlier lasts only until
  // its slot's turn comes.
  Weights& weights = cache_[older_];
  older_ = 1 - older_;
  weights.step = step;
  weights.gains = directs_;
  weights.decay.resize(poles_.size());
  weights.oldWeight.resize(poles_.size());
  weights.newWeight.resize(poles_.size());
  for (size_t k = 0; k < poles_.size(); ++k) {
    const Real z = poles_[k] * step;
    const Real remainder = ExpRemainder(z);
    // With z = pole·step, this is (e^z − 1)/z, and the decay below is e^z. Building both from the
    // remainder avoids cancellation for small z. At z = 0 the old and new weights are each half
    // the step, as in the trapezoidal rule.
    const Real meanDecay = 1 + z * remainder;
    weights.decay[k] = 1 + z * meanDecay;
    weights.newWeight[k] = step * remainder;
    weights.oldWeight[k] = step * meanDecay - weights.newWeight[k];
    for (int input = 0; input < inputCount_; ++input)
      weights.gains[input] += residues_[input][k] * weights.newWeight[k];
  }
  return weights;
}

void RecursiveConvolution::Carry(const Weights& weights, const std::array<Inputs, 2>& inputs) {
  for (const int end : {0, 1}) {
    std::vector<Real>& states = atLastCorner_[end];
    for (size_t k = 0; k < poles_.size(); ++k) {
      states[k] = weights.decay[k] * states[k] + weights.oldWeight[k] * Drive(k, lastCornerInputs_[end]) +
                  weights.newWeight[k] * Drive(k, inputs[end]);
    }
  }
  // The next stretch starts from these inputs, so they may replace the old ones only after the
  // loop has used those.
  lastCornerInputs_ = inputs;
}

void RecursiveConvolution::BeginStep(std::span<const Stretch> stretches, Real rest) {
  lastCornerInputs_ = inputs_;
  atLastCorner_ = states_;
  for (const auto& [length, inputs] : stretches) Carry(WeightsOf(length), inputs);
  // This must come after the stretches, whose lengths may take over either slot of the cache.
  weights_ = &WeightsOf(rest);
}

// Leaves out the part of the new input, which the caller puts in through Gain.
Real RecursiveConvolution::Memory(int end) const {
  Real sum = 0;
  for (size_t k = 0; k < poles_.size(); ++k)
    sum += weights_->decay[k] * atLastCorner_[end][k] + weights_->oldWeight[k] * Drive(k, lastCornerInputs_[end]);
  return sum;
}

// Starts from the last corner, not from the start of the step, as the stretches are already in
// atLastCorner_. The direct part of a response has no memory and so does not enter the states.
void RecursiveConvolution::Advance(int end, const Inputs& inputs) {
  for (size_t k = 0; k < poles_.size(); ++k) {
    states_[end][k] = weights_->decay[k] * atLastCorner_[end][k] +
                      weights_->oldWeight[k] * Drive(k, lastCornerInputs_[end]) +
                      weights_->newWeight[k] * Drive(k, inputs);
  }
  inputs_[end] = inputs;
}

}  // namespace orvane::ORVANE_PRECISION
