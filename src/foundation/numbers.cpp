/*
 * Reads and writes numbers in two conventions that differ over "M": milli in SPICE text, mega in
 * SI text. Each scaled reading starts with ScanDecimal(), which reports how many bytes it used,
 * and then looks at the suffix behind them. Writing picks a prefix from one table of bands and
 * divides by its scale. The number style is a shared atomic that is loaded whole, so a reader
 * never sees half of a change.
 */
#include "foundation/numbers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "foundation/c_locale.h"
#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr int kMaxSignificantDigits = 15;
constexpr size_t kMaxFixedLength = 20;

std::atomic<NumberStyle> numberStyle{NumberStyle{}};

// Small scales divide by an exact power of ten, so that "10u" is the same number as "1e-5".
struct Suffix {
  size_t length = 0;
  double multiplier = 1;
  double divisor = 1;

  double Apply(double value) const { return value * multiplier / divisor; }
};

// A length of 0 means that there is no suffix. "meg" and "mil" must be tried before the plain "m",
// or "10meg" would be read as 10 milli. A mil is 25.4 micrometres, so "10mil" gives 10 * 254 / 1e7
// = 0.000254.
Suffix ScanSpiceSuffix(std::string_view text) {
  switch (text.empty() ? '\0' : ToLower(text.front())) {
    case 't': return {1, 1e12};
    case 'g': return {1, 1e9};
    case 'k': return {1, 1e3};
    case '%': return {1, 1, 1e2};
    case 'u': return {1, 1, 1e6};
    case 'n': return {1, 1, 1e9};
    case 'p': return {1, 1, 1e12};
    case 'f': return {1, 1, 1e15};
    case 'm':
      if (IsPrefixNoCase("meg", text)) return {3, 1e6};
      if (IsPrefixNoCase("mil", text)) return {3, 254, 1e7};
      return {1, 1, 1e3};
    default:
      if (const size_t length = MicroSignLength(text)) return {length, 1, 1e6};
      return {};
  }
}

template <typename Integer>
std::optional<Integer> ParseInteger(std::string_view text) {
  text = TrimLeft(text);
  // std::from_chars refuses a plus sign. It is dropped only before a digit, so that "+-5" stays
  // invalid.
  if (text.size() > 1 && text[0] == '+' && IsDigit(text[1])) text.remove_prefix(1);
  Integer value;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

// A prefix serves the magnitudes below `limit`.
struct Band {
  double limit;
  char prefix;
  double scale;
};

// The limits must ascend, since the first one above the magnitude wins: 999 gets no prefix, and
// 1000 already gets 'K'.
constexpr Band kSiBands[] = {{1e-12, 'f', 1e-15}, {1e-9, 'p', 1e-12},  {1e-6, 'n', 1e-9}, {1e-3, 'u', 1e-6},
                             {1, 'm', 1e-3},      {1e3, kNoPrefix, 1}, {1e6, 'K', 1e3},   {1e9, 'M', 1e6},
                             {1e12, 'G', 1e9},    {1e15, 'T', 1e12}};

std::string FormatWithSpiceSuffix(double value, bool withNanoAndMilli) {
  // Zero would otherwise fall into the lowest band and come out as "0f".
  if (value == 0) return "0";
  char prefix = ChooseSiPrefix(value, value);
  if (prefix == kAutoPrefix) prefix = 'T';
  // 0.0047 then becomes 4700 micro instead of 4.7 milli.
  if (!withNanoAndMilli && (prefix == 'n' || prefix == 'm')) prefix = 'u';
  return Format("%g%s", value / SiPrefixScale(prefix), prefix == 'M' ? "Meg" : SiPrefixText(prefix));
}

// Tries ever more digits until the result equals the value at full precision: 1250 gives 1000,
// 1200 and then 1250, so it needs 3.
int SignificantDigitsNeeded(double value) {
  const double full = RoundToSignificantDigits(value, kMaxSignificantDigits);
  int digits = 1;
  while (digits < kMaxSignificantDigits && RoundToSignificantDigits(value, digits) != full) ++digits;
  return digits;
}

}  // namespace

NumberStyle CurrentNumberStyle() { return numberStyle.load(std::memory_order_relaxed); }

void SetNumberStyle(NumberStyle style) { numberStyle.store(style, std::memory_order_relaxed); }

ScannedNumber ScanDecimal(std::string_view text) {
  std::string_view digits = TrimLeft(text);
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  // This also turns away "inf" and "nan", which std::from_chars would accept.
  if (digits.empty() || !(IsDigit(digits.front()) || digits.front() == '.')) return {};

  // Up to 15 digits are exact in a double, as is a power of ten up to 1e22, so their quotient is the correctly
  // rounded value that the general conversion finds too: most values of a netlist are read without it.
  constexpr size_t kExactDigits = 15;
  uint64_t number = 0;
  size_t count = 0;     // digits
  size_t fraction = 0;  // of them, those behind the point
  size_t length = 0;
  // A sixteenth digit ends the loop with a count above the limit, which sends the text to the
  // general conversion. The number can't overflow before that.
  for (bool point = false; length < digits.size() && count <= kExactDigits; ++length) {
    const char c = digits[length];
    if (IsDigit(c)) {
      number = 10 * number + static_cast<uint64_t>(c - '0');
      ++count;
      fraction += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const char after = length < digits.size() ? digits[length] : '\0';
  // "4.75" arrives here as 475 with 2 fraction digits, and 475 / 100 is returned. A lone "." has
  // no digits and is refused further down.
  if (count > 0 && count <= kExactDigits && after != 'e' && after != 'E') {
    static constexpr std::array<double, kExactDigits + 1> kPowers = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double value = static_cast<double>(number) / kPowers[fraction];
    // The length is measured from the start of `text`, so it includes the white space and the
    // sign.
    return {negative ? -value : value, static_cast<size_t>(digits.data() + length - text.data())};
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::invalid_argument) return {};
  // std::from_chars leaves the value untouched here, whereas strtod gives infinity or a value at
  // or near zero. It takes its decimal point from the locale, hence the guard.
  if (error == std::errc::result_out_of_range) {
    const ScopedCLocale locale;
    value = std::strtod(std::string(digits.data(), end).c_str(), nullptr);
  }
  return {negative ? -value : value, static_cast<size_t>(end - text.data())};
}

// "4k7" is read as 4, the suffix "k" and the fraction 7: 4.7 * 1000 = 4700, with a length of 3. In
// "10uF" no digit follows the suffix, so the length is 3 and the "F" stays unread.
ScannedNumber ScanScaledNumber(std::string_view text, bool accept3k4Notation) {
  auto [value, length] = ScanDecimal(text);
  if (length == 0 || length == text.size()) return {value, length};

  const Suffix suffix = ScanSpiceSuffix(text.substr(length));
  // Any letter can stand for the decimal point, as in "4R7".
  const size_t markLength = suffix.length == 0 && IsNameStartChar(text[length]) ? 1 : suffix.length;
  std::string_view fraction = text.substr(length + markLength);
  fraction = {fraction.begin(), std::ranges::find_if_not(fraction, IsDigit)};
  if (!accept3k4Notation || markLength == 0 || fraction.empty()) return {suffix.Apply(value), length + suffix.length};

  // The fraction takes the sign of the whole part, so "-3k4" is -3400. This works for "-0k5" too,
  // as ScanDecimal() keeps the sign of zero.
  value += std::copysign(ParseDecimal(std::string(".").append(fraction)), value);
  return {suffix.Apply(value), length + markLength + fraction.size()};
}

double ParseScaledValue(std::string_view text) {
  return ScanScaledNumber(text, CurrentNumberStyle().accept3k4Notation).value;
}

double ParseSiNumber(std::string_view text) {
  const auto [value, length] = ScanDecimal(text);
  const std::string_view rest = text.substr(length);
  const Suffix suffix = ScanSpiceSuffix(rest);
  // Only a bare "M" is taken as mega here; "Meg" and "mil" have a length of 3 and keep their SPICE
  // meaning.
  return rest.starts_with('M') && suffix.length == 1 ? value * 1e6 : suffix.Apply(value);
}

std::optional<int> ParseInt(std::string_view text) { return ParseInteger<int>(text); }

std::optional<long long> ParseInt64(std::string_view text) { return ParseInteger<long long>(text); }

// Zero gives 'f', so the formatters deal with zero before they ask.
char ChooseSiPrefix(double lower, double upper) {
  const double magnitude = std::max(std::abs(lower), std::abs(upper));
  const auto band = std::ranges::find_if(kSiBands, [=](const Band& each) { return magnitude < each.limit; });
  return band == std::end(kSiBands) ? kAutoPrefix : band->prefix;
}

double SiPrefixScale(char prefix) {
  const auto band = std::ranges::find(kSiBands, prefix, &Band::prefix);
  // kAutoPrefix is in no band and scales by 1, which FormatNumber() relies on from 1e15 on.
  return band == std::end(kSiBands) ? 1 : band->scale;
}

std::string_view SiPrefixText(char prefix) {
  if (prefix == 'u' && !CurrentNumberStyle().noGreekMus) return kMicroSign;
  const auto band = std::ranges::find(kSiBands, prefix, &Band::prefix);
  if (band == std::end(kSiBands) || prefix == kNoPrefix) return {};
  return {&band->prefix, 1};
}

std::string FormatNumber(double value, std::string_view unit, char prefix, int precision) {
  // Rounding must precede the choice of prefix: 999.6 at 3 digits becomes 1000 and is written
  // "1K", not "1000".
  if (precision < -1) value = RoundToSignificantDigits(value, -precision);
  if (prefix == kAutoPrefix) prefix = value == 0 ? kNoPrefix : ChooseSiPrefix(value, value);

  const double scaled = value == 0 ? 0 : value / SiPrefixScale(prefix);
  const int decimals = std::min(precision, static_cast<int>(kMaxFixedLength));
  std::string text = precision >= 0 ? Format("%.*f", decimals, scaled) : Format("%.8g", scaled);
  // A value that no prefix suits, or a text that grew too long, falls back to the short exponent
  // form, such as "1e+15".
  if (prefix == kAutoPrefix || text.size() > kMaxFixedLength) text = Format("%g", scaled);
  text += SiPrefixText(prefix);
  if (!unit.starts_with(' ')) text += unit;
  return text;
}

std::pair<std::string, std::string> FormatPairEqualDigits(double first, double second) {
  // One less, because the exponent form has a digit before its point: 1.5 and 2 become "1.5e+00"
  // and "2.0e+00".
  const int decimals = std::max(SignificantDigitsNeeded(first), SignificantDigitsNeeded(second)) - 1;
  return {Format("%.*e", decimals, first), Format("%.*e", decimals, second)};
}

std::string FormatSIText(double value) { return FormatWithSpiceSuffix(value, true); }

std::string FormatSI(double value) { return FormatWithSpiceSuffix(value, false); }

std::string_view UnitOfQuantity(std::string_view quantity) {
  constexpr std::pair<std::string_view, std::string_view> kUnits[] = {
      {"time", "s"}, {"voltage", "V"}, {"current", "A"}, {"frequency", "Hz"}, {"temperature", "°C"}};
  for (const auto& [name, unit] : kUnits) {
    if (EqualsNoCase(name, quantity)) return unit;
  }
  return {};
}

double MagnitudeToDb(double magnitude) { return 20 * std::log10(magnitude); }

double DbToMagnitude(double decibels) { return std::pow(10.0, 0.05 * decibels); }

int RoundToInt(double value) {
  // The clamp comes before the cast, as converting a double that doesn't fit an int is undefined.
  return std::isnan(value) ? 0 : static_cast<int>(std::clamp<double>(std::round(value), INT_MIN, INT_MAX));
}

double RoundToSignificantDigits(double value, int digits) {
  // Infinity and NaN would be written as words, which ParseDecimal() reads as 0.
  if (!std::isfinite(value)) return value;
  return ParseDecimal(Format("%.*e", std::clamp(digits, 1, kMaxSignificantDigits) - 1, value));
}

bool IsClearlyBelow(double value, double bound) {
  return value != 0 && bound != 0 && bound * 0.99999 > value * 1.00001;
}

}  // namespace orvane
