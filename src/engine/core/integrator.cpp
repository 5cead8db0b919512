#include "engine/core/integrator.h"

namespace orvane::ORVANE_PRECISION {

void Integrator::Prepare(IntegrationMethod method, int newOrder, Real newStep, bool even) {
  preparedForEvenGrid_ = even;

  isGear = method == IntegrationMethod::kGear;
  order = newOrder;
  step = newStep;
  if (pastSteps[0] == 0) pastSteps = {step, step};
  inverseStep = 1 / step;
  predictorRatio = step / pastSteps[0];

  ag0 = inverseStep;
  ag2 = carry = 0;
  if (order == 2 && isGear) {
    const Real inverseSpan = 1 / (step + pastSteps[0]);
    ag0 += inverseSpan;
    ag2 = predictorRatio * inverseSpan;
  } else if (order == 2) {
    ag0 *= 2;
    carry = 1;
  }
  SetErrorWeights();
}

// The divided difference of order n is the n-th derivative over n!, and it weighs each point by the inverse product of
// its distances to the others.
void Integrator::SetErrorWeights() {
  const Real h01 = step;
  const Real h12 = pastSteps[0];
  const Real h02 = h01 + h12;
  if (order == 1) {
    errorWeights = {1 / h02, h01 / (h02 * h12), 0};  // h·q″/2
    return;
  }
  const Real h23 = pastSteps[1];
  const Real h13 = h12 + h23;
  const Real h03 = h01 + h13;
  const Real scale = 6 * Square(step) * (isGear ? Real{2} / 9 : Real{1} / 12);
  errorWeights = {scale / (h01 * h02 * h03), scale / (h02 * h12 * h23), -scale / (h03 * h13 * h23)};
}

}  // namespace orvane::ORVANE_PRECISION
