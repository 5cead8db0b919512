/*
 * Turns the compiler's date and time texts into seconds since 1970 and uses such stamps to decide
 * when an update offer is due. BuildTimeStamp reads the numbers in order with TakeNumber, gets the
 * month from MonthIndex and adds up whole days before the clock time.
 */
#include "update/build_time.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "foundation/text.h"

namespace orvane {
namespace {

// February has its 28 days here; BuildTimeStamp adds the leap day.
constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int64_t kUpdateAgeOfOffer = 45 * kDaySeconds;
constexpr int64_t kOfferAgeOfOffer = 15 * kDaySeconds;

bool Has(std::string_view word, char letter) { return ToLower(word).find(ToLower(letter)) != std::string::npos; }

// Skips to the next digits and leaves the text behind them, so successive calls read successive
// numbers; 0 when none is left.
int64_t TakeNumber(std::string_view& text) {
  while (!text.empty() && !std::isdigit(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  int64_t value = 0;
  while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
    value = value * 10 + (text.front() - '0');
    text.remove_prefix(1);
  }
  return value;
}

}  // namespace

int MonthIndex(std::string_view word) {
  // The first letter decides, and later letters only where months share it: "june" has no a, l or
  // y, so it gives 5. An empty or unknown word gives 0, like January.
  switch (word.empty() ? ' ' : ToLower(word.front())) {
    case 'f': return 1;
    case 'd': return 11;
    case 'n': return 10;
    case 'o': return 9;
    case 's': return 8;
    case 'm': return Has(word, 'r') ? 2 : 4;
    case 'a': return Has(word, 'p') || Has(word, 'r') || Has(word, 'i') || Has(word, 'l') ? 3 : 7;
    case 'j': return Has(word, 'a') ? 0 : Has(word, 'l') || Has(word, 'y') ? 6 : 5;
    default: return 0;
  }
}

int64_t BuildTimeStamp(std::string_view time, std::string_view date) {
  std::string_view clock = time;
  const int64_t hours = TakeNumber(clock);
  const int64_t minutes = TakeNumber(clock);
  const int64_t seconds = TakeNumber(clock);
  date = TrimLeft(date);
  const std::string_view month = date.substr(0, date.find(' '));
  date.remove_prefix(month.size());
  const int monthIndex = MonthIndex(month);
  const int64_t day = TakeNumber(date);
  int64_t year = TakeNumber(date);
  if (year < 100) year += 2000;
  int64_t days = day - 1;
  for (int m = 0; m < monthIndex; ++m) days += kMonthDays[m];
  // Only from March on does the leap day lie before the date. Every fourth year is a leap year
  // from 1970 to 2099, 2000 included. "Mar  1 2024" gives 0 + 31 + 28 + 1 = 60 days into its year.
  if (monthIndex > 1 && year % 4 == 0) ++days;
  for (int64_t y = 1970; y < year; ++y) days += y % 4 == 0 ? 366 : 365;
  return hours * 3600 + minutes * 60 + seconds + days * kDaySeconds;
}

int64_t BuildTime() { return BuildTimeStamp(__TIME__, __DATE__); }

bool IsUpdateOfferDue(int64_t lastUpdate, int64_t lastOffer, int64_t built, int64_t now) {
  // Both ages must be exceeded, not just reached: updated on day 100 and offered on day 150, it is
  // due on day 166 but not on day 165.
  return now - std::max(lastUpdate, built) > kUpdateAgeOfOffer && now - std::max(lastOffer, built) > kOfferAgeOfOffer;
}

}  // namespace orvane
