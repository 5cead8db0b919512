// Walks over the fields of a card. Blanks, commas, "=" and parentheses separate them; text in braces, apostrophes or
// double quotes is one field.
#pragma once

#include <array>
#include <string_view>

namespace orvane {

constexpr bool IsFieldSeparator(char c) { return c == ' ' || c == ',' || c == '=' || c == '(' || c == ')'; }

inline constexpr std::array<bool, 256> kFieldSeparators = [] {
  std::array<bool, 256> separators{};
  for (int c = 0; c < 256; ++c) separators[c] = IsFieldSeparator(static_cast<char>(c));
  return separators;
}();

// The characters at which a field outside braces may end: the separators and an opening brace.
inline constexpr std::array<bool, 256> kFieldStops = [] {
  std::array<bool, 256> stops = kFieldSeparators;
  stops['{'] = true;
  return stops;
}();

class FieldCursor {
 public:
  explicit FieldCursor(std::string_view text) : rest_(text) {}

  // Empty at the end. Every card's every field passes here, so the plain field is read in place.
  std::string_view Peek() const { return FieldCursor(*this).Next(); }
  std::string_view Next() {
    rest_.remove_prefix(SeparatorsAhead());
    const std::string_view field(rest_.data(), FieldLength(rest_));
    rest_.remove_prefix(field.size());
    return field;
  }
  // Like Next; ends the run with "Missing <what>" when there is none.
  std::string_view Require(std::string_view what);
  // Takes the next field when it is this word.
  bool Accept(std::string_view word);
  // No field is empty but at the end, so only separators are left there.
  bool AtEnd() const { return SeparatorsAhead() == rest_.size(); }
  // Ends the run when a field is left.
  void ExpectEnd() const;

  // The next character that is no blank, or 0. It may be a separator.
  char NextChar() const;
  // The same behind the next field.
  char CharAfterField() const;
  bool AtAssignment() const { return CharAfterField() == '='; }

  // Passes the separators before the next field, and returns the parentheses among them that open less those that
  // close.
  int SkipSeparators() {
    const size_t length = SeparatorsAhead();
    int opened = 0;
    for (const char c : rest_.substr(0, length)) opened += (c == '(') - (c == ')');
    Advance(length);
    return opened;
  }
  // Passes blanks and one such character, when it stands there.
  bool Skip(char c);

  std::string_view Rest() const { return rest_; }
  void Advance(size_t length) { rest_.remove_prefix(length); }

 private:
  // The separators before the next field: every field of every card passes here.
  size_t SeparatorsAhead() const {
    size_t length = 0;
    while (length < rest_.size() && kFieldSeparators[static_cast<unsigned char>(rest_[length])]) ++length;
    return length;
  }
  // Most fields are neither quoted nor hold a brace: they end at the first separator.
  static size_t FieldLength(std::string_view text) {
    if (text.starts_with('"') || text.starts_with('\'')) return QuotedOrBracedLength(text);
    size_t length = 0;
    while (length < text.size() && !kFieldStops[static_cast<unsigned char>(text[length])]) ++length;
    return length == text.size() || text[length] != '{' ? length : QuotedOrBracedLength(text);
  }
  static size_t QuotedOrBracedLength(std::string_view text);

  std::string_view rest_;
};

std::string_view Unquoted(std::string_view field);

}  // namespace orvane
