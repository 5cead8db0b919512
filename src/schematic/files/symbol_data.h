// A component symbol, and the graphic elements that symbols and sheets have in common. All are plain values.
#pragma once

#include <string>
#include <vector>

#include "schematic/attributes/attr_list.h"

namespace orvane {

// What an editor is doing with an element; a set of these is the element's `state`. Never stored in a file.
enum ElementStateBit : unsigned {
  kSelected = 0x2,
  kFloating = 0x4,        // New, in hand, and deleted when its mode is cancelled.
  kCutByDrag = 0x8,       // A wire that a drag has replaced by two floating halves.
  kAttributeOnly = 0x10,  // Of an instance, only the text of `movingAttribute` moves.
  kFirstPointMoves = 0x20,
  kSecondPointMoves = 0x40,
  kThirdPointMoves = 0x80,
  kFourthPointMoves = 0x100,
};

// The numbers are stored in the files, which may also hold others.
enum class ShapeStyle { kSolid = 0, kDash = 1, kDot = 2, kDashDot = 3, kDashDotDot = 4 };

// A line between two points; or the rectangle, or the ellipse in the rectangle, of which they are opposite corners.
struct SchShape {
  SheetPoint p1;
  SheetPoint p2;
  ShapeStyle lineStyle = ShapeStyle::kSolid;
  unsigned state = 0;

  bool operator==(const SchShape&) const = default;
};

// Part of the ellipse in the box p1, p2: counter-clockwise as seen, from the direction of `start` to that of `end`.
struct SchArc {
  SheetPoint p1;
  SheetPoint p2;
  SheetPoint start;
  SheetPoint end;
  ShapeStyle lineStyle = ShapeStyle::kSolid;
  unsigned state = 0;

  bool operator==(const SchArc&) const = default;
};

inline constexpr int kNormalTextSize = 2;
inline constexpr int kLargestTextSize = 7;

struct SchText {
  SheetPoint anchor;
  Justification justification = Justification::kLeft;
  int fontSize = kNormalTextSize;  // From 0 to kLargestTextSize. A symbol's texts are always of normal size.
  bool isDirective = false;
  std::string text;  // Lines are separated by "\n".
  unsigned state = 0;

  bool operator==(const SchText&) const = default;
};

// What a symbol or a sheet shows without any electrical meaning.
struct SchGraphics {
  std::vector<SchShape> lines;
  std::vector<SchShape> rectangles;
  std::vector<SchShape> circles;
  std::vector<SchArc> arcs;

  bool operator==(const SchGraphics&) const = default;
};

struct SymbolPin {
  std::string pinName;
  SheetPoint point;
  Justification justification = Justification::kNone;     // Of the name.
  int offset = 0;                                         // Of the name from the pin.
  Justification altJustification = Justification::kNone;  // For a pin without a shown name: the side that it is on.
  int spiceOrder = 0;                                     // The place on the netlist line, from 1.
  unsigned state = 0;

  bool operator==(const SymbolPin&) const = default;

  // A pin whose name begins with a backslash is not drawn, and wires do not attach to it.
  bool IsConnectable() const { return !pinName.starts_with('\\'); }
};

// The numbers are stored in binary symbols.
enum class SymbolType {
  kBlock = 0,
  kCell = 1,
  kComponent = 2,
  kGate = 3,
  kPin = 4,
  kMaster = 5,
  kGraphic = 6,
  kRipper = 7
};

struct SymbolData : SchGraphics {
  SymbolType symbolType = SymbolType::kBlock;
  std::string path;
  std::string name;  // The file's name without its extension.
  AttrList attrs;    // The defaults of its instances.
  std::vector<SchText> texts;
  std::vector<SymbolPin> pins;  // Sorted by `spiceOrder` when read.

  bool operator==(const SymbolData&) const = default;
};

}  // namespace orvane
