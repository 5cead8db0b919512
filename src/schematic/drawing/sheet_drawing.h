// Draws a whole sheet, or a symbol by itself, on any canvas.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "schematic/drawing/element_drawing.h"

namespace orvane {

// The most canvas units for each sheet unit.
inline constexpr double kMostScreenScale = 5;
inline constexpr double kMostPrinterScale = 50;

struct SheetDrawOptions {
  bool hideDataFlags = false;

  // Highlights the labels of that name, and the parts and texts that mention it.
  std::string highlightName = {};
  // Highlight further parts, and whole nets, by their names on the sheet. May be empty.
  std::function<bool(std::string_view instanceName)> isPartHighlighted = {};
  std::function<bool(std::string_view net)> isNetHighlighted = {};
};

// Without the background. Elements whose state is not 0 are left to the editor's overlay.
void DrawSheet(SheetPainter& painter, const SchematicSheet& sheet, const SheetDrawOptions& options = {});

// What the editor has in hand, whatever the states of its elements. Of an instance whose state has kAttributeOnly
// only the text that moves is drawn.
void DrawElementsInHand(SheetPainter& painter, const SchematicSheet& group);

// Fills the canvas with the symbol, as an instance of it would look.
void DrawSymbolPreview(Canvas& canvas, const SymbolData& symbol);

// Whether one of the instance's values holds the word, between delimiters. The micro sign counts as "u".
bool InstanceMentions(const SchSymbolInst& instance, std::string_view word);

}  // namespace orvane
