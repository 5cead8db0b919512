/*
 * Gathers a statement and the "+" lines after it into one line. ReadJoinedLine moves the caller's
 * cursor past what it used, so repeated calls walk through a text, while JoinContinuationLines
 * reads from its own view and leaves the caller's alone.
 */
#include "foundation/joined_lines.h"

#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

std::string_view NextLineWithoutComment(std::string_view& cursor) {
  const std::string_view line = NextLine(cursor);
  return TrimBlanks(line.substr(0, line.find(';')));
}

bool BeginsWithOneOf(std::string_view marks, std::string_view line) {
  line = TrimLeft(line);
  return !line.empty() && marks.find(line.front()) != kNotFound;
}

}  // namespace

bool IsCommentLine(std::string_view line) { return BeginsWithOneOf(";*$#", line); }
bool IsDotCommandLine(std::string_view line) { return BeginsWithOneOf(".,", line); }
bool IsContinuationLine(std::string_view line) { return BeginsWithOneOf("+", line); }

std::string JoinContinuationLines(std::string_view text) {
  // Cuts the whole text at the first ";", so continuation lines after a comment are not joined.
  text = TrimLeft(text.substr(0, text.find(';')));
  std::string joined(NextLine(text));
  while (IsContinuationLine(text)) {
    text = TrimLeft(text).substr(1);
    const std::string_view piece = NextLine(text);
    // Adds a blank only where neither side has one: "a" and "b" give "a b", and so do "a " and
    // "b".
    if (!joined.empty() && !piece.empty() && !IsSpace(joined.back()) && !IsSpace(piece.front())) joined += ' ';
    joined += piece;
  }
  return joined;
}

std::string ReadJoinedLine(std::string_view& cursor) {
  std::string statement(NextLineWithoutComment(cursor));
  // Looks ahead on a trimmed copy, so the cursor moves only when a "+" really follows.
  while (TrimLeft(cursor).starts_with('+')) {
    cursor = TrimLeft(cursor).substr(1);
    statement.append(" ").append(NextLineWithoutComment(cursor));
  }
  return ReplaceAll(statement, "\t", " ");
}

}  // namespace orvane
