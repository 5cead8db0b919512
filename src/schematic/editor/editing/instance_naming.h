// The names that new components and copies of components get.
#pragma once

#include <span>
#include <string>

#include "schematic/files/sheet.h"

namespace orvane {

// What the numbers of new names follow: the leading letters of the name ("R" for R12), else the letter of the kind,
// with U for a subcircuit and X for a block.
std::string RefdesPrefix(const SchSymbolInst& instance);

// The prefix and the first number above `after` that none of the instances bears, ignoring case.
std::string UniqueInstanceName(std::span<const SchSymbolInst> others, const SchSymbolInst& instance, int after = 0);

// Names each of the new instances in turn, as if it were added to the sheet after those before it: the first of a
// prefix takes the first free number, and the others of its prefix go on from there.
void NameNewInstances(const SchematicSheet& sheet, std::span<SchSymbolInst> added);

}  // namespace orvane
