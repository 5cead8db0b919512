// Lets the user choose a stock part for a component.
#pragma once

#include <optional>

#include "databases/parts/stock_part.h"

namespace orvane {

struct StockChoice {
  std::optional<StockPart> part;
  bool leftToEditDatabase = false;  // The database has been opened, and the component's editor is to close.
};

// The parts come from the kind's database in a window, saved or not, else from the standard one, else from a file that
// the user is asked for.
StockChoice PickStockPart(PartKind kind, const StockPart& wanted);

}  // namespace orvane
