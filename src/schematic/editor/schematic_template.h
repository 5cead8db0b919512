// The schematic window as the main window sees it: its menus, its toolbar and its keys.
#pragma once

#include "platform/document.h"

namespace orvane {

DocumentTemplate SchematicTemplate();
ShortcutTable& SchematicShortcuts();

// For a right click on a wire, and on an empty place.
MenuItems NetContextMenu();
MenuItems SheetContextMenu();

}  // namespace orvane
