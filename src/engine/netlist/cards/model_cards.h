// .model cards: finding the one that an element names, inheritance, size bins, and handing it to the builder.
#pragma once

#include "engine/netlist/cards/card_reader.h"

namespace orvane {

bool HasModel(Scope& scope, std::string_view name);

// The model of that name, which must exist; built at its first use. The rest of the element's card tells its size.
BuiltModel UseModel(std::string_view name, const CardReader& element);

// "x1:name" for a model that is local to the call "x1". The model must exist.

// Builds a model from a card that no scope lists.
BuiltModel BuildModel(const DefinitionCard& definition, Scope& scope);

// The model without parameters that the elements of a kind share, or one of its built-in types.
BuiltModel DefaultModel(BuildContext& context, DeviceKind kind, std::string_view name);

}  // namespace orvane
