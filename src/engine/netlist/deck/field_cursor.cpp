#include "engine/netlist/deck/field_cursor.h"

#include "engine/common/fatal_error.h"
#include "foundation/text.h"

namespace orvane {

size_t FieldCursor::QuotedOrBracedLength(std::string_view text) {
  if (text.starts_with('"') || text.starts_with('\'')) {
    const size_t closer = text.find(text[0], 1);
    return closer == kNotFound ? text.size() : closer + 1;
  }
  size_t length = 0;
  while (length < text.size() && !kFieldStops[static_cast<unsigned char>(text[length])]) ++length;
  if (length == text.size() || text[length] != '{' || IsLetter(text[0])) return length;
  int depth = 0;
  for (; length < text.size(); ++length) {
    const char c = text[length];
    if (depth == 0 && (IsFieldSeparator(c) || (c == '{' && IsLetter(text[0])))) break;
    if (c == '{') ++depth;
    if (c == '}' && depth > 0) --depth;
  }
  return length;
}

std::string_view FieldCursor::Require(std::string_view what) {
  const std::string_view field = Next();
  if (field.empty()) FatalError("Missing %s", what);
  return field;
}

bool FieldCursor::Accept(std::string_view word) {
  FieldCursor after = *this;
  if (after.Next() != word) return false;
  rest_ = after.rest_;
  return true;
}

void FieldCursor::ExpectEnd() const {
  if (!AtEnd()) FatalError("Unexpected word \"%s\"", Peek());
}

char FieldCursor::NextChar() const {
  const size_t at = rest_.find_first_not_of(' ');
  return at == kNotFound ? '\0' : rest_[at];
}

char FieldCursor::CharAfterField() const {
  FieldCursor after = *this;
  after.Next();
  return after.NextChar();
}

bool FieldCursor::Skip(char c) {
  if (NextChar() != c) return false;
  Advance(rest_.find(c) + 1);
  return true;
}

std::string_view Unquoted(std::string_view field) {
  const bool quoted = field.size() >= 2 && (field[0] == '"' || field[0] == '\'') && field.back() == field[0];
  return quoted ? field.substr(1, field.size() - 2) : field;
}

}  // namespace orvane
