// Limits on how far a device lets its voltages move in one Newton step. Each function returns the voltage to use, and
// sets `limited` when that differs from the proposed one; none clears it.
#pragma once

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

// The junction voltage above which a step must be limited. `vt` includes the emission coefficient.
inline Real CriticalVoltage(Real vt, Real saturationCurrent, Real zcrit) {
  return vt * std::log(vt / (zcrit * saturationCurrent));
}

// Steps of up to this many thermal voltages pass any junction unchanged.
inline constexpr Real kFreeJunctionStep = 5;

Real LimitLargeJunctionStep(Real proposed, Real old, Real vt, Real vcrit, bool& limited);

// In forward bias a large step grows the current, not the voltage, in proportion.
inline Real LimitJunctionVoltage(Real proposed, Real old, Real vt, Real vcrit, bool& limited) {
  if (std::abs(proposed - old) <= kFreeJunctionStep * vt || vcrit <= 0) return proposed;
  return LimitLargeJunctionStep(proposed, old, vt, vcrit, limited);
}

// Keeps a gate voltage from jumping across the threshold `vto`.
Real LimitFetVoltage(Real proposed, Real old, Real vto, bool& limited);

// Keeps a drain-source voltage from growing fast, or from reversing at once.
Real LimitVds(Real proposed, Real old, bool& limited);

}  // namespace orvane::ORVANE_PRECISION
