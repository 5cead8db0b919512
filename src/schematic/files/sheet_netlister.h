// Writes the element lines of one sheet, and gathers what the rest of the netlist must then provide.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "schematic/files/element_line.h"
#include "schematic/files/sheet.h"

namespace orvane {

// Ends a netlisting. The message is for the user, and empty when they have been told already.
struct NetlistError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the lines written so far refer to.
struct NetlistNeeds {
  std::vector<const SymbolData*> blocks;  // In order of first use.
  // The design environment's cells whose definitions come from the project's libraries.
  std::vector<const SymbolData*> subcircuits;
  std::vector<std::string> libraryFiles;
  std::string elementLetters;  // Each letter once.

  // Adds what the other needs and these do not, in its order.
  void Add(const NetlistNeeds& other);
};

enum class ExteriorParts { kWritten, kLeftOut };

// The sheet's connectivity must be up to date. The user is offered the deletion of instances that lie on their twins.
// Throws NetlistError.
void NetlistSheet(SchematicSheet& sheet, ExteriorParts exteriorParts, NetlistNeeds& needs, std::string& out,
                  const SheetLineOptions& options = {});

// Throws NetlistError for a bus or an array with more members than can be written.
void RequireSaneBusWidth(std::string_view name);

}  // namespace orvane
