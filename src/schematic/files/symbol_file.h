// Symbol files (.asy).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/symbol_data.h"

namespace orvane {

// Reports what it cannot read and keeps the rest. `path` names the symbol, also in the messages.
SymbolData ParseAsyText(std::string_view text, const std::string& path);

// The lines end in CR LF.
std::string FormatAsyText(const SymbolData& symbol);

// None when the file cannot be read.
std::optional<SymbolData> ReadSymbolFile(const std::string& path);
// For the schematics, which take a symbol that they cannot read for a missing one: also none, after a message, when no
// line of the file is one of a symbol, as in an empty file or one of another kind.
std::optional<SymbolData> ReadSymbolOfSchematics(const std::string& path);

struct PinOrderRules {
  bool renumber = false;  // The pins are numbered from 1 in their order, as the design environment does.
  bool report = true;     // An order that is not sound is reported.
};

// What must follow the reading of any form of symbol: puts the pins in netlist order, reports an order that is not
// sound, and finds the side of the body that each pin is on.
void FinishSymbolPins(SymbolData& symbol, PinOrderRules rules = {});

void SortPinsBySpiceOrder(std::vector<SymbolPin>& pins);

std::string_view SymbolTypeName(SymbolType type);
std::string PinJustificationName(Justification justification);

}  // namespace orvane
