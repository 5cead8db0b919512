// Cuts words and keyed values out of a line. Each reader advances `cursor` and returns a part of the same text,
// which is empty at its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// These leave the cursor on the character that ended the token.
std::string_view NextToken(std::string_view& cursor);
std::string_view NextTokenToSemicolon(std::string_view& cursor);

// A word that ends at white space or at a comma outside parentheses; the blanks and commas after it are consumed.
std::string_view NextGroupedToken(std::string_view& cursor);
// A line; its LF, CR LF or CR is consumed.
std::string_view NextLine(std::string_view& cursor);

// The value of `key` in a text of key=value pairs such as: Rser=10m mfg="Some Maker". Empty when the key is absent.
// Up to a blank or ")", with each "_" read as a blank.
std::optional<std::string> GetSpiceLineAttr(std::string_view text, std::string_view key);
// Up to a blank or a double quote.
std::optional<std::string> GetSpiceLineAttrWord(std::string_view text, std::string_view key);
// Between double quotes; empty too when the value is not quoted.
std::optional<std::string> GetSpiceLineQuotedAttr(std::string_view text, std::string_view key);

}  // namespace orvane
