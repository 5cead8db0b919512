// Schematic files (.asc). All of these report their own problems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/sheet.h"

namespace orvane {

// What a reader does with a sheet of which some element lines are malformed. The windows show the sheet as read, and
// say which kinds of element were left out; a job without them refuses it, naming the file and the first such line of
// each kind, rather than work from part of the drawing.
enum class DamagedSheets { kKept, kRefused };

// The sheet with its symbols bound and its nets named, but its wiring as written. A malformed element is reported and
// left out, or refuses the text as `damaged` says; a line of an unknown kind refuses the whole text, with a message
// that names `source`, the file that the text came from, and the line. `folder` is searched for symbols before the
// library.
std::optional<SchematicSheet> ParseAscText(std::string_view text, std::string_view folder, std::string_view source = {},
                                           DamagedSheets damaged = DamagedSheets::kKept);

// An instance whose symbol was not found keeps its symbol's name, its attributes and its windows as read.
std::string FormatAscText(const SchematicSheet& sheet);

// An empty `folder` means that of the file.
std::optional<SchematicSheet> ReadSchematic(const std::string& path, std::string_view folder = {},
                                            DamagedSheets damaged = DamagedSheets::kKept);

// When it fails, an earlier file of that name is as it was.
bool WriteSchematic(const SchematicSheet& sheet, const std::string& path);

}  // namespace orvane
