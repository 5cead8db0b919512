// The files of the text editors: netlists, model libraries and plot definitions.
#pragma once

#include <string>
#include <vector>

#include "foundation/encoding.h"

namespace orvane {

struct LoadedText {
  std::vector<std::string> lines;
  TextEncoding encoding = TextEncoding::kWindows1252;
};

// CR, LF and CR LF each end a line; an LF after a CR ends none. The lines are followed by one empty line.
LoadedText SplitTextFile(std::string bytes);
// Each line without its trailing blanks and with an LF; a last line that is blank is left out.
std::string JoinTextLines(const std::vector<std::string>& lines, TextEncoding encoding);

}  // namespace orvane
