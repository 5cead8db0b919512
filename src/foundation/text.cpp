/*
 * Compares, searches, trims, splits and pads text byte by byte, changing the case of ASCII letters
 * only, so that longer UTF-8 characters pass through whole. The tests without regard to case rest
 * on SameNoCase. Words and lines are cut by the readers of tokens.h, which use searches from here
 * in turn. Functions that return views hand out parts of the caller's text, which has to outlive
 * them.
 */
#include "foundation/text.h"

#include <algorithm>

#include "foundation/tokens.h"

namespace orvane {
namespace {

constexpr std::string_view kGreekMu = "\u03bc";

bool SameNoCase(char a, char b) { return ToLower(a) == ToLower(b); }

// Only the first word counts towards the width, so a unit after the number does not shift it. At
// width 5 and one space per digit, "12 V" gets 5 - 2 = 3 spaces and "-12 V" gets 5 - 3 + 1 = 3; at
// two per digit they get 6 and 5. A word wider than `width` gets none.
std::string PadFirstWord(int width, std::string_view text, int spacesPerDigit) {
  text = TrimLeft(text);
  // NextToken moves its cursor, so it gets a copy and `text` stays whole for the result.
  std::string_view cursor = text;
  const std::string_view word = NextToken(cursor);
  // Characters, not bytes: a micro sign takes one place.
  const int length = static_cast<int>(std::ranges::count_if(word, [](char c) { return (c & 0xC0) != 0x80; }));
  const int spaces = spacesPerDigit * (width - length) + (text.starts_with('-') ? 1 : 0);
  return std::string(std::max(spaces, 0), ' ').append(text);
}

}  // namespace

std::string ToLower(std::string_view text) {
  std::string lower(text);
  ToLowerInPlace(lower);
  return lower;
}

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  ToUpperInPlace(upper);
  return upper;
}

void ToLowerInPlace(std::string& text) {
  for (char& c : text) c = ToLower(c);
}

void ToUpperInPlace(std::string& text) {
  for (char& c : text) c = ToUpper(c);
}

bool IsPrefixNoCase(std::string_view prefix, std::string_view text) {
  // substr stops at the end of a shorter text, which then differs in length and is no match.
  return EqualsNoCase(prefix, text.substr(0, prefix.size()));
}

bool IsSuffixNoCase(std::string_view suffix, std::string_view text) {
  // Without the test of the sizes, the subtraction would wrap around for a text shorter than the
  // suffix.
  return text.size() >= suffix.size() && EqualsNoCase(suffix, text.substr(text.size() - suffix.size()));
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return std::ranges::equal(a, b, SameNoCase); }

int CompareNoCase(std::string_view a, std::string_view b) {
  const auto [inA, inB] = std::ranges::mismatch(a, b, SameNoCase);
  // A text that has ended counts as -1, below every byte, so "ab" sorts before "abc" (-1 - 99 =
  // -100). The unsigned bytes put non-ASCII characters after the ASCII ones.
  const int left = inA == a.end() ? -1 : static_cast<unsigned char>(ToLower(*inA));
  const int right = inB == b.end() ? -1 : static_cast<unsigned char>(ToLower(*inB));
  return left - right;
}

size_t FindNoCase(std::string_view text, std::string_view word, size_t from) {
  if (word.empty() || from >= text.size()) return kNotFound;
  const auto found = std::search(text.begin() + from, text.end(), word.begin(), word.end(), SameNoCase);
  // The place counts from the start of `text`, not from `from`.
  return found == text.end() ? kNotFound : static_cast<size_t>(found - text.begin());
}

bool MatchWildcardNoCase(std::string_view text, std::string_view pattern) {
  // Without wildcards "out" matches inside "V(out)", but "out*" has to fit the whole text and does
  // not. The empty pattern needs its own test, as ContainsNoCase never finds an empty word.
  if (pattern.find_first_of("*?") == kNotFound) return pattern.empty() || ContainsNoCase(text, pattern);

  // Only the latest star ever needs to swallow more, which keeps the match quadratic at worst.
  size_t t = 0;
  size_t p = 0;
  size_t afterStar = kNotFound;
  size_t swallowedTo = 0;
  while (t < text.size()) {
    // This comes before the plain comparison, which would take a star in the text for an ordinary
    // match.
    if (p < pattern.size() && pattern[p] == '*') {
      afterStar = ++p;
      swallowedTo = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameNoCase(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (afterStar != kNotFound) {
      // The star swallows one more character and the rest of the pattern starts over. For "abab"
      // and "*ab", the first "ab" leaves text over, so the star grows to "a", then to "ab", and
      // the second "ab" fits.
      p = afterStar;
      t = ++swallowedTo;
    } else {
      return false;
    }
  }
  // Once the text is used up, only stars may remain, as they can stand for nothing.
  return pattern.find_first_not_of('*', p) == kNotFound;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimBlanks(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string_view StripComment(std::string_view line) {
  line = line.substr(0, line.find(';'));
  // A "$" without a blank on both sides stays, since names may contain it.
  return line.substr(0, line.find(" $ "));
}

void TrimInPlace(std::string& text) {
  // The end goes first, so that the erase has less to move; the length lost by TrimLeft is the
  // number of leading blanks.
  text.resize(TrimRight(text).size());
  text.erase(0, text.size() - TrimLeft(text).size());
}

std::string CollapseBlanks(std::string_view text) {
  std::string collapsed;
  for (const char c : TrimBlanks(text)) {
    if (c != ' ' && c != '\t') {
      collapsed += c;
    } else if (collapsed.back() != ' ') {
      collapsed += ' ';
    }
  }
  return collapsed;
}

std::string RemoveSpaces(std::string_view text) {
  std::string kept(text);
  std::erase_if(kept, IsSpace);
  return kept;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  // An empty `from` would be found at 0 forever. The search goes on after each match and never
  // enters `to`: "aa" to "b" turns "aaa" into "ba".
  for (size_t at; !from.empty() && (at = text.find(from)) != kNotFound; text.remove_prefix(at + from.size())) {
    replaced.append(text.substr(0, at)).append(to);
  }
  return replaced.append(text);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (size_t at; (at = text.find(separator)) != kNotFound; text.remove_prefix(at + 1)) {
    fields.push_back(text.substr(0, at));
  }
  // What follows the last separator is a field even when empty, so an empty text gives one empty
  // field.
  fields.push_back(text);
  return fields;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) lines.push_back(NextLine(text));
  return lines;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  // NextToken skips leading white space, so an empty word can only mean the end.
  for (auto word = NextToken(text); !word.empty(); word = NextToken(text)) words.push_back(word);
  return words;
}

size_t MicroSignLength(std::string_view text) {
  // Both signs take two bytes in UTF-8, so one size serves for either.
  return text.starts_with(kMicroSign) || text.starts_with(kGreekMu) ? kMicroSign.size() : 0;
}

std::string NormalizeMicroSign(std::string_view text) { return ReplaceAll(text, kGreekMu, kMicroSign); }

std::string PadNumber(int width, std::string_view text) { return PadFirstWord(width, text, 1); }

std::string PadNumberProportional(int width, std::string_view text) { return PadFirstWord(width, text, 2); }

}  // namespace orvane
