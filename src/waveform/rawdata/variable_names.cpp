/*
 * Classifies and rewrites the names found in raw files by their spelling alone. The tests look for
 * a # and the word behind it, or for brackets; the rewriting functions turn the engine's path
 * order into the one shown to the user. Functions that return a view mostly point into their
 * argument, so the caller has to keep that text alive. SaveCandidateLess builds on the helpers for
 * generated nodes and for numbers.
 */
#include "waveform/rawdata/variable_names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "foundation/text.h"
#include "foundation/wildcard.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane {
namespace {

// Longer than one byte in UTF-8, so the code steps over it by its size.
constexpr std::string_view kHierarchyMark = "§";
constexpr std::string_view kDigits = "0123456789";

constexpr std::array<std::string_view, 22> kTerminalWords = {
    "collector", "base", "emitter",  "quasi",  "drain", "gate", "source", "bulk", "body", "i1", "i2",
    "int1",      "int2", "internal", "charge", "b1",    "b2",   "c1",     "c2",   "c3",   "c4", "e1"};

bool IsAllDigits(std::string_view text) { return !text.empty() && text.find_first_not_of(kDigits) == kNotFound; }

// "hi12" or "lo3".
bool IsSegmentWord(std::string_view word) {
  return (word.starts_with("hi") || word.starts_with("lo")) && IsAllDigits(word.substr(2));
}

// A schematic names unlabelled nets n001, n002 ...
bool IsGeneratedNodeName(std::string_view node) { return IsPrefixNoCase("n", node) && IsAllDigits(node.substr(1)); }

// Cuts the leading digits off the text and returns them without leading zeros: 007 gives 7, and
// 000 gives an empty view.
std::string_view TakeNumber(std::string_view& text) {
  std::string_view digits = text.substr(0, text.find_first_not_of(kDigits));
  text.remove_prefix(digits.size());
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  return digits;
}

// Compares character by character, and runs of digits by their value.
int CompareWithNumbers(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    if (IsDigit(a[0]) && IsDigit(b[0])) {
      const std::string_view x = TakeNumber(a);
      const std::string_view y = TakeNumber(b);
      // Without leading zeros the longer number is the larger, so 9 comes before 10, and numbers
      // of any length compare without overflow. Equal values such as 01 and 1 go on to the
      // characters behind them.
      if (x != y) return std::pair(x.size(), x) < std::pair(y.size(), y) ? -1 : 1;
    } else if (a[0] != b[0]) {
      break;
    } else {
      a.remove_prefix(1);
      b.remove_prefix(1);
    }
  }
  return a.compare(b);
}

}  // namespace

bool IsInternalNodeName(std::string_view name) {
  const size_t mark = name.rfind('#');
  if (mark == kNotFound) return false;
  const std::string_view word = name.substr(mark + 1);
  // The whole word after the last # must match, in lower case: q1#base does, q1#base2 does not.
  return IsSegmentWord(word) || std::ranges::find(kTerminalWords, word) != kTerminalWords.end();
}

bool IsSecondaryPinName(std::string_view name) {
  const size_t mark = name.find('#');
  if (mark == kNotFound || mark + 2 > name.size() || !IsSegmentWord(name.substr(mark + 2))) return false;
  const char element = name[mark + 1];
  // In r1#rhi2 the element is r and the number 2. A resistor's segment 1 does not count as
  // secondary, while for c and d any number does. The segment test above ensures that there are
  // characters at mark + 4.
  return element == 'c' || element == 'd' || (element == 'r' && name.substr(mark + 4) != "1");
}

bool IsCurrentName(std::string_view name) {
  return name.ends_with(kBranchSuffix) || (IsPrefixNoCase("i", name) && name.find('(') != kNotFound);
}

std::string_view CurrentNameArgument(std::string_view name) {
  const size_t open = name.find('(');
  const size_t close = name.rfind(')');
  // A name such as q1#branch is a current to IsCurrentName but has no brackets, so it gives an
  // empty view here.
  if (!IsPrefixNoCase("i", name) || open == kNotFound || close == kNotFound || close < open) return {};
  return name.substr(open + 1, close - open - 1);
}

std::string_view NetworkParameterType(std::string_view name) {
  if (!IsNetworkParameterName(name)) return {};
  switch (ToLower(name[0])) {
    case 's': return "S-parameter";
    case 'z': return "impedance";
    case 'y': return "conductance";
    // H11 is an impedance and H22 a conductance; H12 and H21, whose ports differ, are ratios. The
    // words returned match rows of the variable types in the raw format.
    case 'h': return name[1] != name[2] ? "H-parameter" : name[1] == '1' ? "impedance" : "conductance";
    default: return {};
  }
}

std::string StripHierarchyMarks(std::string_view name) {
  std::string plain;
  for (size_t mark; (mark = name.find(kHierarchyMark)) != kNotFound; name.remove_prefix(mark + kHierarchyMark.size())) {
    // The letter before the mark goes too when it stands alone at the start or after a colon:
    // x1:x§u1 has its mark at 4 and a colon at 2, and becomes x1:u1. Elsewhere just the mark is
    // dropped.
    const bool followsElementLetter = mark == 1 || (mark > 1 && name[mark - 2] == ':');
    plain += name.substr(0, followsElementLetter ? mark - 1 : mark);
  }
  return plain += name;
}

bool HasHierarchyMarks(std::string_view name) { return name.find(kHierarchyMark) != kNotFound; }

std::string DisplayInstanceName(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return StripHierarchyMarks(name);
  // For r:x1:x2:5 the tail starts at 8; the path x1:x2: is copied, then r, then 5. With r:5 the
  // path is empty and the result r5.
  const size_t tail = name.rfind(':') + 1;
  std::string display(name.substr(2, tail - 2));
  display += name[0];
  display += name.substr(tail);
  return StripHierarchyMarks(display);
}

std::string_view DisplayInstanceName(std::string_view name, std::string& scratch) {
  if ((name.size() < 2 || name[1] != ':') && !HasHierarchyMarks(name)) return name;
  // The result is a view of the scratch string, so a second call with the same one invalidates it.
  return scratch = DisplayInstanceName(name);
}

std::string DeviceCurrentName(std::string_view prefix, std::string_view displayName) {
  // Filled with opening brackets, of which the one behind the prefix remains after the copies.
  std::string name(prefix.size() + displayName.size() + 2, '(');
  // Copies between plain pointers, which become the library's block copies.
  std::copy_n(prefix.data(), prefix.size(), name.data());
  std::copy_n(displayName.data(), displayName.size(), name.data() + prefix.size() + 1);
  name.back() = ')';
  // The letter after the last colon of the name, which a prefix has none of; the library's search is the fast one.
  const auto* colon = static_cast<const char*>(memrchr(displayName.data(), ':', displayName.size()));
  // For Ic and x1:q1 the colon is at 2, so the index is 2 + 1 + 3 = 6, the q. If nothing follows
  // the colon, or the name is empty, the index falls on the closing bracket, which has no upper
  // case.
  char& letter = name[prefix.size() + 1 + (colon ? colon - displayName.data() + 1 : 0)];
  letter = ToUpper(letter);
  return name;
}

std::string PortCurrentName(std::string_view call, std::string_view port) {
  return "Ix(" + std::string(call) + ':' + ToUpper(port) + ')';
}

bool SaveCandidateLess(std::string_view a, std::string_view b) {
  const auto group = [](std::string_view name) {
    const bool isVoltage = name.starts_with('V');
    // False sorts before true: V(out), then V(n001), then V(x1:a), then I(R1).
    return std::tuple(!isVoltage, name.find(':') != kNotFound, isVoltage && IsGeneratedNodeName(BareNodeName(name)));
  };
  if (group(a) != group(b)) return group(a) < group(b);
  const int order = CompareWithNumbers(a, b);
  // Names that differ just in leading zeros compare as equal above; plain text order keeps them
  // apart, so that sorting gives one definite result.
  return order != 0 ? order < 0 : a < b;
}

}  // namespace orvane
