// The statements that pull in another file: .inc, .include and .lib.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

enum class IncludeKind { kNone, kLibrary, kInclude };

// A text of several lines is none.
IncludeKind ClassifyIncludeLine(std::string_view text);

// The file that the argument of an include statement names, as the simulator reads it: a name in double quotes is
// what they enclose; else what lies between the first two apostrophes, or the whole text.
std::string_view ExtractQuotedText(std::string_view argument);
// A path as such a statement names it. One that holds an apostrophe stays as it is.
std::string QuotePathIfSpaces(std::string_view path);

}  // namespace orvane
