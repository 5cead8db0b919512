// Finds the stock parts that could stand in for a component.
#pragma once

#include "databases/parts/stock_part.h"

namespace orvane {

// The parts of about the wanted value that meet its other numbers, where 0 asks for nothing. Failing that, those within
// a decade of the value; failing that, all. The closest value comes first, and of equals the least generous part.
StockParts FindParts(PartKind kind, const StockParts& stock, const StockPart& wanted);

}  // namespace orvane
