// Tests, searches and edits of UTF-8 text. "NoCase" ignores the case of ASCII letters only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr std::string_view kMicroSign = "µ";
inline constexpr size_t kNotFound = std::string_view::npos;

constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsLetter(char c) { return ToLower(c) >= 'a' && ToLower(c) <= 'z'; }
constexpr bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }
constexpr bool IsNameStartChar(char c) { return IsLetter(c) || !IsAscii(c) || c == '_' || c == '$'; }
constexpr bool IsNameChar(char c) { return IsNameStartChar(c) || IsDigit(c); }

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
void ToLowerInPlace(std::string& text);
void ToUpperInPlace(std::string& text);

constexpr bool IsPrefix(std::string_view prefix, std::string_view text) { return text.starts_with(prefix); }
bool IsPrefixNoCase(std::string_view prefix, std::string_view text);
bool IsSuffixNoCase(std::string_view suffix, std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Negative, zero or positive as `a` sorts before, with or after `b`.
int CompareNoCase(std::string_view a, std::string_view b);

// Orders the keys of a map or set without regard to case.
struct LessNoCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

// The first place at or after `from` where `word` stands, or kNotFound. An empty word is never found.
size_t FindNoCase(std::string_view text, std::string_view word, size_t from = 0);
inline bool ContainsNoCase(std::string_view text, std::string_view word) { return FindNoCase(text, word) != kNotFound; }
// "*" and "?" are wildcards; a pattern without them matches anywhere in the text, and an empty one always.
bool MatchWildcardNoCase(std::string_view text, std::string_view pattern);

// These return a part of their argument.
[[nodiscard]] std::string_view TrimLeft(std::string_view text);
[[nodiscard]] std::string_view TrimRight(std::string_view text);
[[nodiscard]] std::string_view TrimBlanks(std::string_view text);
// What stands before a netlist comment, which starts at ";" or " $ ".
[[nodiscard]] std::string_view StripComment(std::string_view line);

void TrimInPlace(std::string& text);
inline bool IsBlank(std::string_view text) { return TrimLeft(text).empty(); }
// Trims, and makes each run of blanks and tabs one blank.
[[nodiscard]] std::string CollapseBlanks(std::string_view text);
[[nodiscard]] std::string RemoveSpaces(std::string_view text);
[[nodiscard]] std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The fields between separators, empty ones included.
std::vector<std::string_view> Split(std::string_view text, char separator);
// The lines without their LF, CR LF or CR. A final line end starts no further line.
std::vector<std::string_view> SplitLines(std::string_view text);
std::vector<std::string_view> SplitWords(std::string_view text);

template <typename Texts>
std::string Join(const Texts& texts, std::string_view separator) {
  std::string joined;
  std::string_view between;
  for (const auto& text : texts) {
    joined.append(between).append(text);
    between = separator;
  }
  return joined;
}

// The bytes taken by the micro sign or Greek mu that starts the text; 0 when neither does.
size_t MicroSignLength(std::string_view text);
// Writes every Greek mu as the micro sign.
[[nodiscard]] std::string NormalizeMicroSign(std::string_view text);

// Right-aligns the first word of a text in `width` digits; a minus sign is not counted.
std::string PadNumber(int width, std::string_view text);
// The same for proportional fonts, where a space is half as wide as a digit.
std::string PadNumberProportional(int width, std::string_view text);

}  // namespace orvane
