/*
 * Expands bus notation in net names, such as a[0:3] or b*2, into single names, or counts them
 * without building them. A list is split at its outer commas and each item parsed into a
 * BusPattern, which yields both the count and the members, so the two agree. The patterns hold
 * views into the item's text, which must outlive them.
 */
#include "expr/bus_names.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "expr/expression_extent.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// All four mean the same within brackets. As '-' is one of them, the numbers of a range are never
// negative.
constexpr std::string_view kRangeSeparators = ",:;-";
constexpr std::int64_t kCountCeiling = std::int64_t{1} << 31;  // Sums and products of such counts cannot overflow.

// The integer that starts the text, or 0. One that is too large for any bus stays too large.
std::int64_t SaturatedInt(std::string_view text) {
  if (const std::optional<int> number = ParseInt(text)) return *number;
  return ParseDecimal(text) > 0 && IsDigit(TrimLeft(text).front()) ? kCountCeiling : 0;
}

bool IsOpeningBracket(char c) { return c == '(' || c == '<' || c == '[' || c == '{'; }

// The position of the bracket that closes the one at `position`, if that is one and it is closed.
std::size_t CloserOf(std::string_view text, std::size_t position) {
  const std::size_t distance =
      IsOpeningBracket(text[position]) ? FindMatchingBracket(text.substr(position)) : kNotFound;
  return distance == kNotFound ? kNotFound : position + distance;
}

bool HoldsRange(std::string_view text, std::size_t opener, std::size_t closer) {
  return closer != kNotFound && text.find_first_of(kRangeSeparators, opener) < closer;
}

// The digit must follow the star at once: a*3 repeats, a*b is a plain name.
bool StartsRepeatCount(std::string_view text, std::size_t position) {
  return text[position] == '*' && position + 1 < text.size() && IsDigit(text[position + 1]);
}

// One item of a list: head + number + tail for each number of its range, all of that `repeats` times.
struct BusPattern {
  std::string_view head;
  std::string_view tail;
  bool hasRange = false;
  std::int64_t first = 0;
  std::int64_t step = 0;
  std::int64_t rangeCount = 1;
  std::int64_t repeats = 1;

  // Capping the range first keeps the product within 2^31 * 2^31 = 2^62, which fits in 64 bits. A
  // repeat count of 0 gives no names.
  std::int64_t Count() const { return std::min(std::min(rangeCount, kCountCeiling) * repeats, kCountCeiling); }
};

// Numbers that are left out read as 0, and a step of 0 becomes 1. For 7:0:2 the stride is 2, the
// step -2 and the count 7 / 2 + 1 = 4, which gives 7, 5, 3, 1.
void ReadRange(std::string_view inner, BusPattern& pattern) {
  std::int64_t numbers[3] = {};
  for (std::int64_t& number : numbers) {
    const std::size_t end = std::min(inner.find_first_of(kRangeSeparators), inner.size());
    number = SaturatedInt(inner.substr(0, end));
    inner.remove_prefix(std::min(end + 1, inner.size()));
  }
  const auto [first, last, step] = numbers;
  const std::int64_t stride = std::max<std::int64_t>(std::abs(step), 1);
  pattern.hasRange = true;
  pattern.first = first;
  pattern.step = last < first ? -stride : stride;
  pattern.rangeCount = std::abs(last - first) / stride + 1;
}

BusPattern ParsePattern(std::string_view name) {
  BusPattern pattern;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!StartsRepeatCount(name, i)) continue;
    pattern.repeats = SaturatedInt(name.substr(i + 1));
    // This also ends the loop, so the first repeat count holds and what follows it is dropped.
    name = name.substr(0, i);
  }
  pattern.head = name;
  for (std::size_t i = 0; i < name.size() && !pattern.hasRange; ++i) {
    const std::size_t closer = CloserOf(name, i);
    if (!HoldsRange(name, i, closer)) continue;
    // The brackets stay in the head and the tail, and later ranges stay as text: a<0:1>b<2:3>
    // gives a<0>b<2:3> and a<1>b<2:3>.
    pattern.head = name.substr(0, i + 1);
    pattern.tail = name.substr(closer);
    ReadRange(name.substr(i + 1, closer - i - 1), pattern);
  }
  return pattern;
}

void AppendMembers(const BusPattern& pattern, std::vector<std::string>& members) {
  for (std::int64_t i = 0; i < pattern.Count(); ++i) {
    std::string member(pattern.head);
    // The remainder starts the range again for each repeat: d[0:1]*2 gives d[0], d[1], d[0], d[1].
    if (pattern.hasRange) member += std::to_string(pattern.first + i % pattern.rangeCount * pattern.step);
    member += pattern.tail;
    // Braces would make the name an expression in the netlist.
    std::ranges::replace(member, '{', '[');
    std::ranges::replace(member, '}', ']');
    members.push_back(std::move(member));
  }
}

// Splits at the commas outside brackets. A bracket that is never closed is left out.
std::vector<std::string> SplitNetList(std::string_view text) {
  std::vector<std::string> items(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::size_t closer = CloserOf(text, i); closer != kNotFound) {
      items.back() += text.substr(i, closer - i + 1);
      i = closer;
    } else if (text[i] == ',') {
      items.emplace_back();
    } else if (!IsOpeningBracket(text[i])) {
      items.back() += text[i];
    }
  }
  // A comma at the end adds no item, while an empty item between two commas stays and counts as
  // one name.
  if (items.back().empty()) items.pop_back();
  return items;
}

}  // namespace

bool HasBusSyntax(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ',') return i + 1 < name.size();
    const std::size_t closer = CloserOf(name, i);
    if (StartsRepeatCount(name, i) || HoldsRange(name, i, closer)) return true;
    if (closer != kNotFound) i = closer;
  }
  return false;
}

std::int64_t CountNetNames(std::string_view text) {
  std::int64_t count = 0;
  for (const std::string& item : SplitNetList(text)) count += ParsePattern(item).Count();
  return count;
}

std::vector<std::string> ExpandNetNames(std::string_view text) {
  std::vector<std::string> members;
  // An empty result thus stands for a bus that is too wide as well as for empty text.
  if (IsBusTooWide(text)) return members;
  for (const std::string& item : SplitNetList(text)) AppendMembers(ParsePattern(item), members);
  return members;
}

// Takes the text as one item: a comma outside brackets stays part of the name.
std::vector<std::string> ExpandBusSubscripts(std::string_view name) {
  std::vector<std::string> members;
  const BusPattern pattern = ParsePattern(name);
  if (pattern.Count() <= kMaxBusWidth) AppendMembers(pattern, members);
  return members;
}

}  // namespace orvane
