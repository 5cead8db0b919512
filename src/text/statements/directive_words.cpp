/*
 * Splits a directive from the left, handing out views into the caller's text, not copies. The
 * readers skip leading separators, measure the next word and leave one helper to cut it off the
 * cursor, so repeated calls walk along the line. The predicates test a word or line without
 * consuming it.
 */
#include "text/statements/directive_words.h"

#include <algorithm>

#include "expr/expression_extent.h"
#include "expr/keywords.h"
#include "foundation/joined_lines.h"
#include "foundation/text.h"

namespace orvane {
namespace {

bool IsTokenSeparator(char c) { return IsSpace(c) || c == '(' || c == ')' || c == ','; }

// Of the group in brackets that starts the text; one that is not closed takes all.
size_t GroupLength(std::string_view text) {
  const size_t closer = FindMatchingBracket(text);
  return closer == kNotFound ? text.size() : closer + 1;
}

std::string_view Take(std::string_view& cursor, size_t length) {
  const std::string_view word = cursor.substr(0, length);
  cursor.remove_prefix(length);
  return word;
}

}  // namespace

std::string_view ReadDirectiveToken(std::string_view& cursor) {
  cursor = {std::ranges::find_if_not(cursor, IsTokenSeparator), cursor.end()};
  // Separators inside the braces must not split the word: "{a, b} 5" gives "{a, b}" and leaves the
  // 5 for the next call.
  if (cursor.starts_with('{')) return Take(cursor, GroupLength(cursor));
  return Take(cursor, std::ranges::find_if(cursor, IsTokenSeparator) - cursor.begin());
}

std::string_view ReadOutputToken(std::string_view& cursor) {
  cursor = TrimLeft(cursor);
  size_t length = 0;
  while (length < cursor.size() && !IsSpace(cursor[length])) {
    // "V(out, ref) x" counts 1 for the V and 10 for the group, which jumps the blank inside, so
    // the word ends at 11.
    length += cursor[length] == '(' ? GroupLength(cursor.substr(length)) : 1;
  }
  return Take(cursor, length);
}

std::string_view ReadNumberToken(std::string_view& cursor) {
  std::string_view ahead = cursor;
  const std::string_view word = ReadDirectiveToken(ahead);
  if (!IsNumberStart(word)) return {};
  cursor = ahead;
  return word;
}

bool IsDirectiveOf(std::string_view text, char letter) {
  if (!IsDotCommandLine(text)) return false;
  text = TrimLeft(text).substr(1);
  if (text.starts_with('.')) text.remove_prefix(1);
  return !text.empty() && ToLower(text.front()) == ToLower(letter);
}

bool IsSweepKeyword(std::string_view word) {
  const std::string lower = ToLower(word);
  return lower == "oct" || lower == "dec" || lower == "lin" || lower == "list";
}

// Only the first character after the blanks decides: "-x" passes, and an empty text fails because
// nothing is found at 0.
bool IsNumberStart(std::string_view text) { return TrimLeft(text).find_first_of("{0123456789.+-") == 0; }

std::string_view TextAfterList(std::string_view text) {
  const size_t end = FindKeyword(text, "list");
  return end == kNotFound ? std::string_view() : text.substr(end);
}

}  // namespace orvane
