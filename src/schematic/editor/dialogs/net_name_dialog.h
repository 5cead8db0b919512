// "Net Name": the name of a net label and the kind of port that it makes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/sheet.h"

namespace orvane {

struct NetLabelName {
  std::string name;
  IoKind port = IoKind::kNone;
};

class CAscDoc;

// The name as the user left it, checked; it may be empty. Nothing after Cancel.
std::optional<NetLabelName> EditNetName(const NetLabelName& current);

// Renames a label of the sheet, or changes its port, as one undo step. An empty name removes the label.
void EditNetLabel(CAscDoc& document, std::size_t flagIndex);

// "gnd" without a port is ground, "0".
std::string NormalizeNetName(std::string_view name, IoKind port);
// Why a trimmed, normalised name is refused before its bus syntax is looked at; nothing when it is not.
std::optional<std::string> NetNameObjection(std::string_view name);
// For a name with bus syntax: why its brackets are refused.
std::optional<std::string> BusBracketObjection(std::string_view name);

}  // namespace orvane
