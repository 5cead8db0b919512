// The scalar of the numeric code. That code is compiled twice, with ORVANE_PRECISION naming the namespace of each
// build; code outside the engine that includes it sees the normal one.
#pragma once

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#ifndef ORVANE_PRECISION
#define ORVANE_PRECISION normal
#endif

namespace orvane::normal {
using Real = double;
}

namespace orvane::extended {
using Real = long double;
}

namespace orvane::ORVANE_PRECISION {

using Complex = std::complex<Real>;

inline constexpr Real kInfinity = std::numeric_limits<Real>::infinity();
inline constexpr Real kPi = std::numbers::pi_v<Real>;
inline constexpr Real kBoltzmann = 1.3806503e-23;         // J/K
inline constexpr Real kElectronCharge = 1.602176462e-19;  // C
inline constexpr Real kZeroCelsius = 273.15;              // K

// Unlike their namesakes in std, these take a Real beside a literal in both builds.
constexpr Real Min(Real a, Real b) { return b < a ? b : a; }
constexpr Real Max(Real a, Real b) { return a < b ? b : a; }
constexpr Real Clamp(Real x, Real low, Real high) { return Min(Max(x, low), high); }

constexpr Real Square(Real x) { return x * x; }
inline Real MaxMagnitude(Real a, Real b) { return Max(std::abs(a), std::abs(b)); }

// kT/q, in volts.
constexpr Real ThermalVoltage(Real kelvin) { return kBoltzmann / kElectronCharge * kelvin; }

}  // namespace orvane::ORVANE_PRECISION
