// "Attribute editor": the text of one attribute of a placed part, and how it is shown.
#pragma once

#include <optional>
#include <string>

#include "schematic/files/sheet.h"

namespace orvane {

struct AttributeText {
  std::string text;  // Trimmed.
  Justification justification = Justification::kLeft;
};

// Asks for a new text of the attribute `id` of the instance. The InstName is checked as a name. Nothing after Cancel.
std::optional<AttributeText> EditAttributeText(const SchSymbolInst& instance, int id);

}  // namespace orvane
