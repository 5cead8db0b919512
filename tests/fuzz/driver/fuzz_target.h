// What a harness defines: one call reads one input, and returns 0. A harness that needs setup does it on the first
// call. The signature is that of libFuzzer, so that a harness also links into a coverage-guided fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace orvane {

// As in the tests, the readers keep away from the user's settings and library: these point at a private folder.
void KeepAwayFromUserFiles();

inline std::string_view FuzzText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace orvane
