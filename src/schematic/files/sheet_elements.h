// Operations on the elements of a sheet as a whole.
#pragma once

#include "schematic/files/sheet.h"

namespace orvane {

SchematicSheet CreateEmptySheet();
bool IsSheetEmpty(const SchematicSheet& sheet);
bool AnyInstanceWithoutSymbol(const SchematicSheet& sheet);

// Deletes every element whose state has any of the ElementStateBits.
void DeleteElementsByFlags(SchematicSheet& sheet, unsigned stateBits);
void ClearElementStates(SchematicSheet& sheet);
void RemoveEmptyTexts(SchematicSheet& sheet);

// The stretch bit of each point of a shape, in the order p1, p2, start, end.
inline constexpr unsigned kPointMoveBits[] = {kFirstPointMoves, kSecondPointMoves, kThirdPointMoves,
                                              kFourthPointMoves};

// The bits of the points of a shape that lie inside the box; kSelected when all do. Without `stretches`, kSelected
// or nothing.
unsigned StretchMask(const SchShape& shape, const SheetBox& box, bool stretches);
unsigned StretchMask(const SchArc& arc, const SheetBox& box, bool stretches);

// Moves an element by its marks: the whole of it with kSelected, else the points that its stretch bits name.
template <typename TwoPoints>
void CarryMarkedPoints(TwoPoints& element, const Carry& carry, SheetPoint cursor) {
  const bool whole = element.state & kSelected;
  if (whole || (element.state & kFirstPointMoves)) element.p1 = carry.Apply(element.p1, cursor);
  if (whole || (element.state & kSecondPointMoves)) element.p2 = carry.Apply(element.p2, cursor);
}
// A whole arc that is mirrored also swaps its ends, so that it still runs counter-clockwise from its start.
void CarryMarkedPoints(SchArc& arc, const Carry& carry, SheetPoint cursor);

// Numbers the instances anew, each kind from 1: R1, R2, C1, Q1, U1.
void AssignReferenceDesignators(SchematicSheet& sheet);

// One port for each pin of the symbol, connected to nothing.
std::vector<SheetPort> PortsOfSymbol(const SymbolData& symbol);

}  // namespace orvane
