/*
 * Ranks the names of traces by a chain of rules, where the first rule that tells two names apart
 * decides. Voltages go ahead, purely numeric nodes go by value, then come the tests for node names
 * made by a netlister, and a natural text order settles the rest. The tests read only the text of
 * a name, and no state is kept between calls.
 */
#include "viewer/trace_names.h"

#include <algorithm>

#include "foundation/heap_sort.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

std::string_view LeadingDigits(std::string_view text) { return text.substr(0, text.find_first_not_of("0123456789")); }

// What follows "V(" or "I(".
std::string_view Inside(std::string_view name) { return name.substr(std::min<std::size_t>(2, name.size())); }

// The closing parenthesis has to follow the digits at once. With three digits asked for, "N001)"
// passes, while "N01)" and "N001A)" do not.
bool IsNumbered(std::string_view node, std::string_view prefix, std::size_t leastDigits) {
  if (!IsPrefixNoCase(prefix, node)) return false;
  node.remove_prefix(prefix.size());
  const std::size_t digits = LeadingDigits(node).size();
  return digits >= leastDigits && node.substr(digits).starts_with(')');
}

int Sign(double difference) { return (difference > 0) - (difference < 0); }

int CompareNaturally(std::string_view a, std::string_view b) {
  for (; !a.empty() && !b.empty(); a.remove_prefix(1), b.remove_prefix(1)) {
    if (IsDigit(a[0]) && IsDigit(b[0])) {
      // "R2" comes before "R10" since 2 < 10. Equal values such as "01" and "1" fall through to
      // the comparison by character.
      if (const int order = Sign(ParseDecimal(LeadingDigits(a)) - ParseDecimal(LeadingDigits(b)))) return order;
    }
    if (a[0] != b[0]) break;
  }
  return a.compare(b);
}

}  // namespace

std::optional<double> ParseNodeNumber(std::string_view name) {
  const std::size_t open = name.find('(');
  if (open == kNotFound) return std::nullopt;
  const std::string_view digits = LeadingDigits(name.substr(open + 1));
  // The first closing parenthesis must end the digits, so "V(12)" gives 12 and "V(12a)" gives
  // nothing.
  if (name.find(')') != open + 1 + digits.size()) return std::nullopt;
  return ParseDecimal(digits);
}

bool IsGeneratedNodeName(std::string_view name) {
  std::string_view node = Inside(name);
  if (const std::size_t colon = node.rfind(':'); colon != kNotFound) node.remove_prefix(colon + 1);
  return IsNumbered(node, "n", 3) || IsNumbered(node, "nc_", 2);
}

// The subcircuit path is not stripped here, so "V(x1:nc_01)" fails although it counts as
// generated.
bool IsNcNodeName(std::string_view name) { return IsNumbered(Inside(name), "nc_", 2); }

int CompareTraceNames(std::string_view a, std::string_view b) {
  // Negative when only `a` is a voltage. Past this line both names are voltages or neither is.
  if (const int order = b.starts_with('V') - a.starts_with('V')) return order;
  if (a.starts_with('V')) {
    const auto numberA = ParseNodeNumber(a);
    const auto numberB = ParseNodeNumber(b);
    if (numberA && numberB) return Sign(*numberA - *numberB);
    if (const int order = IsGeneratedNodeName(a) - IsGeneratedNodeName(b)) return order;
    if (const int order = IsNcNodeName(a) - IsNcNodeName(b)) return order;
  }
  if (const int order = (a.find(':') != kNotFound) - (b.find(':') != kNotFound)) return order;
  return CompareNaturally(a, b);
}

void SortTraceNames(std::vector<std::string>& names) { HeapSort(names, CompareTraceNames); }

std::vector<std::string> VariableNames(const CRawData& data, std::size_t first) {
  std::vector<std::string> names;
  for (const RawVariable& variable : data.Variables().subspan(first)) names.push_back(variable.name);
  return names;
}

}  // namespace orvane
