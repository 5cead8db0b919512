/*
 * Holds the table of function names and evaluates functions by their code. A name is looked up
 * once with FindBuiltinFunction, and its code then selects a case in ApplyFunction. The overload
 * for a span handles the functions of three or more arguments and the slopes itself, and passes
 * the others to the single-argument overload or to ApplyToTwo. The noise functions keep no state,
 * so equal indices give equal samples.
 */
#include "expr/functions.h"

#include <numbers>
#include <utility>

#include "foundation/text.h"

namespace orvane {
namespace {

using enum FunctionCode;

// Aliases share a code, and "log" is the natural logarithm like "ln". The search takes the first
// row that matches.
constexpr BuiltinFunction kFunctions[] = {
    {"abs", kAbs, 1},
    {"acos", kAcos, 1},
    {"arccos", kAcos, 1},
    {"acosh", kAcosh, 1},
    {"asin", kAsin, 1},
    {"arcsin", kAsin, 1},
    {"asinh", kAsinh, 1},
    {"atan", kAtan, 1},
    {"arctan", kAtan, 1},
    {"atanh", kAtanh, 1},
    {"cos", kCos, 1},
    {"cosh", kCosh, 1},
    {"exp", kExp, 1},
    {"ln", kLn, 1},
    {"log", kLn, 1},
    {"log10", kLog10, 1},
    {"sin", kSin, 1},
    {"sinh", kSinh, 1},
    {"sqrt", kSqrt, 1},
    {"tan", kTan, 1},
    {"tanh", kTanh, 1},
    {"sgn", kSgn, 1},
    {"u", kUnitStep, 1},
    {"stp", kUnitStep, 1},
    {"buf", kBuf, 1},
    {"inv", kInv, 1},
    {"uramp", kUramp, 1},
    {"int", kInt, 1},
    {"round", kRound, 1},
    {"floor", kFloor, 1},
    {"ceil", kCeil, 1},
    {"square", kSquare, 1},
    {"rand", kRand, 1},
    {"random", kRandom, 1},
    {"white", kWhite, 1},
    {"min", kMin, 2},
    {"max", kMax, 2},
    {"atan2", kAtan2, 2},
    {"pow", kPow, 2},
    {"pwr", kPwr, 2},
    {"pwrs", kPwrs, 2},
    {"hypot", kHypot, 2},
    {"mod", kMod, 2},
    {"limit", kLimit, 3},
    {"if", kIf, 3},
    {"table", kTable, kAnyArgumentCount},
    {"tbl", kTable, kAnyArgumentCount},
};

constexpr std::pair<std::string_view, long double> kConstants[] = {
    {"e", std::numbers::e_v<long double>},
    {"pi", std::numbers::pi_v<long double>},
    {"k", 1.3806503e-23L},
    {"q", 1.602176462e-19L},
};

// Keeps atanh finite at ±1.
constexpr double kLargestAtanhArgument = 0.999999999999999;

template <class Real>
Real Atan2Slope(Real a, Real b, Real da, Real db) {
  // With b = 0 the general quotient shortens to -db / a, which also avoids squaring a tiny a down
  // to 0. At the origin, where it would be 0 / 0, the slope is taken as 0.
  if (b == 0) return a == 0 ? 0 : -db / a;
  return (b * da - a * db) / (a * a + b * b);
}

template <class Real>
Real LimitSlope(Real x, Real low, Real high, Real dx, Real dLow, Real dHigh) {
  // Swapped bounds take their derivatives along. For limit(5, 3, 1) the upper bound is 3, so the
  // result is the derivative of the first bound. Exactly on a bound the slope is dx.
  if (low > high) return LimitSlope(x, high, low, dx, dHigh, dLow);
  if (x < low) return dLow;
  return x > high ? dHigh : dx;
}

template <class Real>
Real ApplyToTwo(FunctionCode code, Real a, Real b) {
  switch (code) {
    case kMin: return a < b ? a : b;
    case kMax: return a > b ? a : b;
    case kAtan2: return std::atan2(a, b);
    case kPow: return RealPow(a, b);
    case kPwr: return std::pow(std::abs(a), b);
    // Keeps the sign of a: pwrs(-2, 2) is -4 where pwr gives 4. The test for b = 0 makes the
    // result 1 for a negative a as well, not -1.
    case kPwrs: return b == 0 || a >= 0 ? std::pow(a, b) : -std::pow(-a, b);
    case kHypot: return std::sqrt(a * a + b * b);
    // The result takes the sign of b: mod(-1, 3) is -1 - 3 * (-1) = 2. A zero divisor returns a
    // unchanged.
    case kMod: return b == 0 ? a : a - b * std::floor(a / b);
    default: return 0;
  }
}

}  // namespace

std::span<const BuiltinFunction> BehavioralFunctionTable() { return kFunctions; }

const BuiltinFunction* FindBuiltinFunction(std::string_view name, std::span<const BuiltinFunction> table) {
  for (const BuiltinFunction& row : table) {
    if (EqualsNoCase(row.name, name)) return &row;
  }
  return nullptr;
}

std::optional<long double> FindBuiltinConstant(std::string_view name) {
  for (const auto& [constant, value] : kConstants) {
    if (EqualsNoCase(constant, name)) return value;
  }
  return std::nullopt;
}

double NoiseSample(double index) {
  constexpr double kIndexPeriod = 0x1p62;
  // The remainder stays within the range of int64_t, beyond which the cast below would be
  // undefined. Infinities and NaN use index 0. The 1 added below keeps index 0 from hashing to 0.
  const double whole = std::isfinite(index) ? std::fmod(std::floor(index), kIndexPeriod) : 0;
  // A multiply-and-shift hash: neighbouring indices give unrelated bits.
  std::uint64_t bits = (static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)) + 1) * 0x9E3779B97F4A7C15;
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EB;
  // Keeps the upper 53 bits, which a double holds exactly, so the largest result is 1 - 2**-53 and
  // never 1.
  return static_cast<double>((bits ^ (bits >> 31)) >> 11) * 0x1p-53;
}

// At a whole index this equals NoiseSample. At 2.5 the weight is 0.25 * 2 = 0.5, which gives the
// mean of samples 2 and 3.
double SmoothNoiseSample(double index) {
  const double fraction = index - std::floor(index);
  const double weight = fraction * fraction * (3 - 2 * fraction);  // Flat at both ends, so the slope is continuous.
  return std::lerp(NoiseSample(index), NoiseSample(index + 1), weight);
}

template <class Real>
Real ApplyFunction(FunctionCode code, Real x) {
  switch (code) {
    case kAcos: return std::acos(x);
    // The comparison also sends NaN to 0.
    case kAcosh: return x > 1 ? std::acosh(x) : 0;
    case kAsin: return std::asin(x);
    case kAsinh: return std::asinh(x);
    case kAtan: return std::atan(x);
    // An argument of 1 or more gives about 17.6.
    case kAtanh: return std::atanh(std::clamp<Real>(x, -kLargestAtanhArgument, kLargestAtanhArgument));
    case kCos: return std::cos(x);
    case kCosh: return std::cosh(x);
    case kExp: return std::exp(x);
    case kLn: return std::log(x);
    case kLog10: return std::log10(x);
    case kSin: return std::sin(x);
    case kSinh: return std::sinh(x);
    case kSqrt: return std::sqrt(x);
    case kTan: return std::tan(x);
    case kTanh: return std::tanh(x);
    case kNegate: return -x;
    case kIdentity: return x;
    case kAbs: return std::abs(x);
    case kSgn: return (x > 0) - (x < 0);
    case kUnitStep: return x > 0;
    case kBuf: return IsTrue(x);
    case kInv: return !IsTrue(x);
    case kUramp: return x >= 0 ? x : 0;
    case kInt: return std::trunc(x) + 0;  // Adding 0 turns -0 into 0.
    case kRound: return std::round(x) + 0;
    case kFloor: return std::floor(x);
    case kCeil: return std::ceil(x);
    case kSquare: return x * x;
    case kRand: return NoiseSample(x);
    case kRandom: return SmoothNoiseSample(x);
    case kWhite: return SmoothNoiseSample(x) - 0.5;
    default: return 0;
  }
}

template <class Real>
Real ApplyFunction(FunctionCode code, std::span<const Real> a) {
  switch (code) {
    // std::clamp requires its lower bound not to exceed the upper one, so the bounds are put in
    // order first.
    case kLimit: return std::clamp(a[0], std::min(a[1], a[2]), std::max(a[1], a[2]));
    case kIf: return IsTrue(a[0]) ? a[1] : a[2];
    // table(1.5, 1, 10, 2, 20) has the slope 10 and gives 10 * 0.5 + 10 = 15. When the lookup
    // finds no segment, the result is 0.
    case kTable: return LookUpTable(a[0], a.subspan(1)).value_or(TableLookup<Real>{}).value;
    case kAtan2Slope: return Atan2Slope(a[0], a[1], a[2], a[3]);
    case kLimitSlope: return LimitSlope(a[0], a[1], a[2], a[3], a[4], a[5]);
    // The number of arguments is not checked against the code; the caller must pass as many as the
    // function takes.
    default: return a.size() == 1 ? ApplyFunction(code, a[0]) : ApplyToTwo(code, a[0], a[1]);
  }
}

// The templates are defined only in this source, so other files can link just these two types.
template double ApplyFunction(FunctionCode, double);
template long double ApplyFunction(FunctionCode, long double);
template double ApplyFunction(FunctionCode, std::span<const double>);
template long double ApplyFunction(FunctionCode, std::span<const long double>);

}  // namespace orvane
