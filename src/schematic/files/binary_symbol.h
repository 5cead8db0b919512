// The design environment's binary symbols (.sym): a 32-byte header and five linked lists of records, with 16-bit
// links and coordinates in either byte order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/symbol_data.h"

namespace orvane {

// None when the bytes are no binary symbol. Reports pin orders that are not sound, under the symbol's `path`.
std::optional<SymbolData> ReadBinarySymbol(std::string_view bytes, const std::string& path);

// Little-endian, version 4. None when the symbol does not fit the format: more than 65,535 bytes, coordinates beyond
// 16 bits, or texts, ids or window numbers beyond one byte.
std::optional<std::string> WriteBinarySymbol(const SymbolData& symbol);

// What the format has no room for, and WriteBinarySymbol leaves out: "the line styles", "the attribute Type".
std::vector<std::string> BinarySymbolLosses(const SymbolData& symbol);

}  // namespace orvane
