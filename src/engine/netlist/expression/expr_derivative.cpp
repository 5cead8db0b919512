// Symbolic derivatives. Steps, comparisons and rounding count as flat.
#include <numbers>

#include "engine/netlist/expression/expr_builder.h"

namespace orvane {
namespace {

// A term that knows its builder, so that the rules read as formulas.
struct Formula {
  ExprBuilder* builder;
  ExprTerm term;

  operator ExprTerm() const { return term; }
  Formula With(ExprTerm other) const { return {builder, other}; }
  Formula operator-() const { return With(builder->Negate(term)); }
  Formula operator+(ExprTerm b) const { return With(builder->Add(term, b)); }
  Formula operator-(ExprTerm b) const { return With(builder->Subtract(term, b)); }
  Formula operator*(ExprTerm b) const { return With(builder->Multiply(term, b)); }
  Formula operator/(ExprTerm b) const { return With(builder->SlopeDivide(term, b)); }
  Formula operator<(ExprTerm b) const { return With(builder->Logical(PT_LT, term, b)); }
  Formula operator>(ExprTerm b) const { return With(builder->Logical(PT_GT, term, b)); }
  Formula Of(FunctionCode code) const { return With(builder->Function(code, term)); }
  Formula Choose(ExprTerm then, ExprTerm otherwise) const { return With(builder->If(term, then, otherwise)); }
};

// One node with its arguments and their derivatives.
struct Application {
  Formula value;
  Formula a, b, c;
  Formula da, db, dc;
};

// The slope of a function of one argument at x, where its value is y.
Formula Slope(FunctionCode code, Formula x, Formula y) {
  using enum FunctionCode;
  const Formula one = x.With(1);
  switch (code) {
    case kAcos: return -one / (one - x * x).Of(kSqrt);
    case kAcosh: return (x > 1).Choose(one / (x * x - 1).Of(kSqrt), 0);
    case kAsin: return one / (one - x * x).Of(kSqrt);
    case kAsinh: return one / (x * x + 1).Of(kSqrt);
    case kAtan: return one / (x * x + 1);
    case kAtanh: return (x * x < 1).Choose(one / (one - x * x), 0);
    case kCos: return -x.Of(kSin);
    case kCosh: return x.Of(kSinh);
    case kExp: return y;
    case kLn: return (x > 0).Choose(one / x, 0);
    case kLog10: return (x > 0).Choose(x.With(std::numbers::log10e) / x, 0);
    case kSin: return x.Of(kCos);
    case kSinh: return x.Of(kCosh);
    case kSqrt: return x.With(0.5) / y;
    case kTan: return y * y + 1;
    case kTanh: return one - y * y;
    case kAbs: return x.Of(kSgn);
    case kUramp: return x > 0;
    case kRandom:
    case kWhite: {
      constexpr double kHalfSpan = 1e-4;
      return ((x + kHalfSpan).Of(code) - (x - kHalfSpan).Of(code)) / (2 * kHalfSpan);
    }
    default: return x.With(0);
  }
}

// Of pow, pwr and pwrs, which all are ±|a|^b.
Formula PowerDerivative(const Application& f) {
  const Formula byExponent = f.db.term.Is(0) ? f.db : f.value * f.a.Of(FunctionCode::kAbs).Of(FunctionCode::kLn) * f.db;
  return f.b * f.value / f.a * f.da + byExponent;
}

Formula LimitDerivative(const Application& f) {
  const Formula ordered = f.b < f.c;
  const Formula low = ordered.Choose(f.b, f.c);
  const Formula high = ordered.Choose(f.c, f.b);
  return (f.a < low).Choose(ordered.Choose(f.db, f.dc), (f.a > high).Choose(ordered.Choose(f.dc, f.db), f.da));
}

Formula FunctionDerivative(FunctionCode code, const Application& f) {
  using enum FunctionCode;
  switch (code) {
    case kMin: return (f.a < f.b).Choose(f.da, f.db);
    case kMax: return (f.a > f.b).Choose(f.da, f.db);
    case kAtan2: return (f.b * f.da - f.a * f.db) / (f.a * f.a + f.b * f.b);
    case kPwrs: return f.b.term.Is(1) ? f.da : PowerDerivative(f);
    case kPow:
    case kPwr: return PowerDerivative(f);
    case kHypot: return (f.a * f.da + f.b * f.db) / f.value;
    case kMod: return f.da - (f.a / f.b).Of(kFloor) * f.db;
    case kLimit: return LimitDerivative(f);
    default: return Slope(code, f.a, f.value) * f.da;
  }
}

Formula NodeDerivative(const ExprNode& node, const Application& f) {
  ExprBuilder& builder = *f.value.builder;
  const auto ofMemory = [&](ExprOp op) { return f.value.With(builder.Emit(op, 0, {f.value})); };
  switch (node.op) {
    case ExprOp::kAdd: return f.da + f.db;
    case ExprOp::kSubtract: return f.da - f.db;
    case ExprOp::kMultiply: return f.da * f.b + f.a * f.db;
    case ExprOp::kDivide:
    case ExprOp::kSlopeDivide: return (f.da - f.value * f.db) / f.b;
    case ExprOp::kNegate: return -f.da;
    case ExprOp::kIf: return f.a.Choose(f.db, f.dc);
    case ExprOp::kFunction: return FunctionDerivative(static_cast<FunctionCode>(node.detail), f);
    case ExprOp::kTable: return f.da * builder.Emit(ExprOp::kTableSlope, node.detail, {f.a});
    case ExprOp::kDdt: return ofMemory(ExprOp::kMemoryGain) * f.da;
    case ExprOp::kIdt:
    case ExprOp::kDelay: return ofMemory(ExprOp::kMemoryGain) * f.da + ofMemory(ExprOp::kMemorySecondGain) * f.db;
    default: return f.value.With(0);
  }
}

}  // namespace

ExprTerm Differentiate(ExprBuilder& builder, int of, int operand) {
  std::vector<ExprTerm> derivatives(of + 1);
  for (int index = 0; index <= of; ++index) {
    const ExprNode node = builder.Graph().nodes[index];
    if (node.op == ExprOp::kOperand) derivatives[index] = node.detail == operand ? 1 : 0;
    const auto term = [&](int k) { return Formula{&builder, builder.Term(node.args[k])}; };
    const auto derivative = [&](int k) {
      return Formula{&builder, node.args[k] == ExprNode::kNone ? 0 : derivatives[node.args[k]]};
    };
    if (derivative(0).term.Is(0) && derivative(1).term.Is(0) && derivative(2).term.Is(0)) continue;
    const Formula value = {&builder, builder.Term(index)};
    derivatives[index] =
        NodeDerivative(node, {value, term(0), term(1), term(2), derivative(0), derivative(1), derivative(2)});
  }
  return derivatives[of];
}

}  // namespace orvane
