#include "foundation/joined_lines.h"

#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

std::string_view NextLineWithoutComment(std::string_view& cursor) {
  const std::string_view line = NextLine(cursor);
  return TrimBlanks(line.substr(0, line.find(';')));
}

}  // namespace

std::string ReadJoinedLine(std::string_view& cursor) {
  std::string statement(NextLineWithoutComment(cursor));
  while (TrimLeft(cursor).starts_with('+')) {
    cursor = TrimLeft(cursor).substr(1);
    statement.append(" ").append(NextLineWithoutComment(cursor));
  }
  return ReplaceAll(statement, "\t", " ");
}

}  // namespace orvane
