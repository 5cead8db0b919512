// The size and layout of schematic texts in sheet units, known without a font or a window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/symbol_data.h"

namespace orvane {

struct SheetSize {
  int width = 0;
  int height = 0;
};

// The height of a line of text of that size index, which is also the distance between lines.
double SchematicTextHeight(int sizeIndex);

// An estimate, a little on the large side, from the widths of a proportional sans-serif face.
SheetSize MeasureSchematicText(std::string_view text, int sizeIndex = kNormalTextSize);

// The estimated box of one line of text.
SheetBox EstimateTextBox(std::string_view line, SheetPoint anchor, Justification justification,
                         int sizeIndex = kNormalTextSize);

struct PlacedTextLine {
  std::string_view text;
  SheetPoint anchor;
};

// The lines of a text element that are not empty. None when the element is invisible.
std::vector<PlacedTextLine> LayOutTextLines(const SchText& text);

}  // namespace orvane
