/*
 * Looks up in the raw data what an expression names and adds nodes for it to the tree, or throws
 * with the name when it is not there. A variable that is found goes through Variable, which checks
 * the step and, when frozen, puts in a single value instead of a variable node. Voltages between
 * two nodes use the same Combine as the parser's + and -, so noise follows one rule in both.
 */
#include "waveform/expr/wave_operands.h"

#include <numbers>

#include "foundation/format.h"
#include "foundation/text.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using enum FunctionCode;

constexpr std::string_view kUnknownVoltage = "Unknown voltage requested: ";

// Steps count from 1, so a step equal to the count is still valid. Step 0 asks for none and is
// kept out by the caller.
void RequireStep(CRawData& data, std::size_t step) {
  const std::size_t count = data.CountSteps();
  if (count == 0) throw WaveExprError("Invalid @step request:\n   This data set does not contain steps.\n");
  if (count < step) {
    throw WaveExprError(
        Format("Invalid @step request:\n   This data set only contains %d steps, not %d.\n", count, step));
  }
}

}  // namespace

NodeId WaveOperands::FromToken(const WaveToken& token) {
  switch (token.operand) {
    case OperandKind::kNumber: return tree_.Constant(token.value, token.unit);
    case OperandKind::kNodeVoltage: return VoltageBetween(token.text, token.step);
    case OperandKind::kCurrent: return RequireVariable(token, "Unknown current requested: ");
    case OperandKind::kDeviceVoltage: return RequireVariable(token, "Unknown device voltage: ");
    case OperandKind::kNetworkParameter: return RequireVariable(token, "Unknown S-parameter requested: ");
    // Stands for kAbscissa. A kName has to be resolved before, or it would become the abscissa
    // here.
    default: return Variable(0, 0);
  }
}

NodeId WaveOperands::Variable(std::size_t variable, std::size_t step) {
  if (step != 0) RequireStep(data_, step);
  if (!frozen_) return tree_.Variable(variable, step);
  double value = 0;
  if (variable != 0 && !data_.IsComplex()) {
    // The trace is marked before the load that is to bring it in. If its column is empty the value
    // stays 0, as it does for the abscissa and for complex data.
    data_.MarkNeeded(variable);
    data_.LoadRawTraces();
    if (const RawColumn column = data_.Column(variable); !column.empty()) {
      // The step counts from 1 and StepRange from 0: "@3" takes the first point of range 2.
      value = column[step == 0 ? 0 : data_.StepRange(step - 1).first];
    }
  }
  return tree_.Constant(value, tree_.UnitOfVariable(variable));
}

std::optional<NodeId> WaveOperands::FindVariable(std::string_view name, std::size_t step) {
  const auto variable = data_.FindVariable(name);
  return variable ? std::optional(Variable(*variable, step)) : std::nullopt;
}

NodeId WaveOperands::RequireVariable(const WaveToken& token, std::string_view complaint) {
  if (const auto node = FindVariable(token.text, token.step)) return *node;
  throw WaveExprError(std::string(complaint).append(token.text));
}

NodeId WaveOperands::NodeVoltage(std::string_view node, std::size_t step, std::string_view complaint) {
  if (IsGroundNodeName(node)) return tree_.Constant(0, Unit::Of(Unit::kVolt));
  if (const auto found = FindVariable("V(" + std::string(node) + ")", step)) return *found;
  throw WaveExprError(std::string(complaint).append(node));
}

NodeId WaveOperands::VoltageBetween(std::string_view nodes, std::size_t step) {
  const std::size_t comma = nodes.find(',');
  const NodeId voltage = NodeVoltage(TrimBlanks(nodes.substr(0, comma)), step, kUnknownVoltage);
  // Without a comma, npos + 1 would wrap to 0 and make the whole text the reference. The reference
  // in "V(a,)" is empty, which leaves V(a).
  const std::string_view referenceName = comma == nodes.npos ? "" : TrimBlanks(nodes.substr(comma + 1));
  if (referenceName.empty()) return voltage;
  return Combine(tree_.IsNoise() ? PT_PLUS : PT_MINUS, voltage, NodeVoltage(referenceName, step, kUnknownVoltage));
}

NodeId WaveOperands::AliasVoltage(std::string_view alias) {
  return NodeVoltage(alias, 0, "Unknown device voltage from \"$\" alias: ");
}

std::optional<NodeId> WaveOperands::FindComplexName(std::string_view name) {
  if (EqualsNoCase(name, "i")) return tree_.Constant({0, 1});
  const bool hasFrequency = data_.Variables()[0].quantity == Quantity::kFrequency;
  if (name == "freq") {
    if (!hasFrequency) throw WaveExprError("Frequency isn't present in this dataset.");
    return Variable(0, 0);
  }
  if (!EqualsNoCase(name, "w") && !EqualsNoCase(name, "omega")) return std::nullopt;
  if (!hasFrequency) {
    throw WaveExprError("Angular Frequency, " + std::string(name) + ", isn't present in this dataset.");
  }
  // The constant carries 1/(s·Hz), so that the hertz of the frequency cancel and the product is in
  // s⁻¹.
  const Unit perSecondAndHertz = Unit::Of(Unit::kSecond, -1) * Unit::Of(Unit::kHertz, -1);
  return tree_.Binary(PT_TIMES, tree_.Constant(2 * std::numbers::pi, perSecondAndHertz), Variable(0, 0));
}

NodeId WaveOperands::Combine(TokenKind op, NodeId a, NodeId b) {
  // Beside a constant 0 the plain operator stays, so a - 0 keeps the sign of a, which the root
  // would drop. Otherwise 3 + 4 makes 5, and both 5 - 3 and 3 - 5 make 4.
  if (!tree_.IsNoise() || tree_.IsConstant(a, 0) || tree_.IsConstant(b, 0)) return tree_.Binary(op, a, b);
  if (op == PT_PLUS) return tree_.Call(kHypot, {a, b});
  const NodeId difference = tree_.Binary(PT_MINUS, tree_.Call(kSquare, {a}), tree_.Call(kSquare, {b}));
  return tree_.Call(kSqrt, {tree_.Call(kAbs, {difference})});
}

}  // namespace orvane
