// The element lines of the design environment's cells: geometry scaled by the project's "shrink" and "resize".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/sheet.h"

namespace orvane {

struct DesignScaling {
  std::string shrink;  // Empty when nothing is scaled.
  std::string resize = "0";
};

// The scaling of the design environment's project as it stands, with the Control Panel's "Allow Shrink".
DesignScaling CurrentDesignScaling();

bool IsDesignEnvironmentOn();

// A value of a schematic symbol of the program's own library, which keeps its plain line everywhere.
bool IsLibrarySymbolInstance(const SchSymbolInst& instance);

// One parameter "name=value" with its unit, such as L=1u; written after a blank. Empty for an empty value.
std::string WriteScaledParameter(std::string_view name, std::string_view value, std::string_view unit);

// "(...{...})" becomes "{...{...}}"; anything else stays.
std::string BraceWrapParenValue(std::string_view text);

// The text after the nodes of a cell of the design environment for C, D, I, J, L, M, Q, R, T and V; nullopt for the
// other letters.
std::optional<std::string> ProjectFields(const SchSymbolInst& instance, char letter, const DesignScaling& scaling);

}  // namespace orvane
