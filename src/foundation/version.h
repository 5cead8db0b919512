// The version that the program shows and writes into the files that it exports.
#pragma once

namespace orvane {

inline constexpr const char* kProductVersion = "4.0";

}  // namespace orvane
