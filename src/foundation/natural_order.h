// The order in which R2 comes before R10.
#pragma once

#include <string_view>

namespace orvane {

// Negative, zero or positive. Letters compare without regard to case, and runs of digits by their value.
int CompareNatural(std::string_view a, std::string_view b);

}  // namespace orvane
