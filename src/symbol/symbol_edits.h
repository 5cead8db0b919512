// The symbol editor's rules as plain functions over a SymbolData: what a box or a click picks, what is carried and how
// it lands, and the names and netlist orders of pins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/symbol_data.h"

namespace orvane {

// Pins and what carries them keep to this grid; everything else to single units.
inline constexpr int kPinGrid = 16;

// The smallest order from 1 that no pin has.
int NextFreeSpiceOrder(const SymbolData& symbol);
// False when two or more pins have it.
bool IsSpiceOrderUnique(const SymbolData& symbol, int order);
// Ignoring case.
bool IsPinNameUnique(const SymbolData& symbol, std::string_view name);
// The trailing number counted up by one ("D9" gives "D10", "A" gives "A1"), at most 31 characters from the end.
std::string NextPinName(std::string_view name);
inline constexpr std::size_t kLongestPinName = 31;

// An element of the symbol, by its kind and its place in that kind's vector; a window by its attribute's id.
enum class SymbolPart { kLine, kRectangle, kCircle, kArc, kText, kPin, kWindow };
struct SymbolElement {
  SymbolPart part;
  std::size_t index = 0;  // The attribute id for a window.

  bool operator==(const SymbolElement&) const = default;
};

// What a box or a click picked. `points` holds the kFirstPointMoves... bits of a shape of which only some points are
// inside a box in Drag mode; a wholly picked element has none.
struct PickedElement {
  SymbolElement element;
  unsigned points = 0;

  bool IsWhole() const { return points == 0; }
};
using SymbolPick = std::vector<PickedElement>;

// The text that an attribute's window shows in the editor: its value, or the attribute's name in brackets.
std::string AttrWindowText(const SymbolData& symbol, int id);

// The elements wholly inside the box, and in Drag mode also the shapes with some of their points inside.
SymbolPick PickInBox(const SymbolData& symbol, const SheetBox& box, bool drag);
// The first element under the point, tried as lines, arcs, circles, pins, texts, windows, rectangles from inside.
std::optional<SymbolElement> PickAt(const SymbolData& symbol, SheetPoint point);

// For the right click, which edits what it finds: pins first, then texts, windows, lines, circles, arcs, and the
// edges of rectangles.
std::optional<std::size_t> FindPinAt(const SymbolData& symbol, SheetPoint point);
std::optional<std::size_t> FindTextAt(const SymbolData& symbol, SheetPoint point);
std::optional<int> FindAttrWindowAt(const SymbolData& symbol, SheetPoint point);
std::optional<SymbolElement> FindShapeAt(const SymbolData& symbol, SheetPoint point);

// Removes the elements, windows by hiding them.
void DeleteElements(SymbolData& symbol, const SymbolPick& pick);

// Elements that follow the pointer as copies, until they are put down. Each remembers its original, if it has one.
template <class T>
struct Held {
  T element;
  std::optional<std::size_t> index;  // None for a new element.
};
struct HeldWindow {
  int id = 0;
  AttrWindow window;
  bool isNew = false;  // The attribute had no record.
};

struct CarriedSet {
  std::vector<Held<SchShape>> lines, rectangles, circles;
  std::vector<Held<SchArc>> arcs;
  std::vector<Held<SchText>> texts;
  std::vector<Held<SymbolPin>> pins;
  std::vector<HeldWindow> windows;
  // Shapes of which only the points in their `state` follow; they are always originals.
  std::vector<Held<SchShape>> stretchLines, stretchRectangles, stretchCircles;
  std::vector<Held<SchArc>> stretchArcs;

  // From the pointer's place when it took them, turned about the centre of the box that took them.
  Carry carry;

  bool IsEmpty() const;
  bool HasPins() const { return !pins.empty(); }
  // The grid that the pointer keeps to.
  int Step() const { return HasPins() ? kPinGrid : 1; }
};

// Takes the picked elements; their originals stay where they are until PutDown. Windows are always moved.
CarriedSet TakeForMove(const SymbolData& symbol, const SymbolPick& pick, SheetPoint origin, SheetPoint centre);
// Takes copies of the wholly picked elements other than windows.
CarriedSet TakeCopies(const SymbolData& symbol, const SymbolPick& pick, SheetPoint origin, SheetPoint centre);

// The carried elements as they are drawn and put down with the pointer there, turned as the set is. Stretched
// shapes have their moving points moved.
CarriedSet CarriedAt(const CarriedSet& set, SheetPoint pointer);
// Puts the set down. With `renamePins`, a pin whose order or name another pin has gets the next free order and the
// next free name.
void PutDown(SymbolData& symbol, const CarriedSet& set, SheetPoint pointer, bool renamePins = true);

// Whether a carried pin would land on a pin that stays where it is.
bool LandsOnOtherPin(const SymbolData& symbol, const CarriedSet& set, SheetPoint pointer);

}  // namespace orvane
