// Attribute values written in terms of other attributes ("#38", "#[Width]"), of the design environment's constants
// ("$7", "$[VCC]") and of arithmetic in parentheses. A reference followed by "\2" stands for its second field.
#pragma once

#include <string>
#include <string_view>

#include "schematic/attributes/attr_list.h"
#include "schematic/attributes/design_environment.h"

namespace orvane {

// The text with its references replaced and its arithmetic evaluated. The instance's values hide the symbol's.
std::string EvaluateAttributeText(std::string_view text, const AttrList& instanceAttrs, const AttrList& symbolAttrs,
                                  const DesignProject& project);

// Recomputes the instance's expanded texts. It has none outside the design environment.
void ExpandInstanceAttrs(AttrList& instanceAttrs, const AttrList& symbolAttrs, const DesignProject& project);

}  // namespace orvane
