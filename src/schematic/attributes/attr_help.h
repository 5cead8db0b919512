// What the editors tell the user about attributes.
#pragma once

#include <string>
#include <string_view>

#include "schematic/attributes/attr_registry.h"

namespace orvane {

// The help text that the registry keeps for an attribute of this name. Empty for most.
std::string_view RegistryHelpText(std::string_view attrName);

// The help text of the attribute dialogs. Empty for all but the ten attributes of ordinary use.
std::string_view AttrHelpText(int id);

// The text of the "Attribute Inventory" report: one definition a line.
std::string WriteAttributeInventory(const AttributeRegistry& registry);

}  // namespace orvane
