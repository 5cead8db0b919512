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

}  // namespace orvane
