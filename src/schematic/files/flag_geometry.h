// How a flag looks: as a glyph of a few strokes, or as its name on the side of its point where no wire is.
#pragma once

#include <optional>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

struct LabelPlacement {
  SheetPoint anchor;
  Justification justification = Justification::kBottom;
};

// Where the name of a net label or port goes, or the value of a data flag.
LabelPlacement FlagLabelJustification(const SchLabel& label, IoKind ioKind);

struct FlagGlyph {
  std::vector<std::vector<SheetPoint>> strokes;  // Polylines on the sheet.
  std::optional<LabelPlacement> name;            // Some global nets show their name beside the glyph.

  SheetBox StrokeBounds() const;
};

// The glyph of ground, of COM or of a project's global net. None for a flag that is drawn as its name.
std::optional<FlagGlyph> FindFlagGlyph(const SchFlag& flag);

// Half the width of a glyph.
int FlagGlyphSize();

}  // namespace orvane
