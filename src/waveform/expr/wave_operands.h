// Turns the probes and variables that a waveform expression names into nodes.
#pragma once

#include <optional>
#include <string_view>

#include "waveform/expr/wave_lexer.h"

namespace orvane {

// Its errors are thrown as WaveExprError.
class WaveOperands {
 public:
  // `frozen`: for the text of a parameter, which is one number; a variable stands for its first real value.
  WaveOperands(WaveTree& tree, CRawData& data, bool frozen) : tree_(tree), data_(data), frozen_(frozen) {}

  bool Frozen() const { return frozen_; }

  // A token of any operand kind but kName.
  NodeId FromToken(const WaveToken& token);
  std::optional<NodeId> FindVariable(std::string_view name, std::size_t step = 0);
  // The voltage of the node that "$" stands for.
  NodeId AliasVoltage(std::string_view alias);
  // "freq", "w", "omega" and "i" of the complex language.
  std::optional<NodeId> FindComplexName(std::string_view name);
  // a + b or a - b. Noise densities are uncorrelated, so it is their squares that add.
  NodeId Combine(TokenKind op, NodeId a, NodeId b);

 private:
  NodeId Variable(std::size_t variable, std::size_t step);
  NodeId RequireVariable(const WaveToken& token, std::string_view complaint);
  NodeId NodeVoltage(std::string_view node, std::size_t step, std::string_view complaint);
  NodeId VoltageBetween(std::string_view nodes, std::size_t step);

  WaveTree& tree_;
  CRawData& data_;
  bool frozen_;
};

}  // namespace orvane
