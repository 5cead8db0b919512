// The parser of both waveform languages.
#pragma once

#include <string_view>

#include "waveform/expr/wave_tree.h"

namespace orvane {

// Builds the text's nodes in `tree` and returns the root. Throws WaveExprError.
NodeId ParseWaveExpr(std::string_view text, WaveTree& tree, CRawData& data, const WaveExprOptions& options);

}  // namespace orvane
