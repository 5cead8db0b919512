/*
 * Loads chosen variables of a raw file into columns of floats or doubles, as wide as the file
 * stores them. ReadRawColumns checks the number of points, sizes the columns and hands views of
 * their memory to one of two readers. With fast access each variable lies in one block and is read
 * straight into its column; otherwise whole records pass through a buffer and GatherValues picks
 * the values out. A failed or stopped read yields no columns at all.
 */
#include "waveform/rawdata/column_loader.h"

#include <algorithm>
#include <cstring>

namespace orvane {
namespace {

constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::size_t kBytesBetweenProgress = 26 * kBufferBytes;
// In a record of more variables than this, seeking to one value is cheaper than reading all.
constexpr std::size_t kWideFileVariables = 4096;

// Copies bytes, because a value in a record need not be aligned for its type.
template <std::size_t kSize>
void Gather(const std::byte* from, std::size_t stride, std::size_t count, std::byte* to) {
  for (std::size_t k = 0; k < count; ++k) std::memcpy(to + k * kSize, from + k * stride, kSize);
}

struct Destination {
  std::size_t variable;
  std::span<std::byte> bytes;
};

// The values of a variable lie together, behind those of all earlier variables. With 1000 points,
// a variable at offset 8 in a record starts at byte 8000. The file's own point count fixes that
// place, even when fewer points are wanted. Progress is not reported here.
bool ReadFastAccess(const RawReader& reader, const RawHeader& header, std::span<const Destination> destinations) {
  return std::ranges::all_of(destinations, [&](const Destination& to) {
    return reader.ReadData(header.ValueOffset(to.variable) * header.pointCount, to.bytes);
  });
}

bool ReadRecords(const RawReader& reader, const RawHeader& header, std::span<const Destination> destinations,
                 std::size_t count, const std::function<bool(double)>& goOn) {
  const std::size_t stride = header.Stride();
  const bool seek = destinations.size() == 1 && header.variables.size() > kWideFileVariables;
  // As many whole records as fit the buffer, but at least one, even if a record is larger than
  // that. With 40 bytes for each record it is 26214 records, unless `count` is smaller.
  const std::size_t window = seek ? 1 : std::clamp<std::size_t>(kBufferBytes / stride, 1, count);
  // Progress is due about every 26 MiB of the file, or after each window if a window is larger
  // than that.
  const std::size_t windowsBetweenProgress = std::max<std::size_t>(1, kBytesBetweenProgress / (window * stride));
  std::vector<std::byte> buffer(window * stride);
  for (std::size_t point = 0, windows = 1; point < count; point += window, ++windows) {
    const std::span records = std::span(buffer).first(std::min(window, count - point) * stride);
    const std::size_t skipped = seek ? header.ValueOffset(destinations[0].variable) : 0;
    // When seeking, the value is read to its usual offset within the record buffer, so
    // GatherValues finds it there just as in a full record. The rest of the buffer is not filled.
    const std::span wanted = seek ? records.subspan(skipped, header.ValueSize(destinations[0].variable)) : records;
    if (!reader.ReadData(point * stride + skipped, wanted)) return false;
    for (const auto& [variable, bytes] : destinations) {
      GatherValues(header, variable, records, &bytes[point * header.ValueSize(variable)]);
    }
    // A false answer from `goOn` ends the load in the same way as a read error.
    if (windows % windowsBetweenProgress == 0 && !goOn(static_cast<double>(point) / count)) return false;
  }
  return true;
}

}  // namespace

// Only the vector that matches the stored width is resized. The returned bytes are a view of it
// and hold until it is resized again.
std::span<std::byte> ResizeColumn(ColumnStore& column, const RawHeader& header, std::size_t variable,
                                  std::size_t count) {
  const auto resize = [count](auto& values) {
    values.resize(count);
    return std::as_writable_bytes(std::span(values));
  };
  return header.ValueSize(variable) == sizeof(float) ? resize(column.floats) : resize(column.doubles);
}

// `records` must begin at the start of a record; its size gives the number of values written to
// `values`.
void GatherValues(const RawHeader& header, std::size_t variable, std::span<const std::byte> records,
                  std::byte* values) {
  const auto gather = header.ValueSize(variable) == sizeof(float) ? Gather<sizeof(float)> : Gather<sizeof(double)>;
  gather(records.data() + header.ValueOffset(variable), header.Stride(), records.size() / header.Stride(), values);
}

std::optional<std::vector<ColumnStore>> ReadRawColumns(const RawReader& reader, const RawHeader& header,
                                                       std::span<const std::size_t> variables, std::size_t count,
                                                       const std::function<bool(double)>& goOn) {
  // Tested before any memory is taken, so a count beyond the data in the file never leads to a
  // huge allocation. Dividing avoids the overflow that a product of count and stride could have.
  if (count > reader.DataSize() / header.Stride()) return std::nullopt;
  std::vector<ColumnStore> columns(variables.size());
  std::vector<Destination> destinations;
  for (std::size_t k = 0; k < variables.size(); ++k) {
    // Each requested variable has its own column, even one that is asked for twice, and no column
    // is resized after its view is taken.
    destinations.push_back({variables[k], ResizeColumn(columns[k], header, variables[k], count)});
  }
  const bool complete = header.flags.fastAccess ? ReadFastAccess(reader, header, destinations)
                                                : ReadRecords(reader, header, destinations, count, goOn);
  return complete ? std::optional(std::move(columns)) : std::nullopt;
}

}  // namespace orvane
