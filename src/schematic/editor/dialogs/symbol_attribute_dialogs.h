// The dialogs in which a symbol's attributes are edited: one attribute and its window, all of them in a grid, and the
// choice of an attribute to give a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/symbol_data.h"

namespace orvane {

struct SymbolAttributeText {
  std::string contents;  // Trimmed.
  Justification justification = Justification::kLeft;
};

// "Symbol Attribute": the value of one attribute and where its window puts it. The InstName's value is not edited
// here. Nothing after Cancel.
std::optional<SymbolAttributeText> EditSymbolAttribute(std::string_view attrName, std::string_view contents,
                                                       bool contentsEditable, Justification justification);

// "Symbol Attribute Editor": the symbol's values and its type. True when OK changed the symbol, which is then to be
// recorded as one undo step.
bool EditSymbolAttributes(SymbolData& symbol);

// "Attribute Window to Add": the attribute to show on the symbol. Nothing after Cancel or when none was chosen.
std::optional<int> ChooseAttributeWindow();

// The rows of the grid and of the window list, in order.
std::vector<int> SymbolAttributeIds(const SymbolData& symbol, bool listAll);
std::vector<int> WindowAttributeIds(bool listAll);

}  // namespace orvane
