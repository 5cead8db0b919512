// How the elements in hand follow the pointer, and where they land. The same rule serves the picture that follows the
// pointer and the edit that puts the elements down, so that they land where they were shown.
#pragma once

#include "schematic/files/sheet.h"

namespace orvane {

// Moves the marked elements: those with kSelected whole, the others by the points that their stretch bits name. An
// instance with kAttributeOnly moves only the text of its `movingAttribute`. The marks stay.
void MoveMarkedElements(SchematicSheet& sheet, const Carry& carry, SheetPoint cursor);

// The marked elements alone, marks and all.
SchematicSheet MarkedElements(const SchematicSheet& sheet);

// After the marked elements have been put down: the wires that a drag cut go, and no element keeps a mark.
void SettleMarkedElements(SchematicSheet& sheet);

// Adds the elements of `group` to the sheet, unmarked.
void AppendElements(SchematicSheet& sheet, SchematicSheet group);

}  // namespace orvane
