// The editor of a resistor, capacitor, inductor or ferrite bead.
#pragma once

#include "databases/parts/stock_part.h"
#include "schematic/files/sheet.h"

namespace orvane {

// Changes the instance only when it gives true.
bool EditPassive(PartKind kind, SchSymbolInst& instance, const SchematicSheet& sheet);

}  // namespace orvane
