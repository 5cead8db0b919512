// The time of day and the time between two moments.
#pragma once

#include <string>

namespace orvane {

// Seconds on a clock that never jumps. Only the difference of two readings has a meaning.
double ElapsedSeconds();
// The wall clock.
long long SecondsSince1970();
// The local date and time, as in "Sat Dec  5 17:24:18 2026".
std::string GetDateString();

}  // namespace orvane
