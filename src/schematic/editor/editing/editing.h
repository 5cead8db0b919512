// Where the editing of a schematic meets its window.
#pragma once

#include "platform/input.h"
#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/pointer_mode.h"

namespace orvane {

class CAscView;

// Binds the commands that change the sheet. Each starts a tool or calls CAscDoc::Edit.
void AddEditingCommands(CAscView& view);

// Opens the editor of what was clicked. False when there is none, and the context menu is to open.
bool EditAtRightClick(CAscView& view, const SheetHit& hit, const PointerEvent& event);

// Undo and Redo by their keys, which also say when there is nothing to undo or redo. False for any other key.
bool StepHistoryByKey(CAscView& view, const KeyEvent& event);
// Rotate and Mirror by their keys turn whatever is in hand, also where the menus do not offer them.
bool TurnByKey(CAscView& view, const KeyEvent& event);

// Asks, and then numbers every part of the sheet anew, as one edit.
void ReannotateSheet(CAscView& view);

}  // namespace orvane
