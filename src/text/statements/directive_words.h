// Cuts an analysis directive into words. Each reader advances `cursor`, and gives an empty word at the end.
#pragma once

#include <string_view>

namespace orvane {

// A word between blanks, commas and parentheses; an expression in braces is one word.
std::string_view ReadDirectiveToken(std::string_view& cursor);
// A word between blanks, with all that its parentheses hold: "V(out, ref)".
std::string_view ReadOutputToken(std::string_view& cursor);
// Empty, and the cursor stays, unless the next word passes IsNumberStart.
std::string_view ReadNumberToken(std::string_view& cursor);

// Whether the text begins with ".", ".." or "," and that letter, in either case.
bool IsDirectiveOf(std::string_view text, char letter);
// "oct", "dec", "lin" or "list".
bool IsSweepKeyword(std::string_view word);
// Whether it begins like a number or an expression in braces.
bool IsNumberStart(std::string_view text);
// What follows the first word "list"; empty when there is none.
std::string_view TextAfterList(std::string_view text);

}  // namespace orvane
