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

// Numbers the instances anew, each kind from 1: R1, R2, C1, Q1, U1.
void AssignReferenceDesignators(SchematicSheet& sheet);

// One port for each pin of the symbol, connected to nothing.
std::vector<SheetPort> PortsOfSymbol(const SymbolData& symbol);

}  // namespace orvane
