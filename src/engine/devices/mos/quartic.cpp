#include "engine/devices/mos/quartic.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kLargestResidual = 1e-6;

// Of y³ + a·y² + b·y + c, after Cardano.
Real LargestCubicRoot(Real a, Real b, Real c) {
  const Real p = b - a * a / 3;
  const Real halfQ = a * a * a / 27 - a * b / 6 + c / 2;
  const Real discriminant = Square(halfQ) + p * p * p / 27;
  const Real root = std::sqrt(std::abs(discriminant));
  if (discriminant >= 0) return std::cbrt(root - halfQ) - std::cbrt(root + halfQ) - a / 3;
  return 2 * std::sqrt(-p / 3) * std::cos(std::atan2(root, -halfQ) / 3) - a / 3;
}

}  // namespace

// Ferrari's resolvent splits the quartic into two quadratics. The residual tells which pairing of signs is the true
// one.
std::optional<Real> Quartic::SmallestPositiveRoot() const {
  const Real y = LargestCubicRoot(-b, a * c - 4 * d, -d * (a * a - 4 * b) - c * c);
  const Real linearSpread = std::sqrt(Max(a * a / 4 - b + y, 0));
  const Real constantSpread = std::sqrt(Max(y * y / 4 - d, 0));
  std::optional<Real> smallest;
  for (const Real linear : {a / 2 + linearSpread, a / 2 - linearSpread}) {
    for (const Real constant : {y / 2 + constantSpread, y / 2 - constantSpread}) {
      const Real discriminant = Square(linear) / 4 - constant;
      if (discriminant < 0) continue;
      for (const Real x : {-linear / 2 + std::sqrt(discriminant), -linear / 2 - std::sqrt(discriminant)}) {
        if (x > 0 && x < smallest.value_or(kInfinity) && std::abs(Value(x)) <= kLargestResidual) smallest = x;
      }
    }
  }
  return smallest;
}

}  // namespace orvane::ORVANE_PRECISION
