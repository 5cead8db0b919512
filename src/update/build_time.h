// When the program was built, in seconds since 1970: a fresh installation counts as updated then.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

// The month 0 to 11 that a word names, by its letters, as "june", "Sept" or "Aug".
int MonthIndex(std::string_view word);
// From the compiler's texts: "hh:mm:ss" and "Mmm dd yyyy".
int64_t BuildTimeStamp(std::string_view time, std::string_view date);
int64_t BuildTime();

// Whether to offer an update at the start: once the last one is more than 45 days old, and the last offer more than
// 15. A time before the build counts as the build time, so a fresh installation offers none in its first 45 days.
bool IsUpdateOfferDue(int64_t lastUpdate, int64_t lastOffer, int64_t built, int64_t now);
inline constexpr int64_t kDaySeconds = 86400;

}  // namespace orvane
