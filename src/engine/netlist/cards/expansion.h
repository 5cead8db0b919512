// Walks the hierarchy: parses the elements of a scope and of every subcircuit that it calls.
#pragma once

#include "engine/netlist/cards/scope.h"

namespace orvane {

void ExpandElements(Scope& scope);

}  // namespace orvane
