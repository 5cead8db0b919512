// The editors of diodes and transistors. Each changes the instance only when it gives true.
#pragma once

#include "databases/editors/edit_component.h"
#include "databases/parts/model_library.h"

namespace orvane {

// Shows what the library says of the instance's model, and offers its other models.
bool EditLibraryModel(ModelKind kind, SchSymbolInst& instance, const ComponentContext& context);

// The model and geometry of a MOSFET with a bulk pin.
bool EditMonolithicMosfet(SchSymbolInst& instance);

}  // namespace orvane
