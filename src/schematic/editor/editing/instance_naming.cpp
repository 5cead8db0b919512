/*
 * Gives instances a free name made of a prefix and a number. NameNewInstances walks the new parts
 * in order and asks UniqueInstanceName for each, starting after the last number it gave to that
 * prefix. A part just named joins those that the next name is checked against.
 */
#include "schematic/editor/editing/instance_naming.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

#include "foundation/text.h"
#include "schematic/files/instance.h"

namespace orvane {
namespace {

bool IsNameTaken(std::span<const SchSymbolInst> others, std::string_view name) {
  return std::ranges::any_of(others, [&](const SchSymbolInst& other) {
    const std::string_view taken = GetInstName(other);
    return !taken.empty() && EqualsNoCase(taken, name);
  });
}

// The number after the prefix, when the rest of the name is one.
std::optional<int> NumberAfterPrefix(std::string_view name, std::size_t prefixLength) {
  if (name.size() <= prefixLength) return std::nullopt;
  int number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + prefixLength, end, number);
  // A number too large for int gives nothing, as does a name without digits after the prefix.
  if (error != std::errc() || stop == name.data() + prefixLength || number < 0) return std::nullopt;
  return number;
}

}  // namespace

std::string RefdesPrefix(const SchSymbolInst& instance) {
  const std::string_view name = GetInstName(instance);
  // R12 gives R. A name that does not begin with such a character falls through to the letter of
  // the part, where X becomes U.
  const std::size_t letters = std::ranges::find_if_not(name, IsNameStartChar) - name.begin();
  if (letters > 0) return std::string(name.substr(0, letters));
  switch (const char letter = GetInstancePrefix(instance)) {
    case kNoSpiceLetter: return "X";
    case 'X': return "U";
    default: return std::string(1, letter);
  }
}

std::string UniqueInstanceName(std::span<const SchSymbolInst> others, const SchSymbolInst& instance, int after) {
  const std::string prefix = RefdesPrefix(instance);
  // With R1 and R2 taken, an after of 0 tries 1 and 2 and returns R3; an after of 3 starts at 4.
  for (int number = std::max(after, 0) + 1;; ++number) {
    std::string name = prefix + std::to_string(number);
    if (!IsNameTaken(others, name)) return name;
  }
}

void NameNewInstances(const SchematicSheet& sheet, std::span<SchSymbolInst> added) {
  std::vector<SchSymbolInst> seen = sheet.instances;
  std::map<std::string, int, std::less<>> lastOfPrefix;  // By the prefix in lower case.
  for (SchSymbolInst& instance : added) {
    const std::string key = ToLower(RefdesPrefix(instance));
    const auto last = lastOfPrefix.find(key);
    // With R1, R2 and R5 in the sheet, three new parts of prefix R become R3, R4 and R6.
    const int after = last == lastOfPrefix.end() || last->second < 1 ? 0 : last->second;
    SetInstanceName(instance, UniqueInstanceName(seen, instance, after));
    const std::string prefix = RefdesPrefix(instance);
    if (const std::optional<int> number = NumberAfterPrefix(GetInstName(instance), prefix.size()))
      lastOfPrefix[key] = *number;
    seen.push_back(instance);
  }
}

}  // namespace orvane
