// Moves the values of real binary data into columns.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "waveform/rawdata/raw_data.h"
#include "waveform/rawdata/raw_reader.h"

namespace orvane {

// Gives the column room for `count` values of the variable's type, and returns its bytes.
std::span<std::byte> ResizeColumn(ColumnStore& column, const RawHeader& header, std::size_t variable,
                                  std::size_t count);

// Copies one variable's value of each point-major record to `values`, one after the other.
void GatherValues(const RawHeader& header, std::size_t variable, std::span<const std::byte> records, std::byte* values);

// The first `count` values of each of the variables, from a file of any binary layout that has the given header.
// `goOn` receives the share that is done. Empty when it says no, or when a read fails.
std::optional<std::vector<ColumnStore>> ReadRawColumns(const RawReader& reader, const RawHeader& header,
                                                       std::span<const std::size_t> variables, std::size_t count,
                                                       const std::function<bool(double share)>& goOn);

}  // namespace orvane
