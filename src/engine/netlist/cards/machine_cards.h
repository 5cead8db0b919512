// State machines, which the netlist writes as a block of cards rather than as one element.
#pragma once

#include "engine/netlist/cards/scope.h"

namespace orvane {

// Builds the state machines of the scope's own text.
void ParseMachines(Scope& scope);

}  // namespace orvane
