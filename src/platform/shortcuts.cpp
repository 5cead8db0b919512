/*
 * Looks up key bindings in both directions by a linear search of the rows, and words the hint that
 * names two of them. When rows share a key or a command, the first one wins.
 */
#include "platform/shortcuts.h"

#include <algorithm>

namespace orvane {

const Command* ShortcutTable::CommandFor(KeyCode key) const {
  const auto row = std::ranges::find(rows, key, &KeyShortcut::key);
  // The test of the key keeps an unset key from matching a row that has no binding.
  return key && row != rows.end() ? row->command : nullptr;
}

KeyCode ShortcutTable::KeyFor(const Command& command) const {
  // Compares addresses, so a copy of a command with equal texts is not found. An unlisted command
  // and an unbound one both give an empty KeyCode.
  const auto row = std::ranges::find(rows, &command, &KeyShortcut::command);
  return row != rows.end() ? row->key : KeyCode{};
}

void ShortcutTable::RestoreDefaults() {
  for (KeyShortcut& row : rows) row.key = ParseKeyName(row.defaultKey);
}

// With only a mirror key Ctrl+E the result is "Type Ctrl+E to mirror."; with neither key it is
// empty, without the full stop.
std::string FormatRotateMirrorHint(KeyCode rotate, KeyCode mirror) {
  if (!rotate && !mirror) return {};
  std::string hint = "Type ";
  if (rotate) hint += KeyCodeDisplayText(rotate) + " to rotate";
  if (rotate && mirror) hint += " or ";
  if (mirror) hint += KeyCodeDisplayText(mirror) + " to mirror";
  return hint + ".";
}

}  // namespace orvane
