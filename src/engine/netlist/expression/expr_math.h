// The arithmetic of behavioral expressions. It stays finite outside a function's domain, so that Newton's method can
// recover from a bad guess.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/netlist/expression/behavioral_expr.h"

namespace orvane {

inline constexpr double kLargestExprValue = 1e200;

template <class Real>
Real KeepFinite(Real x) {
  if (std::abs(x) <= kLargestExprValue) return x;
  return std::isnan(x) ? 0 : std::copysign(Real(kLargestExprValue), x);
}

template <class Real>
Real FiniteDivide(Real a, Real b) {
  constexpr Real kSmallestDivisor = 1e-32;
  return a / (b == 0 ? kSmallestDivisor : b);
}

template <class Real>
Real ApplyFiniteFunction(FunctionCode code, Real a, Real b, Real c) {
  constexpr Real kLargestExponent = 460;  // e^460 is about kLargestExprValue
  constexpr Real kSmallestLogArgument = 1e-300;
  switch (code) {
    case FunctionCode::kExp: return std::exp(std::min(a, kLargestExponent));
    case FunctionCode::kSqrt: return a > 0 ? std::sqrt(a) : 0;
    case FunctionCode::kLn:
    case FunctionCode::kLog10: return ApplyFunction(code, std::max(a, kSmallestLogArgument));
    case FunctionCode::kSinh:
    case FunctionCode::kCosh: return ApplyFunction(code, std::clamp(a, -kLargestExponent, kLargestExponent));
    case FunctionCode::kAsin:
    case FunctionCode::kAcos: return ApplyFunction(code, std::clamp<Real>(a, -1, 1));
    default: break;
  }
  if (code < FunctionCode::kMin) return ApplyFunction(code, a);
  const Real arguments[] = {a, b, c};
  return KeepFinite(ApplyFunction(code, std::span<const Real>(arguments, code < FunctionCode::kLimit ? 2 : 3)));
}

template <class Real>
TableLookup<Real> LookUpExprTable(const ExprTable& table, Real x) {
  if (!(x >= table.x.front())) return {table.y.front(), 0, -1};
  if (x >= table.x.back()) return {table.y.back(), 0, 1};
  const size_t upper = std::upper_bound(table.x.begin(), table.x.end(), x) - table.x.begin();
  const Real slope = (Real(table.y[upper]) - table.y[upper - 1]) / (Real(table.x[upper]) - table.x[upper - 1]);
  return {table.y[upper - 1] + slope * (x - table.x[upper - 1]), slope, 0};
}

// An operation that needs nothing but its arguments.
template <class Real>
Real ApplyPlainOp(ExprOp op, int detail, Real a, Real b, Real c) {
  switch (op) {
    case ExprOp::kAdd: return a + b;
    case ExprOp::kSubtract: return a - b;
    case ExprOp::kMultiply: return a * b;
    case ExprOp::kDivide: return FiniteDivide(a, b);
    case ExprOp::kSlopeDivide: return b == 0 ? 0 : a / b;
    case ExprOp::kNegate: return -a;
    case ExprOp::kLogical: return ApplyLogicalOperator(static_cast<TokenKind>(detail), a, b);
    case ExprOp::kIf: return IsTrue(a) ? b : c;
    default: return ApplyFiniteFunction(static_cast<FunctionCode>(detail), a, b, c);
  }
}

// An operation without memory.
template <class Real>
Real ApplyPureOp(ExprOp op, int detail, const std::vector<ExprTable>& tables, Real a, Real b, Real c) {
  switch (op) {
    case ExprOp::kTable: return LookUpExprTable(tables[detail], a).value;
    case ExprOp::kTableSlope: return LookUpExprTable(tables[detail], a).slope;
    default: return ApplyPlainOp(op, detail, a, b, c);
  }
}

}  // namespace orvane
