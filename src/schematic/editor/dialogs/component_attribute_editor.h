// "Component Attribute Editor": all the attributes of a placed part in a grid, and the ways to its symbol and
// schematic.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

struct ComponentAttributeRequest {
  std::string schematicPath;              // The block's schematic; its button shows only when the file exists.
  bool derivedMode = false;               // Adds the column of the values as the design environment expands them.
  std::vector<std::string> modelChoices;  // Offered for SpiceModel; none for a text field.
  int chosenModel = -1;
};

enum class AttributeEditorExit { kOk, kOpenSymbol, kOpenSchematic };

struct ComponentAttributeResult {
  AttributeEditorExit exit = AttributeEditorExit::kOk;
  bool modified = false;        // The instance was changed.
  std::string chosenArrayName;  // The member of an array whose schematic is to open.
  int chosenModel = -1;
};

// Edits the instance, its symbol included, when the user leaves by OK or an Open button; nothing after Cancel. So
// pass a copy, and put it on the sheet as one undo step when `modified` is set.
std::optional<ComponentAttributeResult> EditComponentAttributes(SchSymbolInst& instance,
                                                                const ComponentAttributeRequest& request);

// The attributes that the grid lists, in order.
std::vector<int> ComponentAttributeIds(const SchSymbolInst& instance, bool listAll);

}  // namespace orvane
