// How the symbol editor draws a symbol: as an instance would show it, with its pins as squares, the texts of its
// attribute windows, marks at the points that can be grabbed, and what is in hand over it.
#pragma once

#include "schematic/drawing/sheet_painter.h"
#include "symbol/symbol_edits.h"

namespace orvane {

// Whether the points of elements are marked. Shared by all symbol windows.
bool& ShowSymbolAnchorPoints();

// What the window fits itself to: all that is drawn, and at least the square of 80 units about the origin.
SheetBox SymbolFitBox(const SymbolData& symbol);

// Leaves out what `carried` holds, which is drawn over it.
void DrawEditedSymbol(SheetPainter& painter, const SymbolData& symbol, const CarriedSet* carried = nullptr);

// As CarriedAt gives them: the elements themselves, with black marks at their points.
void DrawCarried(SheetPainter& painter, const SymbolData& symbol, const CarriedSet& placed);

// A small circle about the point, whatever the zoom.
void DrawAnchorMarker(SheetPainter& painter, SheetPoint point, Color color);

// A cross with a ring at the symbol's origin.
void DrawOriginMarker(SheetPainter& painter);

}  // namespace orvane
