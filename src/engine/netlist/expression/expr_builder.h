// Puts expressions together. Constants are folded on the way, and cost no memory; equal subexpressions become one node.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/netlist/expression/behavioral_expr.h"

namespace orvane {

// A number, or a node of the expression in hand.
struct ExprTerm {
  ExprTerm(double value = 0) : constant(value) {}  // Implicit, so that numbers can stand in formulas.

  static ExprTerm OfNode(int node) {
    ExprTerm term;
    term.node = node;
    return term;
  }
  bool IsConstant() const { return node == ExprNode::kNone; }
  bool Is(double value) const { return IsConstant() && constant == value; }

  int node = ExprNode::kNone;
  double constant;
};

class ExprBuilder {
 public:
  ExprBuilder() = default;
  // Goes on from an expression, whose nodes and operands keep their numbers.
  explicit ExprBuilder(const BehavioralExpr& expr);

  const BehavioralExpr& Graph() const { return expr_; }
  ExprTerm Term(int node) const;
  int NodeOf(ExprTerm term);

  ExprTerm Operand(ExprOperand operand);
  ExprTerm Add(ExprTerm a, ExprTerm b);
  ExprTerm Subtract(ExprTerm a, ExprTerm b);
  ExprTerm Multiply(ExprTerm a, ExprTerm b);
  ExprTerm Divide(ExprTerm a, ExprTerm b);
  ExprTerm SlopeDivide(ExprTerm a, ExprTerm b);
  ExprTerm Negate(ExprTerm a);
  ExprTerm Power(ExprTerm base, ExprTerm exponent);
  ExprTerm Logical(TokenKind kind, ExprTerm a, ExprTerm b);
  ExprTerm If(ExprTerm condition, ExprTerm then, ExprTerm otherwise);
  ExprTerm Function(FunctionCode code, ExprTerm a) { return Call(code, {&a, 1}); }
  // Any function of BehavioralFunctionTable, with as many arguments as it takes.
  ExprTerm Call(FunctionCode code, std::span<const ExprTerm> arguments);
  // `pairs` is x1, y1, x2, y2 ..., and not empty.
  ExprTerm Table(ExprTerm x, std::span<const ExprTerm> pairs);
  // A node just as it is given.
  ExprTerm Emit(ExprOp op, int detail, std::initializer_list<ExprTerm> arguments);

  // The expression with this value, without the nodes and operands that it does not need.
  std::shared_ptr<const BehavioralExpr> Finish(ExprTerm value);

 private:
  struct NodeHash {
    size_t operator()(const ExprNode& node) const;
  };

  int Intern(const ExprNode& node);
  ExprTerm TableOfExpressions(ExprTerm x, std::span<const ExprTerm> pairs);

  BehavioralExpr expr_;
  std::unordered_map<ExprNode, int, NodeHash> nodeIndex_;
  std::unordered_map<std::string, int> operandIndex_;
};

// The derivative of the node `of` by an operand.
ExprTerm Differentiate(ExprBuilder& builder, int of, int operand);

}  // namespace orvane
