/*
 * Reduces the built-in functions of complex numbers to a few identities. ComplexFunctionValue
 * hands a real argument inside the real domain to ApplyFunction; otherwise the inverse functions
 * come down to ComplexLog and ComplexSqrt, which both go through AboveCut and so agree on one
 * branch. ComplexPow multiplies for whole exponents and takes the logarithm for others.
 */
#include "expr/complex_functions.h"

#include <numbers>

namespace orvane {
namespace {

using enum FunctionCode;

template <class Real>
using Complex = std::complex<Real>;

template <class Real>
Complex<Real> TimesI(Complex<Real> z) {
  return {-z.imag(), z.real()};
}

// On the negative real axis the sign of a zero imaginary part must not choose the branch.
template <class Real>
Complex<Real> AboveCut(Complex<Real> z) {
  // -0 + 0 is +0 and other values stay as they are. The argument of (-1, -0) would be -pi; here it
  // is +pi.
  return {z.real(), z.imag() + 0};
}

template <class Real>
Complex<Real> ComplexLog(Complex<Real> z) {
  return {std::log(std::abs(z)), std::arg(AboveCut(z))};
}

template <class Real>
Complex<Real> ComplexSqrt(Complex<Real> z) {
  return std::sqrt(AboveCut(z));
}

template <class Real>
Complex<Real> ComplexAcosh(Complex<Real> z) {
  return ComplexLog(z + ComplexSqrt(z * z - Real(1)));
}

template <class Real>
Complex<Real> ComplexAsinh(Complex<Real> z) {
  return ComplexLog(z + ComplexSqrt(z * z + Real(1)));
}

template <class Real>
Complex<Real> ComplexAtanh(Complex<Real> z) {
  // For z = 2 the quotient is 3 / -1 = -3, its logarithm 1.0986 + i pi, and the result 0.5493 +
  // 1.5708i.
  return ComplexLog(ComplexDivide(Real(1) + z, Real(1) - z)) / Real(2);
}

template <class Real>
Complex<Real> WholePower(Complex<Real> base, std::uint32_t exponent) {
  // The exponent must not be 0, which halving never brings to 1. For 5 the calls see 5, 2 and 1
  // and form base**4; the odd 5 then multiplies by base once more.
  if (exponent == 1) return base;
  const Complex<Real> half = WholePower(ComplexMultiply(base, base), exponent / 2);
  return exponent % 2 ? ComplexMultiply(half, base) : half;
}

// Whether the real function gives the complex function's value at x.
template <class Real>
bool StaysReal(FunctionCode code, Real x) {
  switch (code) {
    case kAcos:
    case kAsin:
    case kAtanh: return std::abs(x) <= 1;
    case kAcosh: return x >= 1;
    case kLn:
    case kLog10:
    case kSqrt: return x >= 0;
    // Relies on the order of FunctionCode: a code behind kWhite takes the complex branch even for
    // a real argument.
    default: return code <= kWhite;
  }
}

}  // namespace

template <class Real>
Complex<Real> ComplexPow(Complex<Real> base, Complex<Real> exponent) {
  if (exponent == Real(0)) return 1;
  const Real count = std::abs(exponent.real());
  // The bound keeps the cast in range. 2**-3 has the count 3 and the power 8, and returns 1/8.
  if (exponent.imag() == 0 && count == std::floor(count) && count <= INT32_MAX) {
    const Complex<Real> power = WholePower(base, static_cast<std::uint32_t>(count));
    return exponent.real() > 0 ? power : ComplexDivide<Real>(1, power);
  }
  // The logarithm of 0 is infinite, and multiplied by a zero imaginary part of the exponent it
  // would give NaN.
  if (base == Real(0) && exponent.real() > 0) return 0;
  return std::exp(ComplexMultiply(exponent, ComplexLog(base)));
}

template <class Real>
Complex<Real> ComplexFunctionValue(FunctionCode code, Complex<Real> z) {
  if (z.imag() == 0 && StaysReal(code, z.real())) return ApplyFunction(code, z.real());
  constexpr Real kLn10 = std::numbers::ln10_v<Real>;
  switch (code) {
    case kAcos: return -TimesI(ComplexAcosh(z));
    case kAcosh: return ComplexAcosh(z);
    case kAsin: return -TimesI(ComplexAsinh(TimesI(z)));
    case kAsinh: return ComplexAsinh(z);
    case kAtan: return -TimesI(ComplexFunctionValue(kAtanh, TimesI(z)));
    case kAtanh: return ComplexAtanh(z);
    case kCos: return std::cos(z);
    case kCosh: return std::cosh(z);
    case kExp: return std::exp(z);
    case kLn: return ComplexLog(z);
    case kLog10: return ComplexLog(z) / kLn10;
    case kSin: return std::sin(z);
    case kSinh: return std::sinh(z);
    case kSqrt: return ComplexSqrt(z);
    case kTan: return std::tan(z);
    case kTanh: return std::tanh(z);
    case kNegate: return -z;
    case kIdentity: return z;
    case kAbs: return std::abs(z);
    case kSquare: return ComplexMultiply(z, z);
    // A real argument keeps its real root, so -8 gives -2, not the principal root 1 + 1.732i.
    case kCbrt: return z.imag() == 0 ? std::cbrt(z.real()) : std::exp(ComplexLog(z) / Real(3));
    case kDb: return Real(20) * ComplexFunctionValue(kLog10, z);
    case kInvDb: return std::exp(z * (kLn10 / 20));
    case kPhase: return std::arg(AboveCut(z));
    case kRe: return z.real();
    case kIm: return z.imag();
    case kConj: return std::conj(z);
    default: return ApplyFunction(code, z.real());
  }
}

// The header only declares these templates, so another Real type needs its own lines here to link.
template Complex<double> ComplexPow(Complex<double>, Complex<double>);
template Complex<long double> ComplexPow(Complex<long double>, Complex<long double>);
template Complex<double> ComplexFunctionValue(FunctionCode, Complex<double>);
template Complex<long double> ComplexFunctionValue(FunctionCode, Complex<long double>);

}  // namespace orvane
