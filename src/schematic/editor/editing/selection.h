// Marking what a box or a click takes for the Delete, Duplicate, Move and Drag tools. The marks are the elements'
// states: kSelected for what is taken whole, kFirstPointMoves and its kin for the ends that a drag stretches.
#pragma once

#include "schematic/drawing/pointer_mode.h"
#include "schematic/files/sheet.h"

namespace orvane {

struct Selection {
  int count = 0;
  bool onlyTextsAndShapes = false;  // Which choose the grid that what is taken moves on.
  bool onlyShapes = false;
  bool movesAttribute = false;  // A single text of an instance moves, by itself.
};

// At most so many elements of a kind move at once, and three times as many wires.
inline constexpr int kMostCarried = 511;

// Marks what lies wholly inside the box, and for Drag the ends of wires and shapes that lie in it. When nothing does,
// takes the single item at the box's centre. Earlier marks are cleared first.
Selection SelectInBox(SchematicSheet& sheet, SheetBox box, EditTool tool);

// For Drag: the wires that end on what moves follow it, and so do the labels on their moving ends. Adds a wire of no
// length where a moving pin or label touches a pin or label that stays, so that the two stay connected.
void PrepareDrag(SchematicSheet& sheet);

// Whether the marked elements fit the limits of what can be carried.
bool SelectionFitsLists(const SchematicSheet& sheet);

// Whether any element carries any of the bits.
bool AnyElementHasState(const SchematicSheet& sheet, unsigned bits);

}  // namespace orvane
