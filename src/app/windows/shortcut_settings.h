// Keeps the keyboard shortcuts in the settings file, a section for each table.
#pragma once

#include <vector>

#include "foundation/ini_file.h"
#include "platform/shortcuts.h"

namespace orvane {

// When no table has any key left, both of these bring back the defaults.
void LoadKeyShortcuts(const std::vector<ShortcutTable*>& tables, const IniFile& ini);
void SaveKeyShortcuts(const std::vector<ShortcutTable*>& tables, IniFile& ini);

}  // namespace orvane
