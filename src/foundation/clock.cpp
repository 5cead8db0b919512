/*
 * Reads the steady clock for intervals and the system clock for the time of day.
 */
#include "foundation/clock.h"

#include <chrono>
#include <ctime>

#include "foundation/text.h"

namespace orvane {
namespace {

template <typename Clock>
double SecondsOn() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

}  // namespace

double ElapsedSeconds() { return SecondsOn<std::chrono::steady_clock>(); }

std::string GetDateString() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  // ctime_r ends its text with a line break, which has to go before the date can stand within a
  // line.
  return std::string(TrimRight(ctime_r(&now, text)));
}

long long SecondsSince1970() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace orvane
