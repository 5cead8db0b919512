// What the editors read from a placed component and do to it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "schematic/files/sheet.h"

namespace orvane {

// An empty text also overrides what the symbol has for the attribute.
void StoreAttribute(SchSymbolInst& instance, int id, std::string_view text);

// SpiceModel, Value, Value2, SpiceLine and SpiceLine2 as one text.
std::string JoinedValueText(const SchSymbolInst& instance);
// Replaces all five.
void StoreValueTexts(SchSymbolInst& instance, std::string_view value, std::string_view value2,
                     std::string_view spiceLine);

// Whether the instance has one of these symbols of the library, not a namesake from elsewhere.
bool UsesLibrarySymbol(const SchSymbolInst& instance, std::initializer_list<std::string_view> names);
// Keeps the value, and the texts that the user has set or moved. Does nothing when there is no such symbol.
void SwitchSymbol(SchSymbolInst& instance, std::string_view name, const SchematicSheet& sheet);

}  // namespace orvane
