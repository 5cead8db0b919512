/*
 * Checks the number foundations: reading and writing values with unit prefixes, the calculator,
 * the heap sort and the Fourier transform. Most tests compare with an independent reference, such
 * as strtod, a round trip or a direct sum. Random inputs come from fixed or default seeds, so a
 * failure can be repeated. The locale test changes a setting of the whole process and puts it
 * back.
 */
#include "foundation/numbers.h"

#include <gmock/gmock.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/calculator.h"
#include "foundation/fft.h"
#include "foundation/format.h"
#include "foundation/heap_sort.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

// M is milli and MEG is mega, in either case. A suffix may stand for the decimal point, so 3k4 is
// 3400, and the sign covers both parts. The micro sign and the Greek mu both count as micro. An
// exponent without digits is ignored, and inf is not a number here.
TEST(Numbers, SpiceSuffixes) {
  const std::pair<const char*, double> cases[] = {
      {"10uF", 1e-5}, {"10µ", 1e-5}, {"10\u03bc", 1e-5}, {"1M", 1e-3},  {"2MEG", 2e6},   {"1mil", 2.54e-5},
      {"5%", 0.05},   {"3k4", 3400}, {"-3k4", -3400},    {"4R7", 4.7},  {"1meg5", 15e5}, {" +.5e3n", 5e-7},
      {"1e", 1},      {"", 0},       {"inf", 0},         {"1e-999", 0}, {"5V", 5}};
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(ParseScaledValue(text), value) << text;
  // With false the digits after the suffix are not read, which leaves 3k; with true the length
  // covers 3k4 but not the unit.
  EXPECT_EQ(ScanScaledNumber("3k4", false).value, 3000);
  EXPECT_EQ(ScanScaledNumber("3k4Ohm", true).length, 3u);
}

// Numbers of up to 15 digits, with or without a point, take a shorter road than the rest; both must give the bits and
// the length of the general conversion.
TEST(Numbers, ShortNumbersReadAsTheGeneralConversionReadsThem) {
  std::vector<std::string> cases;
  const std::string fixed =
      "1|0|-0|+7|007|123456789012345|1234567890123456|12e3|12E3|12.5|12.|3k|4r7| 42x|-31meg|.5|-.5|5.|0.0|-0.0|3.3|0.1|"
      "1.5.3|2.5e-3|7.E2|.|-.|1.5k|900000000000001|99999999999999999999|9007199254740993|0.000000000000001|"
      "123456789.012345|1234567890.1234567|.123456789012345";
  for (size_t at = 0; at <= fixed.size();) {
    // The last entry has no bar after it; min then ends it at the text's end, and the next start
    // lies past the loop's limit.
    const size_t bar = std::min(fixed.find('|', at), fixed.size());
    cases.push_back(fixed.substr(at, bar - at));
    at = bar + 1;
  }
  std::mt19937_64 random(7);
  for (int k = 0; k < 20000; ++k) {
    std::string digits = std::to_string(random() >> random() % 64);  // one to twenty digits
    // The point may land before the first digit or after the last one.
    digits.insert(random() % (digits.size() + 1), ".");
    cases.push_back(digits);
  }
  for (const std::string& text : cases) {
    const ScannedNumber scanned = ScanDecimal(text);
    char* end = nullptr;
    const double general = std::strtod(text.c_str(), &end);
    // Comparing bits tells -0 from 0 and catches an error in the last place. For a lone point
    // strtod reads nothing, so the length must be 0.
    EXPECT_EQ(std::bit_cast<uint64_t>(scanned.value), std::bit_cast<uint64_t>(general)) << text;
    EXPECT_EQ(scanned.length, static_cast<size_t>(end - text.c_str())) << text;
  }
}

TEST(Numbers, EngineeringFormatsReadBack) {
  EXPECT_EQ(FormatNumber(1.5e6, "Hz"), "1.5MHz");
  EXPECT_EQ(FormatNumber(0, "V"), "0V");
  EXPECT_EQ(FormatNumber(0, "s", 'm', 1), "0.0ms");
  // Three significant digits round 999.96 µA up to 1000, which must move on to the next prefix.
  EXPECT_EQ(FormatNumber(-999.96e-6, "A", kAutoPrefix, -3), "-1mA");
  // The unit " none" is not printed, and a value beyond the largest prefix falls back to an
  // exponent.
  EXPECT_EQ(FormatNumber(5e15, " none"), "5e+15");
  EXPECT_EQ(FormatNumber(1e12, "", 'f', 2), "1e+27f");
  EXPECT_EQ(FormatSI(1e-7), "0.1µ");
  EXPECT_EQ(FormatPairEqualDigits(1e-3, 2.5).first, "1.0e-03");
  for (double value = 4.7e-15; value < 1e17; value *= 10) {
    // FormatNumber writes M for mega, which ParseScaledValue would take for milli, so the two
    // formats are read back by different parsers.
    EXPECT_NEAR(ParseSiNumber(FormatNumber(value, "V")) / value, 1, 1e-12);
    EXPECT_NEAR(ParseScaledValue(FormatSIText(value)) / value, 1, 1e-12);
  }
}

TEST(Numbers, IgnoreADecimalCommaLocale) {
  const ScratchFolder folder;
  const std::string source =
      folder.Write("source", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
  const std::string charmap =
      folder.Write("map", "<code_set_name> ASCII\nCHARMAP\n<U0000>..<U007F> \\x00\nEND CHARMAP\n");
  // localedef complains about the missing categories but writes the one that matters.
  std::ignore =
      std::system(Format("localedef -c -i %s -f %s %s 2>/dev/null", source, charmap, folder.PathOf("comma")).c_str());
  // LOCPATH must be set before setlocale, which looks for the new locale there. The two assertions
  // make sure that the comma is really in force; otherwise the checks below would pass without
  // testing it.
  setenv("LOCPATH", folder.Path().c_str(), 1);
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "comma"));
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  EXPECT_EQ(FormatNumber(1500), "1.5K");
  EXPECT_EQ(ParseScaledValue("1.5k"), 1500);
  std::setlocale(LC_NUMERIC, "C");
}

TEST(Calculator, EvaluatesWholeTextsOnly) {
  ExprCalculator calculator;
  // Powers group from the right, so 2**3^2 is 2 to the 9th, while division groups from the left:
  // 800/4/2 is 100.
  const std::pair<const char*, double> cases[] = {
      {"1 + 2*3", 7}, {"(1k - 200)/4/2", 100}, {"2**3^2", 512}, {"2*-sqrt(9)", -6}, {"cos(PI)", -1}};
  for (const auto& [text, value] : cases) {
    EXPECT_TRUE(calculator.Evaluate(text)) << text;
    EXPECT_DOUBLE_EQ(calculator.Result(), value) << text;
  }
  for (const char* text : {"", "0 1 6", "1+", "(1", "out", "1/0"}) EXPECT_FALSE(calculator.Evaluate(text)) << text;
  // Such deep nesting must be refused as an error and not exhaust the stack.
  EXPECT_FALSE(calculator.Evaluate(std::string(100000, '(')));
}

TEST(HeapSort, SortsWithAFixedOrderOfTies) {
  std::vector<std::string> ties = {"1a", "1b", "1c"};
  HeapSort(ties, [](const std::string& a, const std::string& b) { return a[0] - b[0]; });
  // Heap sort does not keep ties in order, and this result pins the order it gives: swapping first
  // and last makes 1c 1b 1a, and swapping the first two then makes 1b 1c 1a.
  EXPECT_THAT(ties, testing::ElementsAre("1b", "1c", "1a"));

  std::mt19937 random;
  // Sizes run from 0 to 39, and with 20 possible values ties are frequent.
  for (std::vector<int> values; values.size() < 40; values.push_back(random() % 20)) {
    std::vector<int> sorted = values;
    HeapSort(sorted, [](int a, int b) { return a - b; });
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), values.begin()));
  }
}

TEST(Fft, EqualsTheDirectTransformAndInverts) {
  std::mt19937 random;
  std::uniform_real_distribution<double> sample(-1, 1);
  // The lengths cover 1, powers of two, a prime, twice a prime and a product of small factors.
  for (const size_t n : {1, 2, 12, 97, 122, 134, 1000, 1024}) {
    std::vector<std::complex<double>> signal(n);
    for (auto& value : signal) value = {sample(random), sample(random)};
    auto spectrum = signal;
    MixedRadixFft(spectrum);
    for (size_t k = 0; k < n; ++k) {
      std::complex<double> direct;
      // Reducing i * k modulo n first keeps the angle within one turn, so the reference does not
      // lose digits at large products.
      for (size_t i = 0; i < n; ++i) direct += signal[i] * std::polar(1.0, -2 * std::numbers::pi * (i * k % n) / n);
      ASSERT_LT(std::abs(spectrum[k] - direct), 1e-12) << "length " << n << ", bin " << k;
    }
    // The inverse must include the division by n, since the result is compared with the signal
    // unscaled.
    MixedRadixFft(spectrum, FftDirection::kInverse);
    for (size_t i = 0; i < n; ++i) ASSERT_LT(std::abs(spectrum[i] - signal[i]), 1e-14) << "length " << n;
  }
}

}  // namespace
}  // namespace orvane
