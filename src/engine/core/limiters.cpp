/*
 * Bends or clamps a proposed voltage according to where the old one lay. Pure helpers compute the
 * end of the step, and Report compares it with the proposal to raise the flag. Nothing is kept
 * between calls.
 */
#include "engine/core/limiters.h"

namespace orvane::ORVANE_PRECISION {
namespace {

Real Report(Real result, Real proposed, bool& limited) {
  // Exact comparison works because an unlimited step returns `proposed` itself.
  limited |= result != proposed;
  return result;
}

Real JunctionStepEnd(Real proposed, Real old, Real vt, Real vcrit) {
  constexpr Real kLongestStep = 500;  // V
  const Real freeStep = kFreeJunctionStep * vt;
  const Real knee = 0.6 * vcrit;
  if (proposed > knee) {
    const Real freeEnd = Max(old, knee) + freeStep;
    // Logarithmic beyond freeEnd, joining it without a jump: with vt 0.025, vcrit 0.7 and old 0, a
    // proposed 5 V ends near 0.675 V.
    return proposed > freeEnd ? freeEnd + vt * std::log1p((proposed - freeEnd) / vt) : proposed;
  }
  if (old <= vcrit) return Clamp(proposed, old - kLongestStep, old + kLongestStep);
  // Only a fall from above vcrit to the knee or below gets here.
  const Real freeEnd = old - freeStep;
  return proposed < freeEnd ? freeEnd - vt * std::log1p((freeEnd - proposed) / vt) : proposed;
}

Real GateStepEnd(Real proposed, Real old, Real vto) {
  const Real fullyOn = vto + 3.5;
  const Real stepAway = std::abs(2 * (old - vto)) + 2;  // From the threshold.
  const Real stepTowards = stepAway / 2 + 2;
  const bool rising = proposed > old;
  if (old < vto) {
    if (!rising) return Max(proposed, old - stepAway);
    return proposed > vto + 0.5 ? vto + 0.5 : Min(proposed, old + stepTowards);
  }
  if (old < fullyOn) return Clamp(proposed, vto - 0.5, vto + 4);
  if (rising) return Min(proposed, old + stepAway);
  // Turning off takes at least two steps: the first stops at vto + 2, the next at vto - 0.5.
  return Max(proposed, proposed < fullyOn ? vto + 2 : old - stepTowards);
}

Real DrainStepEnd(Real proposed, Real old) {
  const bool rising = proposed > old;
  // From 10 V, a rise ends by 32 V and a fall at 2 V.
  if (old >= 3.5) return rising ? Min(proposed, 3 * old + 2) : Max(proposed, 2);
  return rising ? Min(proposed, 4) : Max(proposed, -0.5);
}

}  // namespace

Real LimitLargeJunctionStep(Real proposed, Real old, Real vt, Real vcrit, bool& limited) {
  return Report(JunctionStepEnd(proposed, old, vt, vcrit), proposed, limited);
}

Real LimitFetVoltage(Real proposed, Real old, Real vto, bool& limited) {
  return Report(GateStepEnd(proposed, old, vto), proposed, limited);
}

Real LimitVds(Real proposed, Real old, bool& limited) { return Report(DrainStepEnd(proposed, old), proposed, limited); }

}  // namespace orvane::ORVANE_PRECISION
