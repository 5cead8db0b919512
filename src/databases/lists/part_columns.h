// What the lists of stock parts show.
#pragma once

#include "databases/lists/record_table.h"
#include "databases/parts/stock_part.h"

namespace orvane {

using PartColumn = ItemColumn<StockPart, PartKey>;

// In the window of a database.
std::vector<PartColumn> DatabaseColumns(PartKind kind);
// In the dialog that offers parts for a component.
std::vector<PartColumn> SelectionColumns(PartKind kind);

}  // namespace orvane
