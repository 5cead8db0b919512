// Names that stand for several conductors or instances: lists (A,B), ranges (D[0:7], A<3:0>, X{0:6:2}) and
// repetitions (CLK*4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A name of more members than this is never expanded.
inline constexpr std::int64_t kMaxBusWidth = 100'000;

bool HasBusSyntax(std::string_view name);

// The number of members, found without making them.
std::int64_t CountNetNames(std::string_view text);
inline bool IsBusTooWide(std::string_view text) { return CountNetNames(text) > kMaxBusWidth; }

// The members of a list of names, in order. None when there are too many.
std::vector<std::string> ExpandNetNames(std::string_view text);

// The members of one name, in which a comma outside brackets is an ordinary character. None when there are too many.
std::vector<std::string> ExpandBusSubscripts(std::string_view name);

}  // namespace orvane
