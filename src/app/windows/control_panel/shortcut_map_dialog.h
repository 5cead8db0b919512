// The "Keyboard Shortcut Map", in which the user binds keys to the commands of each kind of window.
#pragma once

#include <vector>

#include "platform/shortcuts.h"

namespace orvane {

// The tables change only on OK.
void EditShortcuts(const std::vector<ShortcutTable*>& tables, ShortcutScope firstShown);

}  // namespace orvane
