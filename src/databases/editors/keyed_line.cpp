/*
 * Splits a component's text into spans once, and from then on just marks spans as taken. An editor
 * pulls out the keys, values and flags that it knows, and Rest then puts together what is left,
 * with the original spacing where neighbours survive. The spans are offsets into the caller's
 * text, and the gaps between them tell whether two words were joined by "=", by blanks or by
 * nothing.
 */
#include "databases/editors/keyed_line.h"

#include <algorithm>

#include "expr/expression_extent.h"
#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr std::string_view kSeparators = " \t\r\n,=";
// An opening bracket or a quote ends a word without being a separator, so "step(1 2)" gives "step"
// and "(1 2)" with an empty gap between them.
constexpr std::string_view kWordEnds = " \t\r\n,=({'\"";

// A group that is never closed runs to the end.
size_t WordLength(std::string_view text, bool isFileName) {
  const auto through = [&](size_t closer) { return closer == kNotFound ? text.size() : closer + 1; };
  const char first = text.front();
  if (first == '"' || first == '\'') return through(text.find(first, 1));
  if (!isFileName && (first == '{' || first == '(')) return through(FindMatchingBracket(text));
  // This is at least one character, since the text doesn't start with a separator, and so the
  // constructor's loop moves on. A file name ends at a blank or tab alone and may hold brackets,
  // commas or "=".
  return std::min(text.find_first_of(isFileName ? " \t" : kWordEnds), text.size());
}

}  // namespace

KeyedLine::KeyedLine(std::string_view text) : text_(text) {
  bool isFileName = false;
  for (size_t at = text.find_first_not_of(kSeparators); at != kNotFound; at = text.find_first_not_of(kSeparators, at)) {
    const std::string_view word = text.substr(at, WordLength(text.substr(at), isFileName));
    words_.push_back({at, at + word.size()});
    at += word.size();
    isFileName = EqualsNoCase(word, "file") || EqualsNoCase(word, "wavefile");
  }
}

std::string_view KeyedLine::GapBefore(Place place) const {
  const size_t start = place == 0 ? 0 : words_[place - 1].end;
  return text_.substr(start, words_[place].start - start);
}

std::string_view KeyedLine::Word(Place place) const {
  if (place >= words_.size() || words_[place].taken) return {};
  return text_.substr(words_[place].start, words_[place].end - words_[place].start);
}

bool KeyedLine::IsKey(Place place) const {
  const Place next = place + 1;
  if (next >= words_.size()) return false;
  return GapBefore(next).find('=') != kNotFound || (GapBefore(next).empty() && text_[words_[next].start] == '(');
}

std::optional<KeyedLine::Place> KeyedLine::Find(std::string_view keyword) const {
  for (Place place = 0; place < words_.size(); ++place) {
    // In "x=off off" the first "off" is the value of x and is passed over; the second is found.
    if (EqualsNoCase(Word(place), keyword) && GapBefore(place).find('=') == kNotFound) return place;
  }
  return std::nullopt;
}

std::string_view KeyedLine::TakeAt(Place& place) {
  if (Word(place).empty()) return {};
  const size_t start = words_[place].start;
  // "1/(a+b)" was split into "1/" and "(a+b)", and both are taken because the gap between them is
  // empty. Word is tested before GapBefore, which needs a place within the words.
  do {
    Drop(place++);
  } while (!Word(place).empty() && GapBefore(place).empty());
  return text_.substr(start, words_[place - 1].end - start);
}

// The "=" is not required: "tol 5" gives "5" just as "tol=5" does.
std::string KeyedLine::TakeValue(std::string_view key) {
  std::optional<Place> place = Find(key);
  if (!place) return {};
  Drop((*place)++);
  return std::string(TakeAt(*place));
}

bool KeyedLine::TakeFlag(std::string_view keyword) {
  const std::optional<Place> place = Find(keyword);
  if (!place || IsKey(*place)) return false;
  Drop(*place);
  return true;
}

std::string KeyedLine::Rest() const {
  std::string rest;
  for (Place place = 0; place < words_.size(); ++place) {
    // With Rser taken from "ic=1 Rser=2 x=3", the items "ic=1" and "x=3" keep their own "=", and
    // one blank joins them.
    const bool followsOn = place > 0 && !words_[place - 1].taken && !words_[place].taken;
    if (followsOn) {
      rest.append(GapBefore(place)).append(Word(place));
    } else {
      AppendItem(rest, Word(place));
    }
  }
  return rest;
}

void AppendItem(std::string& line, std::string_view item) {
  if (!line.empty() && !item.empty()) line += ' ';
  line += item;
}

void AppendKeyedItem(std::string& line, std::string_view key, std::string_view value) {
  if (!IsBlank(value)) AppendItem(line, Format("%s=%s", key, TrimBlanks(value)));
}

// Without a closing quote the text runs to its end; whatever follows a closing quote is dropped.
std::string_view WithoutQuotes(std::string_view text) {
  if (!text.starts_with('"')) return text;
  text.remove_prefix(1);
  return text.substr(0, text.find('"'));
}

}  // namespace orvane
