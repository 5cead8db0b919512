/*
 * Matches whole names against patterns by tracking which beginnings of the name the pattern read
 * so far can cover, so no backtracking is needed. Node names are compared without their "V(...)".
 */
#include "foundation/wildcard.h"

#include <vector>

#include "foundation/text.h"

namespace orvane {

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool MatchWildcardName(std::string_view pattern, std::string_view name) {
  if (pattern.empty() || name.empty()) return false;
  // reached[i]: the pattern so far can use up exactly i characters of the name.
  std::vector<char> reached(name.size() + 1, false);
  reached[0] = true;
  for (const char wanted : pattern) {
    if (wanted == '*') {
      // Going up lets one star carry a reached place on through several characters, until a ':'.
      for (size_t i = 0; i < name.size(); ++i) reached[i + 1] |= reached[i] && name[i] != ':';
    } else {
      // Going down reads each `reached[i - 1]` before this pattern character changes it.
      for (size_t i = name.size(); i > 0; --i) {
        reached[i] = reached[i - 1] && (wanted == '?' || ToLower(wanted) == ToLower(name[i - 1]));
      }
      reached[0] = false;
    }
  }
  return reached.back();
}

std::string_view BareNodeName(std::string_view name) {
  if (!IsPrefixNoCase("v(", name)) return name;
  name.remove_prefix(2);
  // The ")" may be missing: "V(out" is "out" too.
  if (name.ends_with(')')) name.remove_suffix(1);
  return name;
}


bool MatchNodeWildcard(std::string_view pattern, std::string_view name) {
  return MatchWildcardName(BareNodeName(pattern), BareNodeName(name));
}

}  // namespace orvane
