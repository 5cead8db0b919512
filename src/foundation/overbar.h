// An underscore at the start of a word is not shown, and puts a bar over the rest of the word: "_RESET".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct OverbarText {
  struct Run {
    size_t start = 0;  // In bytes of `visible`.
    size_t length = 0;
  };

  std::string visible;
  std::vector<Run> overbars;
};

OverbarText StripOverbarMarks(std::string_view text);

// Whether the character at that position is such an underscore.
bool StartsOverbar(std::string_view text, size_t position);

}  // namespace orvane
