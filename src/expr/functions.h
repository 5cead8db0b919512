// The built-in functions and constants of the expression languages, over `double` or `long double`. Angles are radians.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "expr/tokens.h"

namespace orvane {

enum class FunctionCode : std::uint8_t {
  // Of one argument.
  kAcos,
  kAcosh,
  kAsin,
  kAsinh,
  kAtan,
  kAtanh,
  kCos,
  kCosh,
  kExp,
  kLn,
  kLog10,
  kSin,
  kSinh,
  kSqrt,
  kTan,
  kTanh,
  kNegate,
  kIdentity,
  kAbs,
  kSgn,
  kUnitStep,
  kBuf,
  kInv,
  kUramp,
  kInt,
  kRound,
  kFloor,
  kCeil,
  kSquare,
  kRand,
  kRandom,
  kWhite,
  // Of two.
  kMin,
  kMax,
  kAtan2,
  kPow,
  kPwr,
  kPwrs,
  kHypot,
  kMod,
  // Of three.
  kLimit,
  kIf,
  // table(x, x1, y1, x2, y2, ...).
  kTable,
  // The derivatives of atan2 (a, b, da, db) and limit (x, a, b, dx, da, db); no text can name them.
  kAtan2Slope,
  kLimitSlope,
  // Of the waveform languages alone.
  kDerivative,
  kCbrt,
  kDb,
  kInvDb,
  kPhase,
  kRe,
  kIm,
  kConj,
  kGroupDelay,
};

inline constexpr int kAnyArgumentCount = -1;

struct BuiltinFunction {
  std::string_view name;
  FunctionCode code;
  int argumentCount;
};

// The functions that behavioral and real waveform expressions have in common.
std::span<const BuiltinFunction> BehavioralFunctionTable();

// The row of that name, in any letter case, or null.
const BuiltinFunction* FindBuiltinFunction(std::string_view name,
                                           std::span<const BuiltinFunction> table = BehavioralFunctionTable());

// The value of "e", "pi", "k" or "q", in any letter case.
std::optional<long double> FindBuiltinConstant(std::string_view name);

// A pseudo-random value in [0, 1) that depends on the whole part of `index` alone.
double NoiseSample(double index);
// The same sequence, joined smoothly between whole indices.
double SmoothNoiseSample(double index);

template <class Real>
constexpr bool IsTrue(Real x) {
  return x > Real(0.5);
}

// a**b, kept real: 0 for a negative base with a fractional exponent.
template <class Real>
Real RealPow(Real a, Real b) {
  if (b == 0) return 1;
  return a > 0 || b == std::floor(b) ? std::pow(a, b) : 0;
}

// The straight-line table through the pairs x1, y1, x2, y2, ..., flat beyond its ends.
template <class Real>
struct TableLookup {
  Real value = 0;
  Real slope = 0;
  int side = 0;  // -1 below the first abscissa, 1 above the last.
};

// Empty when no segment holds x: the numbers do not form pairs, or do not compare.
template <class Real>
std::optional<TableLookup<Real>> LookUpTable(Real x, std::span<const Real> pairs) {
  const std::size_t size = pairs.size();
  if (size < 2) return std::nullopt;
  if (size == 2 || x < pairs[0]) return TableLookup<Real>{pairs[1], 0, -1};
  if (x > pairs[size - 2]) return TableLookup<Real>{pairs[size - 1], 0, 1};
  for (std::size_t k = 2; k + 1 < size; k += 2) {
    if (!(x <= pairs[k])) continue;
    const Real width = pairs[k] - pairs[k - 2];
    const Real slope = width == 0 ? 0 : (pairs[k + 1] - pairs[k - 1]) / width;
    return TableLookup<Real>{slope * (x - pairs[k - 2]) + pairs[k - 1], slope, 0};
  }
  return std::nullopt;
}

// The value, 1 or 0, of a comparison or a Boolean operator.
template <class Real>
constexpr Real ApplyLogicalOperator(TokenKind kind, Real a, Real b) {
  switch (kind) {
    case PT_AND: return IsTrue(a) && IsTrue(b);
    case PT_OR: return IsTrue(a) || IsTrue(b);
    case PT_XOR: return IsTrue(a) != IsTrue(b);
    case PT_LT: return a < b;
    case PT_GT: return a > b;
    case PT_LTE: return a <= b;
    case PT_GTE: return a >= b;
    case PT_EQUAL: return a == b;
    default: return a != b;
  }
}

// A function of one argument. Outside its domain the result is that of the C library.
template <class Real>
Real ApplyFunction(FunctionCode code, Real x);

// Any function of `BehavioralFunctionTable`, or one of the two slopes, with as many arguments as it takes.
template <class Real>
Real ApplyFunction(FunctionCode code, std::span<const Real> arguments);

}  // namespace orvane
