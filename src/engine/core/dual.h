// Forward-mode differentiation: a value that carries its derivatives by N variables through every operation.
//
//     const auto vgs = Dual<2>::Variable(0, 1.5), vds = Dual<2>::Variable(1, 0.2);
//     const Dual<2> id = beta * (vgs - vto - vds / 2) * vds;  // gm = id.slope[0], gds = id.slope[1]
#pragma once

#include <array>
#include <compare>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

template <int N>
struct Dual {
  Real value = 0;
  std::array<Real, N> slope{};

  constexpr Dual() = default;
  constexpr Dual(Real constant) : value(constant) {}  // Implicit, so that constants mix in.

  static constexpr Dual Variable(int index, Real value) {
    Dual variable = value;
    variable.slope[index] = 1;
    return variable;
  }

  // f(x) from the value and the derivative of f at x.
  constexpr Dual Chain(Real f, Real derivative) const {
    Dual result = f;
    for (int i = 0; i < N; ++i) result.slope[i] = derivative * slope[i];
    return result;
  }

  // f(a, b) from its value and its two partial derivatives.
  static constexpr Dual Chain(Real f, Real byA, const Dual& a, Real byB, const Dual& b) {
    Dual result = f;
    for (int i = 0; i < N; ++i) result.slope[i] = byA * a.slope[i] + byB * b.slope[i];
    return result;
  }

  friend constexpr Dual operator-(const Dual& a) { return a.Chain(-a.value, -1); }

  friend constexpr Dual operator+(const Dual& a, const Dual& b) { return Chain(a.value + b.value, 1, a, 1, b); }
  friend constexpr Dual operator+(const Dual& a, Real b) { return a.Chain(a.value + b, 1); }
  friend constexpr Dual operator+(Real a, const Dual& b) { return b + a; }

  friend constexpr Dual operator-(const Dual& a, const Dual& b) { return Chain(a.value - b.value, 1, a, -1, b); }
  friend constexpr Dual operator-(const Dual& a, Real b) { return a.Chain(a.value - b, 1); }
  friend constexpr Dual operator-(Real a, const Dual& b) { return b.Chain(a - b.value, -1); }

  friend constexpr Dual operator*(const Dual& a, const Dual& b) {
    return Chain(a.value * b.value, b.value, a, a.value, b);
  }
  friend constexpr Dual operator*(const Dual& a, Real b) { return a.Chain(a.value * b, b); }
  friend constexpr Dual operator*(Real a, const Dual& b) { return b * a; }

  friend constexpr Dual operator/(const Dual& a, const Dual& b) {
    const Real inverse = 1 / b.value;
    const Real quotient = a.value * inverse;
    return Chain(quotient, inverse, a, -quotient * inverse, b);
  }
  friend constexpr Dual operator/(const Dual& a, Real b) { return a * (1 / b); }
  friend constexpr Dual operator/(Real a, const Dual& b) {
    const Real inverse = 1 / b.value;
    return b.Chain(a * inverse, -a * inverse * inverse);
  }

  constexpr Dual& operator+=(const auto& b) { return *this = *this + b; }
  constexpr Dual& operator-=(const auto& b) { return *this = *this - b; }
  constexpr Dual& operator*=(const auto& b) { return *this = *this * b; }
  constexpr Dual& operator/=(const auto& b) { return *this = *this / b; }

  // Comparisons look at the values only.
  friend constexpr auto operator<=>(const Dual& a, const Dual& b) { return a.value <=> b.value; }
  friend constexpr bool operator==(const Dual& a, const Dual& b) { return a.value == b.value; }

  friend constexpr Dual Min(const Dual& a, const Dual& b) { return b < a ? b : a; }
  friend constexpr Dual Max(const Dual& a, const Dual& b) { return a < b ? b : a; }
  friend constexpr Dual Abs(const Dual& x) { return x.value < 0 ? -x : x; }
  friend constexpr Dual Square(const Dual& x) { return x.Chain(x.value * x.value, 2 * x.value); }

  // The infinite slope at 0 is given as 0, which keeps the matrix finite.
  friend Dual Sqrt(const Dual& x) {
    const Real root = std::sqrt(x.value);
    return x.Chain(root, root > 0 ? 0.5 / root : 0);
  }
  friend Dual Exp(const Dual& x) {
    const Real power = std::exp(x.value);
    return x.Chain(power, power);
  }
  friend Dual Log(const Dual& x) { return x.Chain(std::log(x.value), 1 / x.value); }
  friend Dual Pow(const Dual& x, Real exponent) {
    const Real power = std::pow(x.value, exponent);
    if (x.value == 0) return x.Chain(power, exponent == 1 ? 1 : 0);
    return x.Chain(power, exponent * power / x.value);
  }
  friend Dual Tanh(const Dual& x) {
    const Real tanh = std::tanh(x.value);
    return x.Chain(tanh, 1 - tanh * tanh);
  }
  friend Dual Atan(const Dual& x) { return x.Chain(std::atan(x.value), 1 / (1 + x.value * x.value)); }
};

}  // namespace orvane::ORVANE_PRECISION
