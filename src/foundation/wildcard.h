// Patterns over hierarchical names such as x1:x2:out. Letter case is ignored.
#pragma once

#include <string_view>

namespace orvane {

bool HasWildcard(std::string_view text);

// "?" stands for one character and "*" for any number, but a star does not reach past a ':'.
// Nothing matches an empty pattern or an empty name.
bool MatchWildcardName(std::string_view pattern, std::string_view name);

// "V(out)" is "out"; any other text stays.
std::string_view BareNodeName(std::string_view name);

bool MatchNodeWildcard(std::string_view pattern, std::string_view name);

}  // namespace orvane
