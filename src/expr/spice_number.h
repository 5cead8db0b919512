// Numbers as netlists and expressions write them: 1.5e3, 10uF, 1meg, 3k4.
#pragma once

#include <optional>
#include <string_view>

namespace orvane {

// Reads a number with sign, fraction, exponent, scale suffix and unit letters from the start of `cursor`, and moves the
// cursor past it. Empty, with the cursor unmoved, when no number stands there.
std::optional<double> ParseSpiceNumber(std::string_view& cursor, bool accept3k4 = true);

}  // namespace orvane
