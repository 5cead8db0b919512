/*
 * Cuts tokens, lines and keyed values from the front of a text. The Next functions build on
 * TakeWhile, which returns the run of characters that pass a test and moves the cursor past it;
 * TakeToken skips a run first. The attribute readers let TextAfterKey find the value, differ in
 * where they end it, and return copies rather than views.
 */
#include "foundation/tokens.h"

#include <algorithm>

#include "foundation/text.h"

namespace orvane {
namespace {

template <typename Predicate>
std::string_view TakeWhile(std::string_view& cursor, Predicate belongs) {
  const std::string_view taken(cursor.begin(), std::ranges::find_if_not(cursor, belongs));
  cursor.remove_prefix(taken.size());
  return taken;
}

template <typename Skipped, typename Stops>
std::string_view TakeToken(std::string_view& cursor, Skipped skipped, Stops stops) {
  TakeWhile(cursor, skipped);
  return TakeWhile(cursor, [&](char c) { return !stops(c); });
}

bool IsSpaceOrEquals(char c) { return IsSpace(c) || c == '='; }

// The text that follows the key and its "=". A word inside a quoted value is no key.
std::optional<std::string_view> TextAfterKey(std::string_view text, std::string_view key) {
  // A hit inside a longer word or a quoted value is passed over and the search goes on: "Rser" in
  // "xRser=1 Rser=2" leads to "2".
  for (size_t at = FindNoCase(text, key); at != kNotFound; at = FindNoCase(text, key, at + 1)) {
    std::string_view rest = text.substr(at + key.size());
    const bool startsWord = at == 0 || IsSpace(text[at - 1]);
    // A blank may end the key too, so "Rser = 10m" also leads to "10m".
    const bool endsWord = !rest.empty() && IsSpaceOrEquals(rest.front());
    // An odd number of quotes before the key means that one is still open.
    const bool quoted = std::ranges::count(text.substr(0, at), '"') % 2 == 1;
    if (startsWord && endsWord && !quoted) {
      TakeWhile(rest, IsSpaceOrEquals);
      return rest;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view NextToken(std::string_view& cursor) { return TakeToken(cursor, IsSpace, IsSpace); }

std::string_view NextTokenToSemicolon(std::string_view& cursor) {
  return TakeToken(cursor, IsSpace, [](char c) { return IsSpace(c) || c == ';'; });
}

std::string_view NextGroupedToken(std::string_view& cursor) {
  int depth = 0;
  const std::string_view token = TakeToken(cursor, IsSpace, [&depth](char c) {
    // The depth is updated before the comma test, so "V(a,b),c" gives "V(a,b)". A stray ")" makes
    // it negative, hence the `<= 0`.
    depth += (c == '(') - (c == ')');
    return IsSpace(c) || (c == ',' && depth <= 0);
  });
  TakeWhile(cursor, [](char c) { return IsSpace(c) || c == ','; });
  return token;
}

std::string_view NextLine(std::string_view& cursor) {
  const std::string_view line = TakeWhile(cursor, [](char c) { return c != '\n' && c != '\r'; });
  // In this order CR LF counts as one line end. A blank line and the end of the text both return
  // an empty line; only the cursor tells them apart.
  if (cursor.starts_with('\r')) cursor.remove_prefix(1);
  if (cursor.starts_with('\n')) cursor.remove_prefix(1);
  return line;
}

std::optional<std::string> GetSpiceLineAttr(std::string_view text, std::string_view key) {
  auto rest = TextAfterKey(text, key);
  if (!rest) return std::nullopt;
  return ReplaceAll(TakeWhile(*rest, [](char c) { return !IsSpace(c) && c != ')'; }), "_", " ");
}

std::optional<std::string> GetSpiceLineAttrWord(std::string_view text, std::string_view key) {
  auto rest = TextAfterKey(text, key);
  if (!rest) return std::nullopt;
  const auto separates = [](char c) { return IsSpace(c) || c == '"'; };
  // Skipping quotes as well as blanks gets past an opening quote: mfg="Some Maker" gives "Some".
  return std::string(TakeToken(*rest, separates, separates));
}

std::optional<std::string> GetSpiceLineQuotedAttr(std::string_view text, std::string_view key) {
  auto rest = TextAfterKey(text, key);
  if (!rest || !rest->starts_with('"')) return std::nullopt;
  rest->remove_prefix(1);
  // Without a closing quote, the value runs to the end of the text.
  return std::string(rest->substr(0, rest->find('"')));
}

}  // namespace orvane
