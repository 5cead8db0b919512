// The built-in functions on complex values, over `double` or `long double`. Angles are radians. A real argument inside
// the real function's domain gives an exactly real result; impossible operations give infinities or NaN.
#pragma once

#include <cmath>
#include <complex>

#include "expr/functions.h"

namespace orvane {

// Without the library's recovery of infinities, which costs a call for every product.
template <class Real>
constexpr std::complex<Real> ComplexMultiply(std::complex<Real> a, std::complex<Real> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Smith's method: scaling by the larger part of the divisor avoids overflow.
template <class Real>
std::complex<Real> ComplexDivide(std::complex<Real> a, std::complex<Real> b) {
  if (std::abs(b.real()) < std::abs(b.imag())) {
    const Real ratio = b.real() / b.imag();
    const Real scale = 1 / (b.real() * ratio + b.imag());
    return {(a.real() * ratio + a.imag()) * scale, (a.imag() * ratio - a.real()) * scale};
  }
  const Real ratio = b.imag() / b.real();
  const Real scale = 1 / (b.imag() * ratio + b.real());
  return {(a.imag() * ratio + a.real()) * scale, (a.imag() - a.real() * ratio) * scale};
}

// A whole exponent is done by products, so that i**2 is exactly -1.
template <class Real>
std::complex<Real> ComplexPow(std::complex<Real> base, std::complex<Real> exponent);

// A function of one argument. One that has no complex form is applied to the real part.
template <class Real>
std::complex<Real> ComplexFunctionValue(FunctionCode code, std::complex<Real> z);

}  // namespace orvane
