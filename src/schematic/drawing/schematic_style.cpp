/*
 * Reads colours and font from the live settings at each call, so a changed setting shows at the
 * next use. Text sizes come from one large reference font that is measured and scaled in
 * proportion, both for the font to draw with and for the boxes of texts in sheet units.
 */
#include "schematic/drawing/schematic_style.h"

#include <cmath>

#include "foundation/numbers.h"
#include "foundation/overbar.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// The setting schematicFont is an index into this table, so another order would change the font
// that a setting selects.
constexpr const char* kSchFontNames[kSchematicFontCount] = {"Arial",  "Arial Narrow",    "Courier New",
                                                            "Tahoma", "Times New Roman", "Verdana"};

// Large enough for its measures to scale to any other size.
Font ReferenceFont() {
  constexpr int kReferenceSize = 200;
  return {kSchFontNames[LiveSettings().schematicFont], kReferenceSize, LiveSettings().boldSchFont};
}

}  // namespace

Color SchematicColorOf(SchematicColor role) {
  return Color::FromValue(LiveSettings().schematicColors[static_cast<std::size_t>(role)]);
}

Pointer SchematicCrosshair() {
  const Color background = SchematicColorOf(SchematicColor::kBackground);
  const bool isDark = background.red + background.green + background.blue < 3 * 128;
  return isDark ? Pointer::kCrosshairLight : Pointer::kCrosshair;
}

Font CreateZoomedFont(double lineHeight) {
  Font font = ReferenceFont();
  // When size 200 measures 250 high, a line height of 25 gives size 20.
  font.size = std::max(RoundToInt(lineHeight * font.size / MeasureFont(font).Height()), 1);
  return font;
}

SheetSize MeasureDrawnText(std::string_view line, int sizeIndex) {
  const Font font = ReferenceFont();
  const double height = SchematicTextHeight(sizeIndex);
  // The marks of an overbar take no room in the drawn line, so they are stripped before measuring.
  const double width = TextAdvance(font, StripOverbarMarks(line).visible) * height / MeasureFont(font).Height();
  return {RoundToInt(std::ceil(width)), RoundToInt(std::ceil(height))};
}

SheetBox TextLineBox(std::string_view line, SheetPoint anchor, Justification justification, int sizeIndex) {
  const SheetSize size = MeasureDrawnText(line, sizeIndex);
  return JustifiedTextBox(anchor, justification, size.width, size.height);
}

}  // namespace orvane
