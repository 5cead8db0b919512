// The design environment's text schematics, whose first line is "*version". Their symbols come from earlier
// translations, from our own symbols beside the schematic, or are translated now from its libraries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/sheet.h"

namespace orvane {

// None when the file cannot be read, and after a message when it holds a coordinate out of range. `folder` is searched for symbols first, and receives the symbols that the
// schematic defines itself.
std::optional<SchematicSheet> ImportSlbLibrary(std::string_view folder, const std::string& path);

// 'h' R0, 'd' R90, 'u' R180, 'v' R270, and the capitals mirrored; R0 for anything else.
Orientation KvdOrientationFromLetter(char letter);

}  // namespace orvane
