/*
 * Sorts statements into library, include or neither by the first three letters of the command, and
 * turns a file argument into a bare path or a path into an argument, quoted when it holds a space.
 */
#include "text/statements/include_lines.h"

#include "foundation/joined_lines.h"
#include "foundation/text.h"

namespace orvane {

IncludeKind ClassifyIncludeLine(std::string_view text) {
  if (!IsDotCommandLine(text) || text.find_first_of("\r\n") != kNotFound) return IncludeKind::kNone;
  text = TrimLeft(text);
  text.remove_prefix(text.starts_with("..") ? 2 : 1);
  if (IsPrefixNoCase("lib", text)) return IncludeKind::kLibrary;
  return IsPrefixNoCase("inc", text) ? IncludeKind::kInclude : IncludeKind::kNone;
}

std::string_view ExtractQuotedText(std::string_view argument) {
  argument = TrimBlanks(argument);
  // The search starts at 1 so that the opening quote cannot match itself; a quote left open falls
  // through to the apostrophes.
  if (const size_t close = argument.find('"', 1); argument.starts_with('"') && close != kNotFound) {
    return argument.substr(1, close - 1);
  }
  const std::vector<std::string_view> pieces = Split(argument, '\'');
  return pieces.size() > 2 ? pieces[1] : argument;
}

std::string QuotePathIfSpaces(std::string_view path) {
  if (path.find('\'') != kNotFound) return std::string(path);
  const std::string bare = ReplaceAll(path, "\"", "");
  return bare.find(' ') == kNotFound ? bare : '"' + bare + '"';
}

}  // namespace orvane
