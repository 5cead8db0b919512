// Finds the keywords of a statement, and their values, outside its expressions in braces.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane {

// The place just behind the first whole word that equals `keyword` in any letter case, or `npos`.
std::size_t FindKeyword(std::string_view text, std::string_view keyword);

// The field at the cursor: {...} and '...' whole, else up to a blank, "=", a comma or a parenthesis.
std::string_view ReadKeywordValue(std::string_view& cursor);

// The field behind the keyword; empty when there is none.
std::string_view GetKeywordValue(std::string_view keyword, std::string_view text);

}  // namespace orvane
