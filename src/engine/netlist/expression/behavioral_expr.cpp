/*
 * Writes an expression graph as text, makes lookup tables from pairs of numbers and finds the
 * nodes that a result depends on. Text and NodesNeededFor each need a single pass because
 * arguments stand before their users in the node vector. Text goes forward, so that the texts of
 * the arguments are ready; NodesNeededFor goes backward, so that a node's mark is final before it
 * is passed on.
 */
#include "engine/netlist/expression/behavioral_expr.h"

#include <algorithm>
#include <utility>

#include "foundation/format.h"

namespace orvane {
namespace {

// Shared nodes are written out at each use, which can grow without bound.
constexpr size_t kLongestText = 20000;

std::string_view OperatorText(const ExprNode& node) {
  constexpr std::string_view kLogical[] = {"&", "|", "^", "<", ">", "<=", ">=", "==", "!="};
  switch (node.op) {
    case ExprOp::kAdd: return "+";
    case ExprOp::kSubtract: return "-";
    case ExprOp::kMultiply: return "*";
    case ExprOp::kDivide: return "/";
    // The detail is a TokenKind, and the array must follow the order of those tokens from PT_AND
    // on.
    case ExprOp::kLogical: return kLogical[node.detail - PT_AND];
    default: return {};
  }
}

std::string_view FunctionName(const ExprNode& node) {
  switch (node.op) {
    case ExprOp::kNegate: return "-";
    case ExprOp::kIf: return "if";
    case ExprOp::kTable: return "table";
    case ExprOp::kDdt: return "ddt";
    case ExprOp::kIdt: return "idt";
    case ExprOp::kDelay: return "delay";
    default: break;
  }
  for (const BuiltinFunction& function : BehavioralFunctionTable()) {
    if (static_cast<int>(function.code) == node.detail) return function.name;
  }
  return "?";
}

std::string NodeText(const BehavioralExpr& expr, const ExprNode& node, const std::vector<std::string>& texts) {
  if (node.op == ExprOp::kConstant) return Format("%.15g", node.constant);
  if (node.op == ExprOp::kOperand) return expr.operands[node.detail].Text();
  // Brackets around every infix operation keep the grouping without regard to precedence: a+b*c
  // becomes (a+(b*c)).
  if (const std::string_view symbol = OperatorText(node); !symbol.empty()) {
    return "(" + texts[node.args[0]] + std::string(symbol) + texts[node.args[1]] + ")";
  }
  std::string text(FunctionName(node));
  char separator = '(';
  for (const int argument : node.args) {
    // The first argument is preceded by "(" and later ones by ",".
    if (argument != ExprNode::kNone) text += std::exchange(separator, ',') + texts[argument];
  }
  if (node.op == ExprOp::kTable) {
    const ExprTable& table = expr.tables[node.detail];
    for (size_t k = 0; k < table.x.size(); ++k) text += Format(",%.15g,%.15g", table.x[k], table.y[k]);
  }
  return text + ")";
}

}  // namespace

ExprTable ExprTable::FromPairs(std::span<const double> pairs) {
  std::vector<std::pair<double, double>> points;
  for (size_t k = 0; k + 1 < pairs.size(); k += 2) points.emplace_back(pairs[k], pairs[k + 1]);
  // Only x is compared, and points of equal x keep their given order, so a step from (1,0) to
  // (1,5) keeps its direction.
  std::ranges::stable_sort(points, {}, &std::pair<double, double>::first);
  ExprTable table;
  for (const auto& [x, y] : points) {
    table.x.push_back(x);
    table.y.push_back(y);
  }
  return table;
}

std::string ExprOperand::Text() const {
  // ExprBuilder also uses this text as the key of an operand, so operands that differ must differ
  // in it.
  if (kind == Kind::kVoltage) return "v(" + name + ")";
  return kind == Kind::kCurrent ? probe + "(" + name + ")" : name;
}

std::vector<bool> BehavioralExpr::NodesNeededFor(const std::vector<int>& results) const {
  std::vector<bool> needed(nodes.size());
  for (const int result : results) needed[result] = true;
  for (size_t index = nodes.size(); index-- > 0;) {
    if (!needed[index]) continue;
    for (const int argument : nodes[index].args) {
      if (argument != ExprNode::kNone) needed[argument] = true;
    }
  }
  return needed;
}

std::string BehavioralExpr::Text() const {
  std::vector<std::string> texts;
  for (const ExprNode& node : nodes) {
    std::string text = NodeText(*this, node, texts);
    // The cut is made before any user copies the text; nested squares would otherwise double it at
    // each level.
    texts.push_back(text.size() <= kLongestText ? std::move(text) : "...");
  }
  return texts[root];
}

}  // namespace orvane
