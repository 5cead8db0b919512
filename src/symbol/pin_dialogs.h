// The dialogs of pins: the properties of one, and the table of all with their netlist order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/symbol_data.h"

namespace orvane {

// Added to a shown justification, it gives the vertical form: Left and VTop, Top and VRight...
inline constexpr int kVerticalPinBit = 0x20;

struct PinProperties {
  std::string name;
  int spiceOrder = 1;
  int offset = 8;
  Justification justification = Justification::kNone;  // None, Left, Right, Top or Bottom.
  bool vertical = false;
};

void ApplyPinProperties(SymbolPin& pin, const PinProperties& properties);

// "Pin/Port Properties". Nothing after Cancel.
std::optional<PinProperties> EditPinProperties(const PinProperties& pin);

// Why the label can not be a pin's name; empty when it can.
std::string PinNameProblem(std::string_view name);
// The question that confirms a bus name of these members.
std::string BusPinQuestion(std::string_view name, const std::vector<std::string>& members);

// "Pin List/Netlist Order": the pins as edited and sorted. Nothing after Cancel or when nothing changed.
std::optional<std::vector<SymbolPin>> EditPinTable(const std::vector<SymbolPin>& pins);

// The rows of the table as they stand, back in pins: a name is cut to 31 characters, an order that is no number is 0.
std::vector<SymbolPin> PinsFromRows(const std::vector<SymbolPin>& pins,
                                    const std::vector<std::pair<std::string, std::string>>& rows);

}  // namespace orvane
