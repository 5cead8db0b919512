// Numbers as text, with engineering suffixes; rounding and comparison. Nothing here depends on the locale.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvane {

// The two settings that decide how every number is read and written. Safe on any thread.
struct NumberStyle {
  bool accept3k4Notation = true;  // "3k4" is 3400.
  bool noGreekMus = false;        // Micro is written "u".
};
NumberStyle CurrentNumberStyle();
void SetNumberStyle(NumberStyle style);

struct ScannedNumber {
  double value = 0;
  size_t length = 0;  // The bytes read; 0 when the text starts with no number.
};

// A plain decimal number with optional leading white space, sign and exponent.
ScannedNumber ScanDecimal(std::string_view text);
// A decimal number, its SPICE suffix (t g meg k m mil u µ n p f %, in any case: "1M" is milli) and the digits of
// the 3k4 notation. Unit letters after these are left unread.
ScannedNumber ScanScaledNumber(std::string_view text, bool accept3k4Notation);

// These three read the number at the start of a text, and give 0 when there is none.
inline double ParseDecimal(std::string_view text) { return ScanDecimal(text).value; }
// The SPICE reading, for netlists, attributes and dialogs.
double ParseScaledValue(std::string_view text);
// The SI reading, where "M" is mega: the inverse of FormatNumber, for axis labels and limits.
double ParseSiNumber(std::string_view text);

// The integer at the start of a text, after white space. Empty when there is none or it doesn't fit.
std::optional<int> ParseInt(std::string_view text);
std::optional<long long> ParseInt64(std::string_view text);

// A prefix is one of "fpnumKMGT", kNoPrefix or kAutoPrefix. 'u' is written as the number style asks.
inline constexpr char kAutoPrefix = 0;
inline constexpr char kNoPrefix = ' ';
// The prefix that suits the larger magnitude; kAutoPrefix from 1e15 on, where none does.
char ChooseSiPrefix(double lower, double upper);
double SiPrefixScale(char prefix);
std::string_view SiPrefixText(char prefix);

// The value, an SI prefix and the unit: "1.5KHz". A precision of 0 or more counts decimals, -1 allows 8
// significant digits, and -n rounds to n significant digits.
std::string FormatNumber(double value, std::string_view unit = {}, char prefix = kAutoPrefix, int precision = -1);
// Two numbers in exponent form, both with as many digits as the more demanding one needs.
std::pair<std::string, std::string> FormatPairEqualDigits(double first, double second);
// A value with its SPICE suffix: "4.7K", "10Meg", "100n".
std::string FormatSIText(double value);
// The same without "n" and "m", as capacitances are quoted: "470p", "0.1µ", "4700µ".
std::string FormatSI(double value);

// "s" for "time", "V" for "voltage" and so on; empty for an unknown quantity.
std::string_view UnitOfQuantity(std::string_view quantity);
double MagnitudeToDb(double magnitude);
double DbToMagnitude(double decibels);

// Rounds halves away from zero and saturates; NaN gives 0.
int RoundToInt(double value);
double RoundToSignificantDigits(double value, int digits);
// Whether `value` is below `bound` by more than rounding. Zero on either side means "not given".
bool IsClearlyBelow(double value, double bound);

}  // namespace orvane
