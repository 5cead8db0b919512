// The schematic window as the main window sees it: its menus, its toolbar and its keys.
#pragma once

#include "platform/document.h"

namespace orvane {

DocumentTemplate SchematicTemplate();
ShortcutTable& SchematicShortcuts();

// The rows of a window's keys with those that the schematic and symbol windows share in between: Delete,
// Duplicate, Move, Drag, Undo, Redo and placing a comment.
std::vector<KeyShortcut> WithEditToolShortcuts(std::vector<KeyShortcut> before, const Command& move,
                                               const Command& drag, const Command& placeText,
                                               const std::vector<KeyShortcut>& after);

// For a right click on a wire, and on an empty place.
MenuItems NetContextMenu();
MenuItems SheetContextMenu();

}  // namespace orvane
