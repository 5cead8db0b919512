// Numbers as netlists and expressions write them: 1.5e3, 10uF, 1meg, 3k4.
#pragma once

#include <optional>
#include <string_view>

namespace orvane {

// Reads a number with sign, fraction, exponent, scale suffix and unit letters from the start of `cursor`, and moves the
// cursor past it. Empty, with the cursor unmoved, when no number stands there. `Real` is `double` or `long double`.
template <class Real = double>
std::optional<Real> ParseSpiceNumber(std::string_view& cursor, bool accept3k4 = true);

// True when the text begins with digits and yet is a name: they are followed by a character of a name that is neither
// an exponent nor a scale letter.
bool IsNumericLiteral(std::string_view text);

}  // namespace orvane
