/*
 * Turns the text of a waveform expression into a flat list of register instructions. Compile has
 * the parser fill a temporary WaveTree, finds the last reader of each value, then walks the nodes
 * in id order and gives each live one a register. Both passes rely on operands having lower ids
 * than their readers.
 */
#include "waveform/expr/wave_program.h"

#include "waveform/expr/wave_parser.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

constexpr NodeId kUnused = UINT32_MAX;

// For each node up to the root, the last node that reads it; kUnused for those that the root does not depend on.
std::vector<NodeId> LastReaders(const WaveTree& tree, NodeId root) {
  // The walk goes down from the root, so the first reader to claim an operand is the one with the
  // highest id.
  std::vector<NodeId> lastReader(root + 1, kUnused);
  lastReader[root] = root;
  for (NodeId id = root + 1; id-- > 0;) {
    if (lastReader[id] == kUnused) continue;
    for (const NodeId operand : tree[id].operands) {
      if (lastReader[operand] == kUnused) lastReader[operand] = id;
    }
  }
  return lastReader;
}

// Registers are reused as soon as their value has been read, so that a block's registers stay in the cache.
void EmitInstructions(const WaveTree& tree, NodeId root, WaveProgram& program) {
  std::vector<NodeId> lastReader = LastReaders(tree, root);
  std::vector<NodeId> registerOf(root + 1);
  std::vector<NodeId> freeRegisters;
  for (NodeId id = 0; id <= root; ++id) {
    if (lastReader[id] == kUnused) continue;
    if (freeRegisters.empty()) freeRegisters.push_back(program.registerCount++);
    registerOf[id] = freeRegisters.back();
    freeRegisters.pop_back();
    // The result takes its register before the operands give theirs back, so the two never
    // coincide: for a + b, a gets 0, b gets 1 and the sum gets 2; only then are 0 and 1 free
    // again.
    WaveInstruction& instruction = program.instructions.emplace_back(WaveInstruction{tree[id], registerOf[id]});
    for (NodeId& operand : instruction.operands) {
      // Clearing the entry keeps x * x from freeing the register of x twice.
      if (lastReader[operand] == id) {
        freeRegisters.push_back(registerOf[operand]);
        lastReader[operand] = kUnused;
      }
      operand = registerOf[operand];
    }
  }
}

}  // namespace

// Both marks take the same number of bytes, so one size skips either.
std::string ShownExpressionError(std::string_view message) {
  std::string shown;
  for (std::size_t at = 0; at < message.size();) {
    const std::string_view rest = message.substr(at);
    if (rest.starts_with("«") || rest.starts_with("»")) {
      at += std::string_view("«").size();
    } else {
      shown += message[at++];
    }
  }
  return shown;
}

std::string WaveProgram::Compile(std::string_view text, WaveLanguage language, CRawData& dataSet,
                                 const WaveExprOptions& options) {
  *this = {.data = &dataSet};
  try {
    // Thrown inside the try block, so the caller receives it as a message.
    if (dataSet.IsComplex() != (language == WaveLanguage::kComplex)) throw WaveInternalError();
    WaveTree tree(language, dataSet);
    const NodeId root = ParseWaveExpr(text, tree, dataSet, options);
    EmitInstructions(tree, root, *this);
    unitText = UnitDisplayText(tree.UnitOfNode(root));
  } catch (const WaveExprError& error) {
    return error.what();
  }
  MarkNeeded();
  return "";
}

// Works from the final instructions, so a variable that folding removed, as in 0 * V(a), is not
// marked here.
void WaveProgram::MarkNeeded() const {
  for (const WaveInstruction& instruction : instructions) {
    if (instruction.kind == NodeKind::kVariable || instruction.kind == NodeKind::kSlope) {
      data->MarkNeeded(instruction.variable);
    }
  }
}

}  // namespace orvane
