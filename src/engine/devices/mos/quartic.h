// The roots of x⁴ + a·x³ + b·x² + c·x + d.
#pragma once

#include <optional>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

struct Quartic {
  Real Value(Real x) const { return (((x + a) * x + b) * x + c) * x + d; }
  Real Slope(Real x) const { return ((4 * x + 3 * a) * x + 2 * b) * x + c; }
  std::optional<Real> SmallestPositiveRoot() const;

  Real a;
  Real b;
  Real c;
  Real d;
};

}  // namespace orvane::ORVANE_PRECISION
