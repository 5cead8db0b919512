// Texts keep the word "ohm"; where the settings ask for it, windows show a capital omega in its place.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Whether an "ohm", in any letter case, starts at the byte and is to be shown as an omega.
bool IsOhmAt(std::string_view text, size_t position);
// The text as it is shown, drawn and measured.
std::string WithOmega(std::string_view text);
// The status bar also shows names, so there only an "ohm" after " = " or between brackets counts.
std::string WithOmegaInStatus(std::string_view text);

}  // namespace orvane
