// gzip files and their checksum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files.h"
#include "foundation/status.h"

namespace orvane {

Status CompressFile(const std::string& source, const std::string& destination, LinkAtPath link = LinkAtPath::kFollow);
// A file that is damaged or no gzip file at all stays as it was; so does one that unpacks to more than
// `largestSize` bytes (0: no bound), and then no more than that is ever unpacked.
Status UncompressFileInPlace(const std::string& path, int64_t largestSize = 0);

}  // namespace orvane
