// Moves an instance's attribute texts so that they stay readable and clear of its body and of each other.
#pragma once

#include "schematic/files/sheet.h"

namespace orvane {

// Gives an instance of a two-pin symbol its symbol's windows back.
void ResetBlockInstanceWindows(SchSymbolInst& instance);

// Arranges the texts of an instance of a vertical two-pin symbol for its orientation: the name on top, and the others
// one below the other. An upright instance is only arranged with `force`.
void PlaceInstanceAttrWindows(SchSymbolInst& instance, bool force = false);

// Both of the above, for every instance.
void PlaceAllInstanceWindows(SchematicSheet& sheet);

// Puts the texts that an edit has made visible below the lowest text that was shown before it, and moves one text that
// lies on another. Returns whether it moved any.
bool StackNewAttrWindows(const SchSymbolInst& beforeEdit, SchSymbolInst& instance);

}  // namespace orvane
