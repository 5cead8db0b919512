// The integration formula of the present time step, and the estimate of its error.
#pragma once

#include <array>

#include "engine/core/real.h"
#include "engine/run/run_options.h"

namespace orvane::ORVANE_PRECISION {

// The current of a charge q is ag0·(q₀ − q₁) + ag2·(q₂ − q₁) − carry·i₁, the index being the age of a point.
// Outside a transient every coefficient is 0, and so is every such current.
struct ChargeFormula {
  Real ag0 = 0;
  Real ag2 = 0;
  Real carry = 0;

  // `change` is q₀ − q₁, `older` q₂ − q₁ and `previousCurrent` i₁.
  Real Current(Real change, Real older, Real previousCurrent) const {
    return ag0 * change + ag2 * older - carry * previousCurrent;
  }
};

struct Integrator {
  // Prepares a step that follows those accepted so far. On an even grid nothing changes, and a small circuit spends
  // much of its time on the divisions, or on the call where it would make none.
  void BeginStep(IntegrationMethod method, int newOrder, Real newStep) {
    const bool even = newOrder == order && newStep == step && step == pastSteps[0] && step == pastSteps[1];
    if (even && preparedForEvenGrid_) return;
    Prepare(method, newOrder, newStep, even);
  }
  void AcceptStep() { pastSteps = {step, pastSteps[0]}; }

  bool isGear = false;
  int order = 1;
  Real step = 0;
  std::array<Real, 2> pastSteps{};  // The newest first.

  Real ag0 = 0;  // Times a capacitance, it is the conductance that the capacitor shows in this step.
  Real ag2 = 0;
  Real carry = 0;
  ChargeFormula Formula() const { return {ag0, ag2, carry}; }

  Real inverseStep = 0;
  Real predictorRatio = 0;  // This step over the one before.
  // The error of the current is the sum of these times q₀ − q₁, q₂ − q₁ and q₃ − q₁.
  std::array<Real, 3> errorWeights{};

 private:
  void Prepare(IntegrationMethod method, int newOrder, Real newStep, bool even);
  void SetErrorWeights();

  bool preparedForEvenGrid_ = false;
};

}  // namespace orvane::ORVANE_PRECISION
