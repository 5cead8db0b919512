// How each element of a sheet or a symbol is drawn. Every function chooses its own inks.
#pragma once

#include "schematic/drawing/sheet_painter.h"
#include "schematic/files/sheet.h"

namespace orvane {

enum class Look {
  kPlaced,
  kPreview,  // Unconnected pins are marked, whatever the settings say.
  kInHand,   // The same, and nothing is filled, so that the sheet shows through.
};

// Leaves out the shapes whose state is not 0.
void DrawGraphics(SheetPainter& painter, const SchGraphics& graphics, const Placement& placement = {});

void DrawSymbolText(SheetPainter& painter, const SchText& text, const Placement& placement = {});
void DrawSymbolPin(SheetPainter& painter, const SymbolPin& pin, bool markUnconnected, const Placement& placement = {});
void DrawAttributeText(SheetPainter& painter, std::string_view text, const AttrWindow& window,
                       const Placement& placement = {});

// With the state kAttributeOnly, the attribute that is being moved is left out.
void DrawSymbolInstance(SheetPainter& painter, const SchSymbolInst& instance, Look look = Look::kPlaced);

// The values that the instance has no visible window for.
void DrawHiddenAttributes(SheetPainter& painter, const SchSymbolInst& instance);

void DrawFlag(SheetPainter& painter, const SchFlag& flag, Look look = Look::kPlaced);
void DrawDataFlag(SheetPainter& painter, const SchDataFlag& flag, Look look = Look::kPlaced);
void DrawSheetText(SheetPainter& painter, const SchText& text);
void DrawWire(SheetPainter& painter, const SchWire& wire);
void DrawBusTapGlyph(SheetPainter& painter, const SchBusTap& tap);
void DrawJunction(SheetPainter& painter, SheetPoint point);
void DrawUnconnectedMark(SheetPainter& painter, SheetPoint point);
// Paints out the mark of the one label, data label or pin at the point that shows as unconnected, if any: a wire
// that is being drawn from there connects it.
void EraseUnconnectedMark(SheetPainter& painter, const SchematicSheet& sheet, SheetPoint point);

// The dots of the 16-unit grid, thinned out when they would crowd.
void DrawGridDots(SheetPainter& painter);

}  // namespace orvane
