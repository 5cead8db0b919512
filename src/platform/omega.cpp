/*
 * Scans a text for each "ohm" that IsOhmAt accepts and puts an omega in its place, if the caller's
 * rule agrees.
 */
#include "platform/omega.h"

#include "foundation/text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr std::string_view kOhm = "ohm";

template <class Rule>
std::string ReplaceOhms(std::string_view text, Rule counts) {
  std::string shown;
  for (size_t at = 0; at < text.size();) {
    const bool omega = IsOhmAt(text, at) && counts(at);
    // Everything else is copied byte by byte, which leaves longer UTF-8 characters whole.
    shown += omega ? "Ω" : text.substr(at, 1);
    at += omega ? kOhm.size() : 1;
  }
  return shown;
}

}  // namespace

bool IsOhmAt(std::string_view text, size_t position) {
  return LiveSettings().useOmegaForOhm && position < text.size() && IsPrefixNoCase(kOhm, text.substr(position));
}

std::string WithOmega(std::string_view text) {
  return ReplaceOhms(text, [](size_t) { return true; });
}

std::string WithOmegaInStatus(std::string_view text) {
  return ReplaceOhms(text, [&](size_t at) {
    const size_t open = text.rfind('[', at);
    const size_t close = open == kNotFound ? kNotFound : text.find(']', open);
    // Only lowercase counts here. Without a " = " find returns the largest size_t, so that
    // comparison fails.
    return text.substr(at).starts_with(kOhm) && (text.find(" = ") < at || (close != kNotFound && close > at));
  });
}

}  // namespace orvane
