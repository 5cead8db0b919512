/*
 * Builds expression nodes from the leaves up and simplifies them as they are added. Binary and
 * Call first work out the unit, then try to fold constants or to reuse an operand, and append a
 * node through Add only when neither works. The id they return may therefore belong to an older
 * node, and callers must go on with that id. Since operands must exist before their reader, ids
 * are also an order of evaluation.
 */
#include "waveform/expr/wave_tree.h"

#include <algorithm>

#include "waveform/expr/wave_operations.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using enum FunctionCode;

// Bound the stack that differentiation takes, and the memory that nested user functions can ask for.
constexpr int kMaxDepth = 5000;
constexpr std::size_t kMaxNodes = 500'000;

}  // namespace

// Only a tree of the real language treats noise data as densities.
WaveTree::WaveTree(WaveLanguage language, const CRawData& data)
    : language_(language), data_(data), noise_(language == WaveLanguage::kReal && data.IsNoise()) {}

// A leaf has depth 0 and any other node one more than its deepest operand. Storing the depth with
// the node means that no walk down the tree is needed, and both limits are checked before anything
// is appended.
NodeId WaveTree::Add(WaveNode node, const Unit& unit) {
  int depth = 0;
  for (const NodeId operand : node.operands) depth = std::max(depth, entries_[operand].depth + 1);
  if (depth > kMaxDepth || entries_.size() >= kMaxNodes) throw WaveInternalError();
  entries_.push_back({std::move(node), unit, depth});
  return entries_.size() - 1;
}

NodeId WaveTree::Constant(std::complex<double> value, const Unit& unit) { return Add({.value = value}, unit); }

NodeId WaveTree::Variable(std::size_t variable, std::size_t step) {
  return Add({.kind = NodeKind::kVariable, .variable = variable, .step = step}, UnitOfVariable(variable));
}

// The slope is taken along variable 0, the abscissa, so a voltage over time gets volts per second.
NodeId WaveTree::Slope(std::size_t variable, std::size_t step) {
  return Add({.kind = NodeKind::kSlope, .variable = variable, .step = step},
             UnitOfVariable(variable) * UnitInverse(UnitOfVariable(0)));
}

// The unit is worked out before folding, so that a folded constant keeps it. Real expressions fold
// on the real parts alone.
NodeId WaveTree::Binary(TokenKind op, NodeId a, NodeId b) {
  if (IsComplex() && IsLogicalOperator(op)) throw WaveInternalError();
  const Unit unit = UnitOfBinary(op, a, b);
  if (IsConstant(a) && IsConstant(b)) {
    const std::complex<double> left = (*this)[a].value;
    const std::complex<double> right = (*this)[b].value;
    if (IsComplex()) return Constant(ApplyWaveOperator(op, left, right), unit);
    return Constant(ApplyWaveOperator(op, left.real(), right.real()), unit);
  }
  if (const auto simpler = Simplify(op, a, b)) return *simpler;
  return Add({.kind = NodeKind::kOperator, .op = op, .operands = {a, b}}, unit);
}

// Binary has already folded pairs of constants, so at most one operand is constant here. An empty
// result means that no rule applies and an operator node is needed.
std::optional<NodeId> WaveTree::Simplify(TokenKind op, NodeId a, NodeId b) {
  switch (op) {
    case PT_PLUS:
      if (IsConstant(a, 0)) return b;
      if (IsConstant(b, 0)) return a;
      break;
    case PT_MINUS:
      if (IsConstant(a, 0)) return Call(kNegate, {b});
      if (IsConstant(b, 0)) return a;
      break;
    case PT_TIMES:
      if (IsConstant(a, 0) || IsConstant(b, 0)) return Constant(0);
      // A factor of 1 drops out only if it has no unit: 1 volt times a current must stay a product
      // to come out as a power.
      if (IsPlain(a, 1)) return b;
      if (IsPlain(b, 1)) return a;
      break;
    case PT_DIVIDE:
      if (IsConstant(a, 0) || IsPlain(b, 1)) return a;
      break;
    case PT_POWER:
      if (IsConstant(b, 0)) return Constant(1);
      if (IsConstant(b, 1)) return a;
      // Squares and square roots become calls, which also gives them their units through
      // UnitOfCall.
      if (IsConstant(b, 2)) return Call(kSquare, {a});
      if (IsConstant(b, 0.5)) return Call(kSqrt, {a});
      break;
    default: break;
  }
  return std::nullopt;
}

// A power takes the path of the operator and so gets the same simplifications. An if with a
// constant condition returns the chosen branch; the other one stays in the tree, but if nothing
// else reads it, no instruction is emitted for it. The unit must be computed before the arguments
// are moved into the node.
NodeId WaveTree::Call(FunctionCode function, std::vector<NodeId> arguments) {
  if (function == kIdentity) return arguments[0];
  if (function == kPow) return Binary(PT_POWER, arguments[0], arguments[1]);
  if (function == kIf && IsConstant(arguments[0])) return arguments[IsTrue((*this)[arguments[0]].value.real()) ? 1 : 2];
  const Unit unit = UnitOfCall(function, arguments);
  if (const auto value = FoldCall(function, arguments)) return Constant(*value, unit);
  return Add({.kind = NodeKind::kCall, .function = function, .operands = std::move(arguments)}, unit);
}

// Gives a value only if all arguments are constant. Complex functions are folded on their first
// argument alone.
std::optional<std::complex<double>> WaveTree::FoldCall(FunctionCode function,
                                                       const std::vector<NodeId>& arguments) const {
  std::vector<double> values;
  for (const NodeId argument : arguments) {
    if (!IsConstant(argument)) return std::nullopt;
    values.push_back((*this)[argument].value.real());
  }
  if (IsComplex()) return ComplexFunctionValue(function, (*this)[arguments[0]].value);
  const std::span<const double> all = values;
  // A table whose lookup yields nothing is left as a call instead of being folded.
  if (function == kTable && !LookUpTable(all[0], all.subspan(1))) return std::nullopt;
  return ClampWaveValue(ApplyFunction(function, all));
}

NodeId WaveTree::TableSlope(std::vector<NodeId> arguments) {
  return Add({.kind = NodeKind::kTableSlope, .operands = std::move(arguments)}, {});
}

// In noise data a voltage is in volts per root hertz, hence the power of -0.5. Variable 0 is the
// abscissa and keeps its own unit.
Unit WaveTree::UnitOfVariable(std::size_t variable) const {
  const Quantity quantity = data_.Variables()[variable].quantity;
  const Unit unit = UnitOf(quantity);
  const bool isDensity = noise_ && variable != 0 && (quantity == Quantity::kVoltage || quantity == Quantity::kCurrent);
  return isDensity ? unit * Unit::Of(Unit::kHertz, -0.5) : unit;
}

// Lets a plain number take on the unit of its neighbour: 1 + V(a) is in volts. If several operands
// have units, the first one counts.
Unit WaveTree::FirstUnit(std::span<const NodeId> ids) const {
  for (const NodeId id : ids) {
    if (!UnitOfNode(id).IsNone()) return UnitOfNode(id);
  }
  return {};
}

// Only a constant real exponent gives a definite unit: V(a) to the power 2 is in volts squared,
// while V(a) to the power V(b) gets none.
Unit WaveTree::UnitOfPower(NodeId base, NodeId exponent) const {
  const std::complex<double> power = (*this)[exponent].value;
  return IsConstant(exponent) && power.imag() == 0 ? UnitPower(UnitOfNode(base), power.real()) : Unit{};
}

Unit WaveTree::UnitOfBinary(TokenKind op, NodeId a, NodeId b) const {
  switch (op) {
    case PT_PLUS:
    case PT_MINUS: return FirstUnit(std::array{a, b});
    case PT_TIMES: return UnitOfNode(a) * UnitOfNode(b);
    case PT_DIVIDE: return UnitOfNode(a) * UnitInverse(UnitOfNode(b));
    case PT_POWER: return UnitOfPower(a, b);
    default: return {};
  }
}

Unit WaveTree::UnitOfCall(FunctionCode function, std::span<const NodeId> arguments) const {
  switch (function) {
    case kSqrt: return UnitPower(UnitOfNode(arguments[0]), 0.5);
    case kCbrt: return UnitPower(UnitOfNode(arguments[0]), 1.0 / 3);
    case kSquare: return UnitPower(UnitOfNode(arguments[0]), 2);
    case kPwr:
    case kPwrs: return UnitOfPower(arguments[0], arguments[1]);
    case kNegate:
    case kAbs:
    case kUramp:
    case kInt:
    case kRound:
    case kFloor:
    case kCeil:
    case kRe:
    case kIm:
    case kConj:
    case kMin:
    case kMax:
    case kHypot:
    case kLimit: return FirstUnit(arguments);
    // The condition is skipped, since its unit says nothing about the result.
    case kIf: return FirstUnit(arguments.subspan(1));
    // The slope of a limited value has the unit of that value divided by that of the abscissa.
    case kLimitSlope: return FirstUnit(arguments.first(3)) * UnitInverse(UnitOfVariable(0));
    default: return {};
  }
}

}  // namespace orvane
