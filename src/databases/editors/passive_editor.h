// The editor of a resistor, capacitor, inductor or ferrite bead.
#pragma once

#include "databases/editors/edit_component.h"
#include "databases/parts/stock_part.h"

namespace orvane {

// Changes the instance only when it gives true.
bool EditPassive(PartKind kind, SchSymbolInst& instance, const ComponentContext& context);

}  // namespace orvane
