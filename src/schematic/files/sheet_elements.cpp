/*
 * Whole-sheet operations on element lists: emptiness tests, deletion by state bits, renaming of
 * instances, and the box test and move behind a drag. StretchMask turns the points inside a box
 * into state bits, and CarryMarkedPoints later moves just the points those bits name. Both index
 * points through kPointMoveBits, so their point arrays must keep the same order.
 */
#include "schematic/files/sheet_elements.h"

#include <algorithm>

#include "schematic/files/bounds.h"
#include "schematic/files/instance.h"

namespace orvane {
namespace {

// Relies on the point bits being consecutive. For two points `all` is (0x20 << 2) - 0x20 = 0x60,
// for four it is 0x1E0. A full set becomes kSelected, so the element then moves as a whole; a
// partial one counts only when stretching.
template <std::size_t N>
unsigned MaskOfPoints(const SheetPoint (&points)[N], const SheetBox& box, bool stretches) {
  unsigned bits = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (box.Contains(points[i])) bits |= kPointMoveBits[i];
  }
  const unsigned all = (kFirstPointMoves << N) - kFirstPointMoves;
  if (bits == all) return kSelected;
  return stretches ? bits : 0;
}

// The jumper test comes first, so a jumper gets J whatever its prefix. Since J and M both become
// Q, a JFET and a MOSFET share one counter and are numbered Q1, Q2.
char DesignatorLetter(const SchSymbolInst& instance) {
  if (IsJumper(instance)) return 'J';
  switch (const char prefix = GetInstancePrefix(instance)) {
    case kNoSpiceLetter: return 'X';
    case 'J':
    case 'M': return 'Q';
    case 'X': return 'U';
    default: return prefix;
  }
}

}  // namespace

SchematicSheet CreateEmptySheet() {
  SchematicSheet sheet;
  ComputeSheetBounds(sheet);
  return sheet;
}

bool IsSheetEmpty(const SchematicSheet& sheet) {
  bool empty = sheet.ports.empty();
  ForEachElementList(sheet, [&](const auto& elements) { empty = empty && elements.empty(); });
  return empty;
}

bool AnyInstanceWithoutSymbol(const SchematicSheet& sheet) {
  return std::ranges::any_of(sheet.instances, [](const SchSymbolInst& instance) { return !instance.symbol; });
}

void DeleteElementsByFlags(SchematicSheet& sheet, unsigned stateBits) {
  ForEachElementList(sheet, [&](auto& elements) {
    std::erase_if(elements, [&](const auto& element) { return (element.state & stateBits) != 0; });
  });
}

void ClearElementStates(SchematicSheet& sheet) {
  ForEachElementList(sheet, [](auto& elements) {
    for (auto& element : elements) element.state = 0;
  });
}

void RemoveEmptyTexts(SchematicSheet& sheet) {
  std::erase_if(sheet.texts, [](const SchText& text) { return text.text.empty(); });
}

void AssignReferenceDesignators(SchematicSheet& sheet) {
  std::map<char, int> counters;
  for (SchSymbolInst& instance : sheet.instances) {
    // An instance without a symbol keeps its name and uses up no number.
    if (!instance.symbol) continue;
    const char letter = DesignatorLetter(instance);
    SetInstanceName(instance, letter + std::to_string(++counters[letter]));
  }
}

std::vector<SheetPort> PortsOfSymbol(const SymbolData& symbol) {
  std::vector<SheetPort> ports;
  for (const SymbolPin& pin : symbol.pins) ports.push_back({pin.pinName, {}});
  return ports;
}

unsigned StretchMask(const SchShape& shape, const SheetBox& box, bool stretches) {
  const SheetPoint points[] = {shape.p1, shape.p2};
  return MaskOfPoints(points, box, stretches);
}

unsigned StretchMask(const SchArc& arc, const SheetBox& box, bool stretches) {
  const SheetPoint points[] = {arc.p1, arc.p2, arc.start, arc.end};
  return MaskOfPoints(points, box, stretches);
}

void CarryMarkedPoints(SchArc& arc, const Carry& carry, SheetPoint cursor) {
  const bool whole = arc.state & kSelected;
  SheetPoint* points[] = {&arc.p1, &arc.p2, &arc.start, &arc.end};
  for (std::size_t i = 0; i < 4; ++i) {
    if (whole || (arc.state & kPointMoveBits[i])) *points[i] = carry.Apply(*points[i], cursor);
  }
  // Mirroring reverses the direction of travel, so the swap must follow the move of all four
  // points. A partly marked arc is only stretched and keeps its ends.
  if (whole && IsMirrored(carry.turn)) std::swap(arc.start, arc.end);
}

}  // namespace orvane
