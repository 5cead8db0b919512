// gzip files and their checksum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/status.h"

namespace orvane {

Status CompressFile(const std::string& source, const std::string& destination);
// A file that is damaged or no gzip file at all stays as it was.
Status UncompressFileInPlace(const std::string& path);

}  // namespace orvane
