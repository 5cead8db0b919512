/*
 * Moves key assignments between the shortcut tables and the settings file. Loading and saving
 * build section and key names with the same two helpers, so a change to either helper orphans the
 * entries already stored.
 */
#include "app/windows/shortcut_settings.h"

#include <algorithm>

namespace orvane {
namespace {

const char* SectionOf(const ShortcutTable& table) {
  // Indexed by the numeric value of the scope, so the order must follow the enumeration.
  constexpr const char* kByScope[] = {"SchKeyBoardShortCut", "AsyKeyBoardShortCut", "RawKeyBoardShortCut",
                                      "NetKeyBoardShortCut"};
  return kByScope[static_cast<int>(table.scope)];
}

// Makes a command name usable as a key, where '=' would end it: "Run (A.B)" becomes "Run__AB_".
std::string ShortcutIniKey(std::string name) {
  std::ranges::replace_if(
      name, [](char c) { return c == '(' || c == ')' || c == ' ' || c == '='; }, '_');
  std::erase(name, '.');
  return name;
}

void EnsureDefaultShortcuts(const std::vector<ShortcutTable*>& tables) {
  // One assigned key in any table is enough to leave all of them untouched.
  for (const ShortcutTable* table : tables) {
    if (std::ranges::any_of(table->rows, [](const KeyShortcut& row) { return static_cast<bool>(row.key); })) return;
  }
  for (ShortcutTable* table : tables) table->RestoreDefaults();
}

}  // namespace

void LoadKeyShortcuts(const std::vector<ShortcutTable*>& tables, const IniFile& ini) {
  for (ShortcutTable* table : tables) {
    for (KeyShortcut& row : table->rows) {
      const std::string text = ini.Get(SectionOf(*table), ShortcutIniKey(row.name)).value_or("");
      // A missing or empty entry takes the default key.
      row.key = ParseKeyName(text.empty() ? row.defaultKey : text);
    }
  }
  EnsureDefaultShortcuts(tables);
}

void SaveKeyShortcuts(const std::vector<ShortcutTable*>& tables, IniFile& ini) {
  EnsureDefaultShortcuts(tables);
  for (const ShortcutTable* table : tables) {
    for (const KeyShortcut& row : table->rows)
      ini.Set(SectionOf(*table), ShortcutIniKey(row.name), FormatKeyCode(row.key));
  }
}

}  // namespace orvane
