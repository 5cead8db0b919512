// The boxes that symbols, instances and whole sheets take up.
#pragma once

#include <string>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

// Half the size of the maker's mark, which stands in for a symbol text equal to kMakerPartPrefix.
inline constexpr SheetPoint kLogoHalfSize{32, 16};

struct ArcPoint {
  double x = 0;
  double y = 0;
};

// The arc in its place on the sheet. A mirror exchanges its ends, so that it still runs counter-clockwise.
SchArc PlaceArc(const SchArc& arc, const Placement& placement);

// The ends of that many straight segments along the arc. An arc that ends where it starts is the whole ellipse.
std::vector<ArcPoint> SampleArc(const SchArc& arc, int segments);

SheetBox ArcBounds(const SchArc& arc);
SheetBox GraphicsBounds(const SchGraphics& graphics);

// The graphics and the connectable pins, without any text.
SheetBox ComputeSymbolExtent(const SymbolData& symbol);

// Each box holds all that is drawn of the element.
SheetBox TextBounds(const SchText& text);
SheetBox FlagBounds(const SchFlag& flag);
SheetBox DataFlagBounds(const SchDataFlag& flag);

// Sets the instance's `bodyBounds` and `bounds`.
void ComputeInstanceBounds(SchSymbolInst& instance);
// Where an instance whose symbol was not found is shown: a box, with the symbol's name below it and the instance's
// above.
SheetBox MissingSymbolBox(const SchSymbolInst& instance);
struct MissingSymbolLabel {
  std::string text;
  SheetPoint anchor;
  Justification justification;
};
std::vector<MissingSymbolLabel> MissingSymbolLabels(const SchSymbolInst& instance);

// Sets the bounds of the sheet and of its instances, whose values get their proper scale letters first, and grows the
// sheet's size to hold them.
void ComputeSheetBounds(SchematicSheet& sheet);

}  // namespace orvane
