// Turns a schematic and the blocks below it into the text of a netlist. All of these report their own problems, and
// bring the connectivity of the sheet that they are given up to date.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/lvs_element_line.h"
#include "schematic/files/schematic_file.h"
#include "schematic/files/sheet.h"

namespace orvane {

// Where the netlister finds the blocks, and how it tells of its progress.
struct NetlistContext {
  std::string folder;  // Of the top schematic.

  // The sheet of an open document, whose unsaved edits then count; null for any other path. May be empty.
  std::function<const SchematicSheet*(const std::string& path)> findOpenSheet = {};
  std::function<void(const std::string& text)> showStatus = {};

  // Whether a symbol that was not found is an error. Otherwise its instances are left out.
  bool requireAllSymbols = false;
  // What becomes of the schematic of a block that has malformed lines.
  DamagedSheets damagedSheets = DamagedSheets::kKept;

  // A netlist for a layout-versus-schematic checker, in place of one to simulate.
  std::optional<LvsLineOptions> lvs = {};
};

// A complete circuit, with one .subckt for each block.
std::optional<std::string> NetlistHierarchy(SchematicSheet& sheet, const NetlistContext& context);

// The sheet as a subcircuit whose pins are its nets 1, 2, 3 and so on. A ".subckt" directive without an ".ends" gives
// it another name than `defaultName`.
std::optional<std::string> NetlistSubcircuitFile(SchematicSheet& sheet, std::string_view defaultName,
                                                 const NetlistContext& context);

// The .subckt of one block alone, with the pins of its symbol.
std::optional<std::string> NetlistBlock(const SchematicSheet& sheet, const SymbolData& symbol);

// The inside of a block, from its open document or its file: a sheet of its own, with the symbol's pins as its ports
// and its connectivity built. None when it cannot be read.
std::optional<SchematicSheet> LoadBlockSheet(const std::string& path, const SymbolData& symbol,
                                             const NetlistContext& context);

}  // namespace orvane
