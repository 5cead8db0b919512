// Files of version 3 are drawn at a quarter of the present scale.
#pragma once

#include "schematic/files/sheet.h"

namespace orvane {

inline constexpr int kSmallScaleVersion = 3;

void UpgradeVersion3Sheet(SchematicSheet& sheet);
void UpgradeVersion3Symbol(SymbolData& symbol);

}  // namespace orvane
