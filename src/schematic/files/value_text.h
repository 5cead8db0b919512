// Small tests on the texts of a schematic: attribute values, directive lines and part numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A symbol text that is exactly this is drawn as the maker's mark. It also begins the maker's part numbers.
inline constexpr std::string_view kMakerPartPrefix = "QD";
// Every prefix of the maker's part numbers, in the order in which a bare number is completed.
inline constexpr std::string_view kMakerPartPrefixes[] = {"QD", "QDC", "QDM", "QX"};

// Whether the character is one of the letters that make up those prefixes, in either case.
bool IsPartPrefixLetter(char c);

// The example schematic that exercises a part of the maker's: its number, less the prefix letters, in the shipped
// examples. `keepOneCharacter` leaves at least one character of the name.
std::string TestFixturePath(std::string_view partName, bool keepOneCharacter);

// The lines of the text that are not empty, as views into it.
std::vector<std::string_view> TextLines(std::string_view text);

// A value that only holds a place: nothing, a comment, "_" or "()". The file readers ignore it.
bool IsPlaceholderValue(std::string_view value);

// "(" and ")" with nothing but white space around and between them.
bool IsEmptyParens(std::string_view value);

// False for a value that is neither shown nor netlisted: nothing, or one that begins with "*", ";" or "(*".
bool IsNonCommentLine(std::string_view value);

// The inductors that a mutual-inductance line ("K1 L1 L2 1") names. None for any other line.
std::vector<std::string_view> CoupledInductorNames(std::string_view line);
inline bool IsCouplingStatement(std::string_view text) { return CoupledInductorNames(text).size() >= 2; }

// One or more decimal digits and nothing else.
bool IsDigitsOnly(std::string_view text);

// The digits by which one of the maker's parts is known: "1234" for QD1234, QDC1234A or 1234.
std::optional<std::string> NormalizePartNumber(std::string_view name);

// Whether the name is the full number of one of the maker's parts, prefix included.
bool IsMakerPartNumber(std::string_view name);

}  // namespace orvane
