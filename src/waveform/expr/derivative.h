// The rules of d(): only the slopes of stored variables are left to finite differences.
#pragma once

#include "waveform/expr/wave_tree.h"

namespace orvane {

// The node of the derivative with respect to the abscissa. Throws WaveExprError where there is no rule.
NodeId Differentiate(WaveTree& tree, NodeId node);

// Thrown for a d() inside a d().
struct DoubleDifferentiationError : WaveExprError {
  DoubleDifferentiationError() : WaveExprError("Double differentiation is not supported.") {}
};

}  // namespace orvane
