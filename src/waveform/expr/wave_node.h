// One operation of a waveform expression.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "expr/functions.h"
#include "expr/tokens.h"

namespace orvane {

// A node's place in its tree; in a compiled program, a register.
using NodeId = std::uint32_t;

enum class NodeKind : std::uint8_t {
  kConstant,
  kVariable,  // Variable 0 is the abscissa.
  kSlope,     // Of a variable, against the abscissa.
  kOperator,  // A binary one.
  kCall,
  kTableSlope,  // Of the segment that a table() with these operands is on.
};

struct WaveNode {
  NodeKind kind = NodeKind::kConstant;
  TokenKind op = PT_PLACEHOLDER;
  FunctionCode function = FunctionCode::kIdentity;
  std::vector<NodeId> operands;
  std::complex<double> value;
  std::size_t variable = 0;
  std::size_t step = 0;  // The n of "@n", counted from 1; 0 follows the point that is evaluated.
};

}  // namespace orvane
