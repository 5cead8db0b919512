// Schematic files (.asc). All of these report their own problems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/sheet.h"

namespace orvane {

// The sheet with its symbols bound and its nets named, but its wiring as written. A malformed element is reported and
// left out; a line of an unknown kind refuses the whole text, with a message that names `source`, the file that the
// text came from, and the line. `folder` is searched for symbols before the library.
std::optional<SchematicSheet> ParseAscText(std::string_view text, std::string_view folder,
                                           std::string_view source = {});

// An instance whose symbol was not found keeps its symbol's name, its attributes and its windows as read.
std::string FormatAscText(const SchematicSheet& sheet);

// An empty `folder` means that of the file.
std::optional<SchematicSheet> ReadSchematic(const std::string& path, std::string_view folder = {});

// When it fails, an earlier file of that name is as it was.
bool WriteSchematic(const SchematicSheet& sheet, const std::string& path);

}  // namespace orvane
