// A behavioral or Laplace expression with its parameters resolved: a graph in which equal subexpressions are one node.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "expr/functions.h"
#include "expr/tokens.h"

namespace orvane {

// Something that the expression reads from the circuit.
struct ExprOperand {
  enum class Kind { kVoltage, kCurrent, kTime, kTemp, kX, kFreq, kS, kState };

  Kind kind = Kind::kVoltage;
  std::string name;   // of the node or the element, complete; else the quantity's own
  std::string probe;  // of a current: "i", "ic", "ib" ...
  int node = 0;       // of a voltage

  std::string Text() const;  // "v(out)", "ic(q1)", "time"
};

enum class ExprOp : uint8_t {
  kConstant,
  kOperand,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kSlopeDivide,  // 0 at a pole, where a slope tells Newton's method nothing
  kNegate,
  kLogical,
  kIf,
  kFunction,
  kTable,
  kTableSlope,
  // The functions with memory: ddt(x), idt(x, ic, reset), delay(x, t, tmax).
  kDdt,
  kIdt,
  kDelay,
  // Of such a function, which is its argument: how its value follows the present x, and its second argument.
  kMemoryGain,
  kMemorySecondGain,
};

constexpr bool HasMemory(ExprOp op) { return op >= ExprOp::kDdt && op <= ExprOp::kDelay; }

struct ExprNode {
  static constexpr int kNone = -1;

  ExprOp op = ExprOp::kConstant;
  int detail = 0;  // the operand, the TokenKind, the FunctionCode or the table
  std::array<int, 3> args = {kNone, kNone, kNone};
  double constant = 0;

  bool operator==(const ExprNode&) const = default;
};

// Straight lines through points of ascending x, flat beyond the ends.
struct ExprTable {
  // From x1, y1, x2, y2 ... in any order of x.
  static ExprTable FromPairs(std::span<const double> pairs);

  std::vector<double> x;
  std::vector<double> y;
};

class BehavioralExpr {
 public:
  std::vector<ExprOperand> operands;
  std::vector<ExprNode> nodes;  // arguments come before their users
  std::vector<ExprTable> tables;
  int root = 0;

  // Marks the nodes that the given ones are computed from, and those themselves.
  std::vector<bool> NodesNeededFor(const std::vector<int>& results) const;
  std::string Text() const;
};

}  // namespace orvane
