// Where a text lies relative to its anchor point, and how that turns with the symbol that carries it.
#pragma once

#include <string_view>

#include "schematic/attributes/sheet_geometry.h"

namespace orvane {

// Named for the side of the text that the anchor is on. The V forms read from bottom to top.
enum class Justification {
  kFromSymbol = -999,  // An instance's attribute window that has yet to be taken from its symbol.
  kInvisible = -1,
  kNone = 0,  // A pin whose name is not shown.
  kLeft = 1,
  kRight = 2,
  kTop = 4,
  kBottom = 8,
  kLeftBottom = 9,  // Only for a net label with wires on all four sides.
  kCenter = 16,
  kVTop = 33,
  kVBottom = 34,
  kVRight = 36,
  kVLeft = 40,
  kVCenter = 48,
};

// The justifications that a user can give a text.
inline constexpr Justification kTextJustifications[] = {
    Justification::kLeft,    Justification::kTop,    Justification::kRight, Justification::kBottom,
    Justification::kCenter,  Justification::kVLeft,  Justification::kVTop,  Justification::kVRight,
    Justification::kVBottom, Justification::kVCenter};

inline bool IsShown(Justification justification) { return justification >= Justification::kNone; }
inline bool IsVertical(Justification justification) { return justification >= Justification::kVTop; }

// By the first two letters of the name; kNone when they match none.
Justification ParseJustification(std::string_view name);
std::string_view JustificationName(Justification justification);

// The justification with which a text of a symbol shows in that orientation: readable, and on the same side.
Justification OrientJustification(Justification stored, Orientation orientation);

// The same, except that a centred text does not turn.
Justification OrientJustificationForWindow(Justification stored, Orientation orientation);

// The justification to store so that the text shows as `shown`.
Justification UnorientJustification(Justification shown, Orientation orientation);

// The unit step from the anchor into the text; zero for a centred text.
SheetPoint JustificationStep(Justification justification);
SheetPoint OffsetByJustification(SheetPoint point, int distance, Justification justification);

// The box of a text of that width (along its line) and height at the anchor.
SheetBox JustifiedTextBox(SheetPoint anchor, Justification justification, int width, int height);

}  // namespace orvane
