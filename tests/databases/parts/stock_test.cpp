/*
 * Pins down the binary stock format, its text form, the search for a replacement part and the
 * figures shown for a ferrite bead. Parts go from tab-separated lines or bytes into StockParts and
 * back, and a fixed byte string holds the format in both directions. The search tests name their
 * parts by value and voltage, so an expected list shows at once why a part was offered.
 */
#include <gmock/gmock.h>

#include "databases/parts/stock_file.h"
#include "databases/parts/stock_search.h"
#include "foundation/text.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using enum PartKind;
using namespace std::string_literals;
using testing::ElementsAre;

// Line breaks separate the pairs as well as blanks do, so a table can span several lines. The
// result is a std::string because zero bytes may occur in it.
std::string BytesOf(std::string_view hex) {
  std::string bytes;
  for (const std::string_view pair : SplitWords(hex))
    bytes += static_cast<char>(std::stoi(std::string(pair), nullptr, 16));
  return bytes;
}

// Reading and writing are both checked against this string, and the damage tests cut it at fixed
// offsets, so a change here can move those offsets.
const std::string kTwoCapacitors = BytesOf(R"(
    02 00  FF FF  00 00  0D 00  43 43 61 70 61 63 69 74 6F 72 52 65 63
    02 4D 31  05 50 2D 31 30 30  03 58 37 52
    95 BF D6 33  00 00 80 41  00 00 00 3F  0A D7 A3 3C  00 00 00 00  5F 70 09 30  00 00 00 00
    01 80
    02 4D 31  05 50 2D 32 32 30  03 58 35 52
    24 39 6C 34  00 00 20 41  00 00 00 3F  8F C2 F5 3C  00 00 00 00  5F 70 09 30  00 00 00 00)");

std::vector<std::string> NumbersOf(const StockParts& parts) {
  std::vector<std::string> numbers;
  for (const StockPart& part : parts) numbers.push_back(part.partNumber);
  return numbers;
}

TEST(StockFile, ReadsAndWritesTheByteLayout) {
  const StockParts parts = DecodeStockParts(kCapacitor, kTwoCapacitors).value();
  ASSERT_EQ(parts.size(), 2u);
  // The text form has its own units: the value is in microfarads and the last column in
  // nanohenries.
  EXPECT_EQ(FormatPartLine(kCapacitor, parts[0]), "0.1\tM1\tP-100\tX7R\t16\t0.5\t0.02\t0.5\n");
  EXPECT_EQ(FormatPartLine(kCapacitor, parts[1]), "0.22\tM1\tP-220\tX5R\t10\t0.5\t0.03\t0.5\n");
  EXPECT_EQ(EncodeStockParts(kCapacitor, parts), kTwoCapacitors);
  // The s suffix is needed, since a plain literal would end at its first zero byte.
  EXPECT_EQ(EncodeStockParts(kResistor, {}), "\0\0"s);
  // A file of no bytes is a valid empty list and not a damaged one.
  EXPECT_EQ(DecodeStockParts(kResistor, ""), StockParts());
}

TEST(StockFile, RefusesDamagedFiles) {
  // The loop starts at 1 because size 0 is valid; a cut at each later place must be refused.
  for (size_t size = 1; size < kTwoCapacitors.size(); ++size)
    EXPECT_FALSE(DecodeStockParts(kCapacitor, kTwoCapacitors.substr(0, size))) << size;
  EXPECT_FALSE(DecodeStockParts(kInductor, kTwoCapacitors));
  // The two-byte count gives way to a widened one, which claims far more parts than follow.
  EXPECT_FALSE(DecodeStockParts(kCapacitor, BytesOf("FF FF FF FF FF FF") + kTwoCapacitors.substr(2)));
  // Here the first text gets a widened length with nothing behind it.
  EXPECT_FALSE(DecodeStockParts(kCapacitor, kTwoCapacitors.substr(0, 21) + BytesOf("FF FF FF FF FF FF FF")));
}

TEST(StockFile, WidensLongCountsAndLengthsAndReadsUtf16) {
  // The offset of the maker's length in a resistor file, the first text of the first part.
  constexpr size_t kFirstText = 20;
  // A length of 254 still fits one byte. 255 needs a marker byte and two more, and 0xFFFE a marker
  // of three bytes and four more, because the largest value of each width is the marker.
  for (const auto& [length, prefix] : {std::pair{254, "FE"}, {255, "FF FF 00"}, {0xFFFE, "FF FF FF FE FF 00 00"}}) {
    const StockParts parts = {{.manufacturer = std::string(length, 'x')}};
    const std::string bytes = EncodeStockParts(kResistor, parts);
    EXPECT_TRUE(bytes.substr(kFirstText).starts_with(BytesOf(prefix) + 'x')) << length;
    EXPECT_TRUE(DecodeStockParts(kResistor, bytes) == parts) << length;
  }
  // 0xFFFF is the smallest count that needs the wide form, since those two bytes announce it.
  const std::string many = EncodeStockParts(kResistor, StockParts(0xFFFF));
  EXPECT_TRUE(many.starts_with(BytesOf("FF FF FF FF 00 00")));
  EXPECT_EQ(DecodeStockParts(kResistor, many)->size(), 0xFFFFu);

  // The default part has an empty maker, so its single length byte can be swapped for a marked
  // UTF-16 text. Reading gives UTF-8.
  const std::string wide =
      EncodeStockParts(kResistor, {{}}).replace(kFirstText, 1, BytesOf("FF FE FF 03 20 00 B5 00 41 00"));
  EXPECT_EQ(DecodeStockParts(kResistor, wide)->front().manufacturer, "µA");
}

TEST(StockFile, DropsPartsWithoutTheirLoss) {
  const ScratchFolder folder;
  const StockParts parts = {{.partNumber = "wet", .type = "Al ELECTROLYTIC"},
                            {.partNumber = "ideal", .seriesResistance = 1e-6f},
                            {.partNumber = "lossy", .type = "electrolytic", .seriesResistance = 2e-6f}};
  // Saving and loading run as a pair, so the test holds whichever of them drops a part.
  const auto afterSavingAndLoading = [&](PartKind kind) {
    StockParts copy = parts;
    EXPECT_TRUE(SaveStockFile(kind, folder.PathOf("parts"), copy));
    EXPECT_TRUE(LoadStockFile(kind, folder.PathOf("parts"), copy));
    return NumbersOf(copy);
  };
  // A capacitor is dropped if it is electrolytic, in whatever case that is written, and has no
  // series resistance. An inductor of any type is dropped at 1e-6 ohm but kept at 2e-6, and a bead
  // is kept without any.
  EXPECT_THAT(afterSavingAndLoading(kCapacitor), ElementsAre("ideal", "lossy"));
  EXPECT_THAT(afterSavingAndLoading(kInductor), ElementsAre("lossy"));
  EXPECT_THAT(afterSavingAndLoading(kFerriteBead), ElementsAre("wet", "ideal", "lossy"));
}

TEST(StockFile, ALineOfTextIsOnePart) {
  // Prose and blank lines give no part, missing columns read as 0, surplus ones are ignored and
  // the last line needs no line break. Tolerance is in percent in the text, so 5 is stored as
  // 0.05.
  const StockParts parts = ParsePartLines(kResistor, "10\tA\tshort\r\nprose\n\n20\tA\tlong\t1\t5\t9\t9\n30\t\t\t2\t1");
  ASSERT_THAT(NumbersOf(parts), ElementsAre("short", "long", ""));
  EXPECT_EQ(parts[0].power, 0);
  EXPECT_EQ(parts[1].tolerance, 0.05f);
  EXPECT_EQ(FormatPartLine(kResistor, parts[2]), "30\t\t\t2\t1\n");
}

TEST(StockSearch, OffersTheClosestPartThatJustMeetsTheRatings) {
  const StockParts stock = ParsePartLines(kCapacitor,
                                          "1\t\t1/6.3\t\t6.3\n1\t\t1/25\t\t25\n1\t\t1/16\t\t16\t0\t0.0101\n"
                                          "1.5\t\t1.5/16\t\t16\t0\t0.0100001\n4.7\t\t4.7/16\t\t16\n");
  const auto offered = [&](const StockPart& wanted) { return NumbersOf(FindParts(kCapacitor, stock, wanted)); };
  // 1/6.3 falls short of 10 V and 4.7 is too far from 1. Among equal values the lower sufficient
  // voltage comes first.
  EXPECT_THAT(offered({.value = 1e-6f, .voltageRating = 10}), ElementsAre("1/16", "1/25", "1.5/16"));
  // A limit of 0.01 ohm excludes 0.0101 but lets 0.0100001 pass, so the comparison allows for
  // rounding.
  EXPECT_THAT(offered({.value = 1e-6f, .voltageRating = 10, .seriesResistance = 0.01f}), ElementsAre("1/25", "1.5/16"));
  // No part reaches 99 V, so the rating is given up and the values nearest to 12 come first.
  EXPECT_THAT(offered({.value = 12e-6f, .voltageRating = 99}), ElementsAre("4.7/16", "1.5/16"));
  // With no value near the wanted one, or no value wanted at all, the whole stock is offered in
  // its own order.
  EXPECT_EQ(offered({.value = 1}), NumbersOf(stock));
  EXPECT_EQ(offered({}), NumbersOf(stock));
}

TEST(BeadImpedance, ShowsItsThreeFigures) {
  // The fields are inductance, series and parallel resistance, and capacitance, and 0 means
  // absent. For 1 uH and 1 pF, 628.3 ohm against 1591.5 ohm at 100 MHz gives 1038.2, with the peak
  // at 159 MHz. In the row with 1000 ohm in series, R^2 C/L is 1, the root of sqrt(3) - 1 is
  // 0.856, and the peak moves to 136 MHz.
  const std::pair<BeadModel, std::string> cases[] = {{{1e-6, 0.1, 600, 1e-12}, "519.4 600.0 159"},
                                                     {{1e-6, 0, 0, 1e-12}, "1038.2 none 159"},
                                                     {{1e-6, 0, 1000, 0}, "532.0 1000.0 none"},
                                                     {{1e-6, 0, 12000, 1e-12}, "1034.3 1e+4 159"},
                                                     // The peak lies at the root of sqrt(1 + 2 R^2 C/L) - R^2 C/L.
                                                     {{1e-6, 1000, 0, 1e-12}, "1353.8 1467.9 136"},
                                                     {{}, "none none none"}};
  for (const auto& [bead, figures] : cases)
    EXPECT_EQ(ImpedanceAt100MHzText(bead, "none") + ' ' + MaxImpedanceText(bead, "none") + ' ' +
                  PeakFrequencyText(bead, "none"),
              figures);
}

}  // namespace
}  // namespace orvane
