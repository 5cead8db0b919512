/*
 * Classifies short schematic texts by their first characters, without keeping any state. The
 * part-number functions share DigitsAfterMakerPrefix, which strips a prefix and wants a fixed
 * count of digits after it. The tests for empty values differ on purpose in what they accept, so
 * one cannot stand in for another.
 */
#include "schematic/files/value_text.h"

#include <algorithm>

#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

// The maker's numbering: the main prefix, perhaps a family letter, and four digits; or the second prefix and three.
constexpr std::string_view kMakerFamilyLetters = "CMcm";
constexpr std::string_view kMakerSecondPrefix = "QX";
// Two of the maker's older parts go by three digits alone, the second also with the letter of a variant (509B).
constexpr std::string_view kThreeDigitPart = "316";
constexpr std::string_view kThreeDigitPartWithVariants = "509";

// A text shorter than `count` gives a short piece, which the size test turns away: "12" has no
// four leading digits.
std::optional<std::string> LeadingDigits(std::string_view text, std::size_t count) {
  const std::string_view digits = text.substr(0, count);
  return digits.size() == count && IsDigitsOnly(digits) ? std::optional(std::string(digits)) : std::nullopt;
}

// What follows the digits is ignored: "QDC1234A" gives "1234" and "QX123" gives "123". At most one
// family letter is dropped.
std::optional<std::string> DigitsAfterMakerPrefix(std::string_view name) {
  if (IsPrefixNoCase(kMakerSecondPrefix, name)) return LeadingDigits(name.substr(kMakerSecondPrefix.size()), 3);
  if (!IsPrefixNoCase(kMakerPartPrefix, name)) return std::nullopt;
  name.remove_prefix(kMakerPartPrefix.size());
  if (name.find_first_of(kMakerFamilyLetters) == 0) name.remove_prefix(1);
  return LeadingDigits(name, 4);
}

}  // namespace

std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  std::erase(lines, std::string_view());
  return lines;
}

// Blanks may stand between the parentheses but not around them: "( )" is a placeholder, " ()" is
// not, though IsEmptyParens accepts both.
bool IsPlaceholderValue(std::string_view value) {
  if (value.empty() || value.front() == '*' || value.front() == ';' || value == "_") return true;
  return value.front() == '(' && TrimLeft(value.substr(1)) == ")";
}

bool IsEmptyParens(std::string_view value) {
  value = TrimRight(TrimLeft(value));
  // The first two tests need two different characters, so the size is at least 2 here and the
  // subtraction cannot wrap around.
  return value.starts_with('(') && value.ends_with(')') && IsBlank(value.substr(1, value.size() - 2));
}

// Unlike IsPlaceholderValue, this lets "_" and "()" pass as values.
bool IsNonCommentLine(std::string_view value) {
  return !value.empty() && value.front() != '*' && value.front() != ';' && !value.starts_with("(*");
}

std::vector<std::string_view> CoupledInductorNames(std::string_view line) {
  std::vector<std::string_view> names;
  if (!IsPrefixNoCase("K", NextToken(line))) return names;
  // For "K1 L1 L2 1" the loop takes L1 and L2 and stops at the coefficient. At the end of the line
  // the empty token stops it.
  for (std::string_view word = NextToken(line); IsPrefixNoCase("L", word); word = NextToken(line)) {
    names.push_back(word);
  }
  return names;
}

bool IsDigitsOnly(std::string_view text) { return !text.empty() && std::ranges::all_of(text, IsDigit); }

std::optional<std::string> NormalizePartNumber(std::string_view name) {
  // The main prefix settles the matter: "QD12" gives none and is not tried in the other forms.
  if (IsPrefixNoCase(kMakerPartPrefix, name)) return DigitsAfterMakerPrefix(name);
  // A bare number is returned whole, with what follows the hyphen: "1234-5" stays "1234-5", while
  // "12345" is no match.
  const bool isBareNumber = LeadingDigits(name, 4) && (name.size() == 4 || name[4] == '-');
  if (isBareNumber || name == kThreeDigitPart) return std::string(name);
  if (IsPrefixNoCase(kMakerSecondPrefix, name)) return DigitsAfterMakerPrefix(name);
  const bool isVariant = name.size() == kThreeDigitPartWithVariants.size() + 1 && IsLetter(name.back());
  if (name.starts_with(kThreeDigitPartWithVariants) && (name.size() == 3 || isVariant)) return std::string(name);
  return std::nullopt;
}

bool IsMakerPartNumber(std::string_view name) { return DigitsAfterMakerPrefix(name).has_value(); }

bool IsPartPrefixLetter(char c) {
  return std::ranges::any_of(
      kMakerPartPrefixes, [c](std::string_view prefix) { return prefix.find(ToUpper(c)) != std::string_view::npos; });
}

std::string TestFixturePath(std::string_view partName, bool keepOneCharacter) {
  // Strips prefix letters in whatever order they come: "QDC1234" becomes "1234". From "QDC",
  // keeping one character leaves "C", and otherwise nothing is left.
  const size_t least = keepOneCharacter ? 1 : 0;
  while (partName.size() > least && IsPartPrefixLetter(partName.front())) partName.remove_prefix(1);
  return JoinPath(JoinPath(InstallFolder(), "examples/jigs"), partName, ".asc");
}

}  // namespace orvane
