/*
 * Builds an expression graph from the arguments upward and simplifies it on the way. Each
 * operation first tries to fold constants and plain cases such as x*1, and emits a node only when
 * that fails. Emit turns its terms into node numbers through NodeOf, and Intern returns the
 * existing number of an equal node. Nodes are only appended, so numbers handed out stay valid and
 * arguments precede their users. Finish copies what one value needs into a separate, renumbered
 * expression and leaves the builder's operands and earlier nodes as they were.
 */
#include "engine/netlist/expression/expr_builder.h"

#include <algorithm>
#include <bit>

#include "engine/netlist/expression/expr_math.h"

namespace orvane {
namespace {

bool AllConstant(std::span<const ExprTerm> terms) { return std::ranges::all_of(terms, &ExprTerm::IsConstant); }

}  // namespace

size_t ExprBuilder::NodeHash::operator()(const ExprNode& node) const {
  // Multiplying before each part is added makes the order count, so that a-b and b-a usually hash
  // apart. The arithmetic is meant to wrap.
  constexpr size_t kOddMultiplier = 0x9e3779b97f4a7c15;
  size_t hash = std::bit_cast<uint64_t>(node.constant) + static_cast<size_t>(node.op);
  for (const int part : {node.detail, node.args[0], node.args[1], node.args[2]}) hash = hash * kOddMultiplier + part;
  return hash;
}

ExprBuilder::ExprBuilder(const BehavioralExpr& expr) : expr_(expr) {
  // Both indices are filled again, so that nodes and operands added later are matched against
  // those already there.
  for (size_t index = 0; index < expr.nodes.size(); ++index) nodeIndex_.emplace(expr.nodes[index], index);
  for (size_t index = 0; index < expr.operands.size(); ++index)
    operandIndex_.emplace(expr.operands[index].Text(), index);
}

ExprTerm ExprBuilder::Term(int node) const {
  // An absent argument reads as 0, and a constant node becomes a plain number again, so that
  // folding can go on with it.
  if (node == ExprNode::kNone) return 0;
  return expr_.nodes[node].op == ExprOp::kConstant ? ExprTerm(expr_.nodes[node].constant) : ExprTerm::OfNode(node);
}

int ExprBuilder::NodeOf(ExprTerm term) { return term.IsConstant() ? Intern({.constant = term.constant}) : term.node; }

int ExprBuilder::Intern(const ExprNode& node) {
  // The size before the push is the number of the new node; for an equal node emplace changes
  // nothing and yields the old number.
  const auto [entry, isNew] = nodeIndex_.emplace(node, expr_.nodes.size());
  if (isNew) expr_.nodes.push_back(node);
  return entry->second;
}

ExprTerm ExprBuilder::Emit(ExprOp op, int detail, std::initializer_list<ExprTerm> arguments) {
  ExprNode node = {.op = op, .detail = detail};
  // Constants may become nodes here, which puts them before the node that uses them. Slots without
  // an argument stay kNone. The array has room for three arguments, and nothing checks for more.
  std::ranges::transform(arguments, node.args.begin(), [this](ExprTerm term) { return NodeOf(term); });
  return ExprTerm::OfNode(Intern(node));
}

ExprTerm ExprBuilder::Operand(ExprOperand operand) {
  const auto [entry, isNew] = operandIndex_.emplace(operand.Text(), expr_.operands.size());
  if (isNew) expr_.operands.push_back(std::move(operand));
  return Emit(ExprOp::kOperand, entry->second, {});
}

ExprTerm ExprBuilder::Add(ExprTerm a, ExprTerm b) {
  if (a.IsConstant() && b.IsConstant()) return a.constant + b.constant;
  if (a.Is(0)) return b;
  return b.Is(0) ? a : Emit(ExprOp::kAdd, 0, {a, b});
}

ExprTerm ExprBuilder::Subtract(ExprTerm a, ExprTerm b) {
  if (a.IsConstant() && b.IsConstant()) return a.constant - b.constant;
  // Going through Negate lets 0-(-x) become x.
  if (a.Is(0)) return Negate(b);
  return b.Is(0) ? a : Emit(ExprOp::kSubtract, 0, {a, b});
}

ExprTerm ExprBuilder::Multiply(ExprTerm a, ExprTerm b) {
  if (a.IsConstant() && b.IsConstant()) return a.constant * b.constant;
  // A lone constant moves to the front, so the tests below cover both sides, and x*2 and 2*x
  // become the same node.
  if (b.IsConstant()) std::swap(a, b);
  if (a.Is(0)) return 0;
  if (a.Is(-1)) return Negate(b);
  return a.Is(1) ? b : Emit(ExprOp::kMultiply, 0, {a, b});
}

ExprTerm ExprBuilder::Divide(ExprTerm a, ExprTerm b) {
  // Among constants a division by zero stays infinite, so that a parameter which depends on it can be refused.
  if (a.IsConstant() && b.IsConstant()) return a.constant / b.constant;
  // A constant 0 on top gives 0 whatever value b takes later.
  return a.Is(0) || b.Is(1) ? a : Emit(ExprOp::kDivide, 0, {a, b});
}

ExprTerm ExprBuilder::SlopeDivide(ExprTerm a, ExprTerm b) {
  if (a.Is(0) || b.Is(0)) return 0;
  // The divisor is not 0 here. Its reciprocal becomes a factor, so a/4 turns into 0.25*a, and
  // Multiply can fold it further.
  return b.IsConstant() ? Multiply(1 / b.constant, a) : Emit(ExprOp::kSlopeDivide, 0, {a, b});
}

ExprTerm ExprBuilder::Negate(ExprTerm a) {
  if (a.IsConstant()) return -a.constant;
  // The reference is used only before Emit, which may grow the vector and move its nodes.
  const ExprNode& node = expr_.nodes[a.node];
  return node.op == ExprOp::kNegate ? Term(node.args[0]) : Emit(ExprOp::kNegate, 0, {a});
}

ExprTerm ExprBuilder::Power(ExprTerm base, ExprTerm exponent) {
  if (base.IsConstant() && exponent.IsConstant()) return RealPow(base.constant, exponent.constant);
  // Small whole exponents become products, and x^3 shares its x*x with x^2. Other exponents, such
  // as 4 or 0.5, stay calls of pow.
  if (exponent.Is(0)) return 1;
  if (exponent.Is(1)) return base;
  if (exponent.Is(2)) return Multiply(base, base);
  if (exponent.Is(3)) return Multiply(Multiply(base, base), base);
  return Emit(ExprOp::kFunction, static_cast<int>(FunctionCode::kPow), {base, exponent});
}

ExprTerm ExprBuilder::Logical(TokenKind kind, ExprTerm a, ExprTerm b) {
  if (a.IsConstant() && b.IsConstant()) return ApplyLogicalOperator(kind, a.constant, b.constant);
  return Emit(ExprOp::kLogical, kind, {a, b});
}

ExprTerm ExprBuilder::If(ExprTerm condition, ExprTerm then, ExprTerm otherwise) {
  if (condition.IsConstant()) return IsTrue(condition.constant) ? then : otherwise;
  // When both branches are the same number the condition no longer matters.
  if (then.IsConstant() && otherwise.Is(then.constant)) return then;
  return Emit(ExprOp::kIf, 0, {condition, then, otherwise});
}

ExprTerm ExprBuilder::Call(FunctionCode code, std::span<const ExprTerm> arguments) {
  // At least one argument is required; a missing second or third one reads as 0.
  const ExprTerm a = arguments[0];
  const ExprTerm b = arguments.size() > 1 ? arguments[1] : 0;
  const ExprTerm c = arguments.size() > 2 ? arguments[2] : 0;
  // These cases have folding rules of their own, which can help even when only some arguments are
  // constant.
  switch (code) {
    case FunctionCode::kIdentity: return a;
    case FunctionCode::kNegate: return Negate(a);
    case FunctionCode::kSquare: return Multiply(a, a);
    case FunctionCode::kPow: return Power(a, b);
    case FunctionCode::kIf: return If(a, b, c);
    case FunctionCode::kTable: return Table(a, arguments.subspan(1));
    default: break;
  }
  if (AllConstant(arguments)) return ApplyFiniteFunction(code, a.constant, b.constant, c.constant);
  const int detail = static_cast<int>(code);
  // Only the arguments given are emitted, so an absent one leaves kNone in its slot and adds no
  // constant node.
  if (arguments.size() == 1) return Emit(ExprOp::kFunction, detail, {a});
  return arguments.size() == 2 ? Emit(ExprOp::kFunction, detail, {a, b}) : Emit(ExprOp::kFunction, detail, {a, b, c});
}

ExprTerm ExprBuilder::Table(ExprTerm x, std::span<const ExprTerm> pairs) {
  // Constant points may come in any order, as FromPairs sorts them. Points that are expressions
  // keep their given order, so their x must ascend.
  if (!AllConstant(pairs)) return TableOfExpressions(x, pairs);
  std::vector<double> numbers;
  for (const ExprTerm term : pairs) numbers.push_back(KeepFinite(term.constant));
  ExprTable table = ExprTable::FromPairs(numbers);
  // A constant x is looked up at once, and the table is not stored.
  if (x.IsConstant()) return LookUpExprTable(table, x.constant).value;
  expr_.tables.push_back(std::move(table));
  return Emit(ExprOp::kTable, static_cast<int>(expr_.tables.size()) - 1, {x});
}

ExprTerm ExprBuilder::TableOfExpressions(ExprTerm x, std::span<const ExprTerm> pairs) {
  // To the left of the first point the value is flat at y1. A single pair skips the loop and gives
  // y1 everywhere.
  ExprTerm value = pairs[1];
  for (size_t k = 0; k + 3 < pairs.size(); k += 2) {
    const ExprTerm slope = Divide(Subtract(pairs[k + 3], pairs[k + 1]), Subtract(pairs[k + 2], pairs[k]));
    const ExprTerm onSegment = Add(pairs[k + 1], Multiply(slope, Subtract(x, pairs[k])));
    // Each round wraps the earlier segments in a new If. For (0,0), (1,10), (3,20) the second
    // round gives 10+5*(x-1) from x=1 on, so x=2 yields 15; the If after the loop gives 20 from
    // x=3 on.
    value = If(Logical(PT_LT, x, pairs[k]), value, onSegment);
  }
  return If(Logical(PT_LT, x, pairs[pairs.size() - 2]), value, pairs.back());
}

std::shared_ptr<const BehavioralExpr> ExprBuilder::Finish(ExprTerm value) {
  // This must precede NodesNeededFor, as a constant value may add its node only now.
  const int root = NodeOf(value);
  const std::vector<bool> needed = expr_.NodesNeededFor({root});
  auto result = std::make_shared<BehavioralExpr>();
  // All tables are copied, so the table numbers in the nodes need no change.
  result->tables = expr_.tables;
  std::vector<int> renumbered(needed.size());
  for (size_t index = 0; index < needed.size(); ++index) {
    if (!needed[index]) continue;
    ExprNode node = expr_.nodes[index];
    for (int& argument : node.args) {
      // An argument of a needed node is needed too and comes earlier, so its new number is already
      // set. If nodes 0, 2 and 3 are kept, they become 0, 1 and 2.
      if (argument != ExprNode::kNone) argument = renumbered[argument];
    }
    if (node.op == ExprOp::kOperand) {
      result->operands.push_back(expr_.operands[node.detail]);
      // Operands are numbered anew in the order of their nodes, so operand numbers from the
      // builder do not apply to the result.
      node.detail = static_cast<int>(result->operands.size()) - 1;
    }
    renumbered[index] = static_cast<int>(result->nodes.size());
    result->nodes.push_back(node);
  }
  result->root = renumbered[root];
  return result;
}

}  // namespace orvane
