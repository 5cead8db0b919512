// The arithmetic of the two waveform languages, for the evaluators and for folding constants.
#pragma once

#include <cmath>
#include <complex>

#include "expr/complex_functions.h"
#include "expr/functions.h"

namespace orvane {

// Real results stay within ± this, so that a plot can still scale them.
inline constexpr double kLargestWaveValue = 1e308;

// Whether a value stands for a finite one: the largest stands for an infinite one, and NaN is no number.
inline bool IsBoundedWaveValue(double x) { return std::abs(x) < kLargestWaveValue; }

// NaN stays NaN.
inline double ClampWaveValue(double x) {
  const double notAbove = x > kLargestWaveValue ? kLargestWaveValue : x;
  return notAbove < -kLargestWaveValue ? -kLargestWaveValue : notAbove;
}

inline double GuardedDivide(double a, double b) {
  if (a == 0) return 0;
  if (b == 0) return a > 0 ? kLargestWaveValue : -kLargestWaveValue;
  return ClampWaveValue(a / b);
}

inline double ApplyWaveOperator(TokenKind op, double a, double b) {
  switch (op) {
    case PT_PLUS: return ClampWaveValue(a + b);
    case PT_MINUS: return ClampWaveValue(a - b);
    case PT_TIMES: return ClampWaveValue(a * b);
    case PT_DIVIDE: return GuardedDivide(a, b);
    case PT_POWER: return ClampWaveValue(RealPow(a, b));
    default: return ApplyLogicalOperator(op, a, b);
  }
}

inline std::complex<double> ApplyWaveOperator(TokenKind op, std::complex<double> a, std::complex<double> b) {
  switch (op) {
    case PT_PLUS: return a + b;
    case PT_MINUS: return a - b;
    case PT_TIMES: return ComplexMultiply(a, b);
    case PT_DIVIDE: return ComplexDivide(a, b);
    default: return ComplexPow(a, b);
  }
}

}  // namespace orvane
