// Finds where an expression ends in a list of expressions and keywords, without compiling it. An expression may hold
// blanks: "V(a)+ V(b) WHEN x=1" begins with "V(a)+ V(b)".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The length of the expression at the start of the text, with the blanks around it and a single "=" that ends it.
std::size_t ScanExpressionExtent(std::string_view text);

// The expression at the cursor, trimmed and without a closing "=". The cursor moves past it.
std::string NextExprWord(std::string_view& cursor);

// All the expressions of a text, trimmed. Tabs and ";" separate like blanks.
std::vector<std::string> SplitExpressionWords(std::string_view text);

// For a text that starts with "(", "{", "[" or "<", the index of the matching closer; else `npos`.
std::size_t FindMatchingBracket(std::string_view text);

// Writes each pair of apostrophes as "{" and "}". One without a partner stays.
std::string QuotesToBraces(std::string_view text);

}  // namespace orvane
