// The symbol by which a sheet stands in its parent: opened in the symbol editor, and written when it has none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

class CAscDoc;

// "Open this Sheet's Symbol": opens the symbol, or offers to write one from the sheet's ports.
void OpenSheetSymbol(CAscDoc& document);

// The file of a block's own symbol: the sheet's path with ".asy" for its extension.
std::string BlockSymbolPath(std::string_view sheetPath);

struct BlockSymbolText {
  std::string text;     // The lines of the .asy file.
  std::string problem;  // Why there is none.
};
// A box with the inputs on the left and the other ports on the right, each side sorted by name. The sheet is not
// changed.
BlockSymbolText WriteBlockSymbolText(const std::vector<SchFlag>& flags, bool projectMode);

}  // namespace orvane
