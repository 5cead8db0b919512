// Builds the nodes of a waveform expression. It folds constants, drops neutral operands and gives each node its unit.
#pragma once

#include <complex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "waveform/expr/units.h"
#include "waveform/expr/wave_program.h"

namespace orvane {

// Ends a compile; the text is the message for the user.
struct WaveExprError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The expression is too deep or too large, or has a shape that no rule covers.
struct WaveInternalError : WaveExprError {
  WaveInternalError() : WaveExprError("Internal Error") {}
};

// Nodes may be shared, and an operand always comes before the nodes that use it.
class WaveTree {
 public:
  WaveTree(WaveLanguage language, const CRawData& data);

  bool IsComplex() const { return language_ == WaveLanguage::kComplex; }
  // Real data of a noise analysis, whose voltages and currents are densities.
  bool IsNoise() const { return noise_; }
  const WaveNode& operator[](NodeId id) const { return entries_[id].node; }
  const Unit& UnitOfNode(NodeId id) const { return entries_[id].unit; }
  Unit UnitOfVariable(std::size_t variable) const;
  bool IsConstant(NodeId id) const { return (*this)[id].kind == NodeKind::kConstant; }
  bool IsConstant(NodeId id, double value) const { return IsConstant(id) && (*this)[id].value == value; }

  NodeId Constant(std::complex<double> value, const Unit& unit = {});
  NodeId Variable(std::size_t variable, std::size_t step);
  NodeId Slope(std::size_t variable, std::size_t step);
  NodeId Binary(TokenKind op, NodeId a, NodeId b);
  NodeId Call(FunctionCode function, std::vector<NodeId> arguments);
  NodeId TableSlope(std::vector<NodeId> arguments);

 private:
  struct Entry {
    WaveNode node;
    Unit unit;
    int depth = 0;
  };

  NodeId Add(WaveNode node, const Unit& unit);
  bool IsPlain(NodeId id, double value) const { return IsConstant(id, value) && UnitOfNode(id).IsNone(); }
  std::optional<NodeId> Simplify(TokenKind op, NodeId a, NodeId b);
  std::optional<std::complex<double>> FoldCall(FunctionCode function, const std::vector<NodeId>& arguments) const;
  Unit FirstUnit(std::span<const NodeId> ids) const;
  Unit UnitOfPower(NodeId base, NodeId exponent) const;
  Unit UnitOfBinary(TokenKind op, NodeId a, NodeId b) const;
  Unit UnitOfCall(FunctionCode function, std::span<const NodeId> arguments) const;

  WaveLanguage language_;
  const CRawData& data_;
  bool noise_;
  std::vector<Entry> entries_;
};

}  // namespace orvane
