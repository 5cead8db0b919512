// Reads the parts of a raw file. No count of its header is trusted beyond the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane {

// The bytes of physical memory.
std::size_t MachineMemorySize();

enum class RawHeaderResult { kAccepted, kIncomplete, kBadVariableTable, kUnknownLayout };

class RawReader {
 public:
  explicit RawReader(const std::string& path);

  bool IsOpen() const { return file_ != nullptr; }
  // Also after a failure, `header` holds what has been read. A point count of 0 is for the caller to refuse.
  RawHeaderResult ParseRawHeader(RawHeader& header);

  // The rest is for use after the header.
  std::uint64_t DataSize() const { return fileSize_ > dataStart_ ? fileSize_ - dataStart_ : 0; }
  // Binary data, from `offset` bytes behind the header. False unless all the bytes are there.
  bool ReadData(std::uint64_t offset, std::span<std::byte> bytes) const;
  // The numbers of the next point of a text file: one for each variable, or two for complex data.
  bool ReadTextPoint(std::size_t point, bool complex, std::span<double> numbers);

 private:
  // The next line that is not blank, trimmed; false at the end of the file.
  bool ReadRawLine();
  std::string_view ReadHeaderLine();

  FileHandle file_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t dataStart_ = 0;
  std::string line_;
};

}  // namespace orvane
