// The one way into the editors of resistors, capacitors, inductors, beads, sources, diodes and transistors.
#pragma once

#include "schematic/files/sheet.h"

namespace orvane {

enum class ComponentEdit {
  kNoEditor,  // The component is left to the attribute editor.
  kCancelled,
  kAccepted,
};

// Runs the editor that suits the component. `instance` is written, its symbol and the places of its texts included,
// only when this gives kAccepted. So pass a copy, and then take the undo snapshot and put the copy on the sheet.
ComponentEdit EditComponent(SchSymbolInst& instance, const SchematicSheet& sheet);

}  // namespace orvane
