// Walks over the fields of a card. Blanks, commas, "=" and parentheses separate them; text in braces, apostrophes or
// double quotes is one field.
#pragma once

#include <string_view>

namespace orvane {

constexpr bool IsFieldSeparator(char c) { return c == ' ' || c == ',' || c == '=' || c == '(' || c == ')'; }

class FieldCursor {
 public:
  explicit FieldCursor(std::string_view text) : rest_(text) {}

  // Empty at the end.
  std::string_view Peek() const;
  std::string_view Next();
  // Like Next; ends the run with "Missing <what>" when there is none.
  std::string_view Require(std::string_view what);
  // Takes the next field when it is this word.
  bool Accept(std::string_view word);
  bool AtEnd() const { return Peek().empty(); }
  // Ends the run when a field is left.
  void ExpectEnd() const;

  // The next character that is no blank, or 0. It may be a separator.
  char NextChar() const;
  // The same behind the next field.
  char CharAfterField() const;
  bool AtAssignment() const { return CharAfterField() == '='; }

  // Passes the separators before the next field, and returns the parentheses among them that open less those that
  // close.
  int SkipSeparators();
  // Passes blanks and one such character, when it stands there.
  bool Skip(char c);

  std::string_view Rest() const { return rest_; }
  void Advance(size_t length) { rest_.remove_prefix(length); }

 private:
  std::string_view rest_;
};

std::string_view Unquoted(std::string_view field);

}  // namespace orvane
