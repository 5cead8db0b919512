// The one way into the editors of resistors, capacitors, inductors, beads, sources, diodes and transistors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

// What the last run found for a component, in watts, amperes and volts.
struct ComponentFigures {
  double averagePower = 0;
  double rmsCurrent = 0;
  double currentLow = 0;
  double currentHigh = 0;
  double voltageLow = 0;
  double voltageHigh = 0;
};

struct ComponentContext {
  const SchematicSheet& sheet;
  std::optional<ComponentFigures> figures = {};
  std::vector<std::string> remarks = {};  // The last run's warnings about the component.
};

enum class ComponentEdit {
  kNoEditor,  // The component is left to the attribute editor.
  kCancelled,
  kAccepted,
};

// Runs the editor that suits the component. `instance` is written, its symbol and the places of its texts included,
// only when this gives kAccepted. So pass a copy, and then take the undo snapshot and put the copy on the sheet.
ComponentEdit EditComponent(SchSymbolInst& instance, const ComponentContext& context);

}  // namespace orvane
