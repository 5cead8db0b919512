// Brings a sheet's wiring into the form in which things connect exactly where their ends meet.
#pragma once

#include "schematic/files/sheet.h"

namespace orvane {

enum class TwinWires {
  kKeepOne,  // Also puts the wires into their standard order, on which the generated net names depend.
  kCancel,   // After an edit: drawing a wire over its twin removes both.
};

// Drops labels and taps that lie on others, splits the wires where something meets them, joins the pieces between which
// nothing does, and drops the wires that lie under a tap or short the pins of one part.
void TidyWiring(SchematicSheet& sheet, TwinWires twins);

}  // namespace orvane
