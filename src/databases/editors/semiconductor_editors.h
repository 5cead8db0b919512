// The editors of diodes and transistors. Each changes the instance only when it gives true.
#pragma once

#include "databases/parts/model_library.h"
#include "schematic/files/sheet.h"

namespace orvane {

// Shows what the library says of the instance's model, and offers its other models.
bool EditLibraryModel(ModelKind kind, SchSymbolInst& instance, const SchematicSheet& sheet);

// The model and geometry of a MOSFET with a bulk pin.
bool EditMonolithicMosfet(SchSymbolInst& instance);

}  // namespace orvane
