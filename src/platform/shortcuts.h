// The keys that the user can bind to the commands of a kind of window.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/command.h"
#include "platform/input.h"

namespace orvane {

// The tabs of the Keyboard Shortcut Map, in their order.
enum class ShortcutScope { kSchematic, kSymbol, kWaveform, kNetlist };

struct KeyShortcut {
  const Command* command;
  const char* name;  // Shown in the Keyboard Shortcut Map; the key in the settings file is made from it.
  const char* defaultKey = "(none)";
  KeyCode key = ParseKeyName(defaultKey);  // The binding in force.
};

struct ShortcutTable {
  ShortcutScope scope;
  std::vector<KeyShortcut> rows;

  const Command* CommandFor(KeyCode key) const;
  KeyCode KeyFor(const Command& command) const;
  void RestoreDefaults();
};

// "Type Ctrl+R to rotate or Ctrl+E to mirror.", for the keys that there are.
std::string FormatRotateMirrorHint(KeyCode rotate, KeyCode mirror);

}  // namespace orvane
