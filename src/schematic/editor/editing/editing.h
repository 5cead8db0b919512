// Where the editing of a schematic meets its window.
#pragma once

#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/pointer_mode.h"

namespace orvane {

class CAscView;

// Binds the commands that change the sheet. Each starts a tool or calls CAscDoc::Edit.
void AddEditingCommands(CAscView& view);

// Opens the editor of what was clicked. False when there is none, and the context menu is to open.
bool EditAtRightClick(CAscView& view, const SheetHit& hit, const PointerEvent& event);

}  // namespace orvane
