// "Navigate/Edit Schematic Block": the name and parameters of an instance of a block, and the ways into it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace orvane {

class CAscDoc;

struct BlockFields {
  std::string symbolPath;
  std::string schematicPath;  // Its button shows only when the file exists.
  std::string parameters;     // The SpiceLine.
  std::string instanceName;
  bool nameVisible = false;
  bool parametersVisible = false;
};

enum class BlockExit { kOk, kOpenSymbol, kOpenSchematic };

struct BlockEdit {
  BlockFields fields;  // The texts trimmed.
  BlockExit exit = BlockExit::kOk;
  std::string chosenInstance;  // The member of an array whose schematic is to open.
};

// Nothing after Cancel.
std::optional<BlockEdit> EditBlock(const BlockFields& fields);

// Runs the dialog for an instance of the sheet, stores what was changed as one undo step, and opens the symbol or the
// schematic that was asked for.
void EditBlockInstance(CAscDoc& document, std::size_t instanceIndex);

}  // namespace orvane
