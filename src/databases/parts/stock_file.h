// The two forms of a list of stock parts: the bytes of a database file, and tab-separated text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "databases/parts/stock_part.h"
#include "foundation/status.h"

namespace orvane {

std::string EncodeStockParts(PartKind kind, const StockParts& parts);
// Empty for bytes that are no database of the kind.
std::optional<StockParts> DecodeStockParts(PartKind kind, std::string_view bytes);

// Both leave out inductors without series resistance; reading also electrolytic capacitors without it. Saving makes
// `parts` what the file holds. A failure leaves `parts` and the file as they were.
Status LoadStockFile(PartKind kind, const std::string& path, StockParts& parts);
Status SaveStockFile(PartKind kind, const std::string& path, StockParts& parts);

// A line holds the value, the texts and the other numbers, in the units of the record dialog.
std::string FormatPartLine(PartKind kind, const StockPart& part);
// A part for each line that has a tab. Missing fields are 0, and extra ones are ignored.
StockParts ParsePartLines(PartKind kind, std::string_view text);

}  // namespace orvane
