/*
 * Searches a statement for a keyword as a whole word, then reads the field behind it.
 * GetKeywordValue joins the two steps, and its result is a view into the caller's text.
 */
#include "expr/keywords.h"

#include <algorithm>

#include "expr/expression_extent.h"
#include "foundation/text.h"

namespace orvane {
namespace {

bool IsFieldDelimiter(char c) { return IsSpace(c) || c == '(' || c == ')' || c == '=' || c == ','; }
// Braces cannot be field delimiters, because ReadKeywordValue skips those first and would lose the
// "{" that opens a value.
bool IsKeywordDelimiter(char c) { return IsFieldDelimiter(c) || c == '{' || c == '}'; }

}  // namespace

std::size_t FindKeyword(std::string_view text, std::string_view keyword) {
  for (size_t at = 0; at < text.size(); ++at) {
    const size_t groupEnd = text[at] == '{' ? FindMatchingBracket(text.substr(at)) : kNotFound;
    const size_t end = at + keyword.size();
    if (groupEnd != kNotFound) {
      // Lands on the closing brace, so in "{tc=1} TC=2" only the second "tc" is found. An unclosed
      // brace is passed like any other character.
      at += groupEnd;
    } else if ((at == 0 || IsKeywordDelimiter(text[at - 1])) && IsPrefixNoCase(keyword, text.substr(at)) &&
               (end == text.size() || IsKeywordDelimiter(text[end]))) {
      return end;
    }
  }
  return kNotFound;
}

std::string_view ReadKeywordValue(std::string_view& cursor) {
  cursor = {std::ranges::find_if_not(cursor, IsFieldDelimiter), cursor.end()};
  // Stays unset for an unclosed group, which is then read up to the next delimiter.
  size_t closer = kNotFound;
  if (cursor.starts_with('{')) closer = FindMatchingBracket(cursor);
  if (cursor.starts_with('\'')) closer = cursor.find('\'', 1);
  const size_t length =
      closer != kNotFound ? closer + 1 : std::ranges::find_if(cursor, IsFieldDelimiter) - cursor.begin();
  const std::string_view value = cursor.substr(0, length);
  cursor.remove_prefix(length);
  return value;
}

std::string_view GetKeywordValue(std::string_view keyword, std::string_view text) {
  const size_t end = FindKeyword(text, keyword);
  if (end == kNotFound) return {};
  text.remove_prefix(end);
  return ReadKeywordValue(text);
}

}  // namespace orvane
