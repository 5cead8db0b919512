// The netlist line of one instance: its name, its nodes by the rule of its letter, and its attribute fields.
#pragma once

#include <optional>
#include <string>

#include "schematic/files/lvs_element_line.h"
#include "schematic/files/net_names.h"
#include "schematic/files/project_element_line.h"
#include "schematic/files/sheet.h"

namespace orvane {

// Makes up nodes for the places on a line that nothing is connected to. None has the name of a net of the sheet.
class FillerNodes {
 public:
  explicit FillerNodes(const SchematicSheet& sheet, int firstNumber = 1) : sheet_(sheet), counter_(firstNumber - 1) {}

  // `format` makes the name of a number, such as "NC_%02d".
  std::string Next(const char* format);

 private:
  const SchematicSheet& sheet_;
  std::optional<NameSet> netNames_;  // Gathered when the first filler is needed.
  int counter_;                      // The last number given.
};

// The name of the subcircuit that a block is netlisted as.
std::string SubcircuitNameOfBlock(const SymbolData& symbol);

// How the lines of one sheet are written.
struct SheetLineOptions {
  const LvsLineOptions* lvs = nullptr;  // For a layout-versus-schematic checker, in place of a simulation.
  std::string folder;  // Of the top schematic, where the design environment's cells find their schematics.
  DesignScaling scaling;
  // The gate-bulk nets of the block being written, which its own blocks may pass on; null on the top sheet.
  const std::string* gateBp = nullptr;
  const std::string* gateBn = nullptr;
};

// The letter that the instance is netlisted by. In the design environment a cell whose schematic is found is a block,
// whatever its prefix.
char NetlistPrefix(const SchSymbolInst& instance, std::string_view folder);

// One line, or one for each member of an array of instances. Throws NetlistError.
void AppendElementLines(std::string& out, const SchematicSheet& sheet, const SchSymbolInst& instance,
                        FillerNodes& fillers, const SheetLineOptions& options = {});

}  // namespace orvane
