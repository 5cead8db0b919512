// Files of version 3 are drawn at a quarter of the present scale.
#pragma once

#include "schematic/files/sheet.h"

namespace orvane {

inline constexpr int kSmallScaleVersion = 3;

// Texts of the older text files hung from their anchors and keep their place by moving down; those of binary
// schematics keep their anchors.
enum class VersionUpgradeSource { kText, kBinary };

void UpgradeVersion3Sheet(SchematicSheet& sheet, VersionUpgradeSource source = VersionUpgradeSource::kText);
void UpgradeVersion3Symbol(SymbolData& symbol);

}  // namespace orvane
