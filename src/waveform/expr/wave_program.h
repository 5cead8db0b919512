// A waveform expression as a list of operations on registers, which both evaluators run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "waveform/expr/wave_expr_options.h"
#include "waveform/expr/wave_node.h"

namespace orvane {

// A compiler's message as a window shows it: without the marks that bracket the part in error for the log.
std::string ShownExpressionError(std::string_view message);

class CRawData;

enum class WaveLanguage { kReal, kComplex };

struct WaveInstruction : WaveNode {
  NodeId result = 0;  // Never one of the operands.
};

struct WaveProgram {
  // Returns "" or the error message; after an error the program is empty.
  std::string Compile(std::string_view text, WaveLanguage language, CRawData& dataSet, const WaveExprOptions& options);
  void MarkNeeded() const;

  CRawData* data = nullptr;
  std::vector<WaveInstruction> instructions;  // The last one gives the expression's value.
  std::size_t registerCount = 0;
  std::string unitText;
};

}  // namespace orvane
