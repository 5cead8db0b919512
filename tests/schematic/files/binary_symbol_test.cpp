#include "schematic/files/binary_symbol.h"

#include <gtest/gtest.h>

#include "schematic/attributes/attr_registry.h"
#include "schematic/files/symbol_file.h"
#include "support/recorded_messages.h"

namespace orvane {
namespace {

int Word(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// A symbol of every kind of element that the format holds.
SymbolData FullSymbol() {
  SymbolData symbol = ParseAsyText(
      "Version 4\nSymbolType BLOCK\n"
      "LINE Normal -16 0 -32 -8\nRECTANGLE Normal -64 -48 64 48\nCIRCLE Normal -8 -8 8 8\n"
      "ARC Normal -32 -32 32 32 32 0 -32 0\n"
      "TEXT 0 -40 Center 2 Hi\nTEXT 4 4 VBottom 2 odd\n"
      "WINDOW 0 0 -56 Bottom 2\nWINDOW 3 24 56 Left 2\n"
      "SYMATTR Value 10k\nSYMATTR Prefix X\n"
      "PIN -64 0 LEFT 8\nPINATTR PinName in\nPINATTR SpiceOrder 1\n"
      "PIN 64 0 NONE 0\nPINATTR PinName out\nPINATTR SpiceOrder 2\n"
      "PIN 0 48 BOTTOM 4\nPINATTR SpiceOrder 3\n",
      "full.sym");
  symbol.texts[1].fontSize = 5;
  return symbol;
}

TEST(BinarySymbol, AnEmptyCellIsItsHeader) {
  const std::optional<std::string> bytes = WriteBinarySymbol(SymbolData{.symbolType = SymbolType::kCell});
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[0]), 0xAC);
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[1]), 0x57);
  EXPECT_EQ((*bytes)[6], 3);
  EXPECT_EQ(Word(*bytes, 10), 32);
  EXPECT_EQ((*bytes)[12], 3);
  for (const std::size_t head : {22, 24, 26, 28, 30}) EXPECT_EQ(Word(*bytes, head), 0) << head;

  const std::optional<SymbolData> read = ReadBinarySymbol(*bytes, "empty.sym");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->symbolType, SymbolType::kCell);
  EXPECT_TRUE(read->lines.empty() && read->texts.empty() && read->pins.empty() && read->attrs.Records().empty());
  EXPECT_FALSE(ReadBinarySymbol(bytes->substr(0, 31), "short.sym"));
  EXPECT_FALSE(ReadBinarySymbol(std::string(32, 'x'), "other.sym"));
}

TEST(BinarySymbol, KeepsEverythingThatItHolds) {
  const RecordedMessages messages;
  const SymbolData symbol = FullSymbol();
  const std::optional<std::string> bytes = WriteBinarySymbol(symbol);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Word(*bytes, 10), static_cast<int>(bytes->size()));
  EXPECT_EQ(Word(*bytes, 22), 32);  // The pins come first.
  const std::optional<SymbolData> read = ReadBinarySymbol(*bytes, "full.sym");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lines, symbol.lines);
  EXPECT_EQ(read->rectangles, symbol.rectangles);
  EXPECT_EQ(read->circles, symbol.circles);
  EXPECT_EQ(read->arcs, symbol.arcs);
  EXPECT_EQ(read->texts, symbol.texts);  // A centred text keeps its code, and the size is kept.
  EXPECT_EQ(read->pins, symbol.pins);
  EXPECT_EQ(read->symbolType, SymbolType::kBlock);
  const WellKnownAttrIds& ids = AttrIds();
  EXPECT_EQ(read->attrs.Value(ids.value), "10k");
  EXPECT_EQ(read->attrs.Value(ids.prefix), "X");
  EXPECT_EQ(*read->attrs.FindWindow(ids.instName), (AttrWindow{{0, -56}, Justification::kBottom}));
  EXPECT_EQ(*read->attrs.FindWindow(ids.value), (AttrWindow{{24, 56}, Justification::kLeft}));
  EXPECT_EQ(read->attrs.FindWindow(ids.prefix)->justification, Justification::kInvisible);
  EXPECT_TRUE(messages.texts.empty());
}

// The file with every word in the other byte order, found by walking its lists.
std::string BigEndianTwin(const std::string& little) {
  std::string big = little;
  const auto swapWord = [&](std::size_t at) { std::swap(big[at], big[at + 1]); };
  const auto walk = [&](std::size_t head, auto&& swapRecord) {
    for (std::size_t at = Word(little, head); at != 0; at = Word(little, at)) swapRecord(at);
  };
  walk(26, [&](std::size_t at) {
    const int words = (Word(little, at + 2) & 7) == 4 ? 10 : 6;
    for (int i = 0; i < words; ++i) swapWord(at + 2 * i);
  });
  for (const std::size_t head : {28, 24}) {
    walk(head, [&](std::size_t at) {
      for (int i = 0; i < 3; ++i) swapWord(at + 2 * i);
    });
  }
  walk(30, swapWord);
  walk(22, [&](std::size_t pin) {
    for (int i = 0; i < 4; ++i) swapWord(pin + 2 * i);
    for (std::size_t at = Word(little, pin + 6); at != 0; at = Word(little, at)) swapWord(at);
  });
  for (const std::size_t at : {0, 10, 12, 22, 24, 26, 28, 30}) swapWord(at);
  return big;
}

TEST(BinarySymbol, ReadsItsBigEndianTwinAlike) {
  const RecordedMessages messages;
  const std::string little = *WriteBinarySymbol(FullSymbol());
  const std::string big = BigEndianTwin(little);
  ASSERT_NE(big, little);
  EXPECT_EQ(static_cast<unsigned char>(big[0]), 0x57);
  const std::optional<SymbolData> read = ReadBinarySymbol(little, "full.sym");
  ASSERT_TRUE(read && !read->pins.empty() && !read->arcs.empty());
  EXPECT_EQ(ReadBinarySymbol(big, "full.sym"), read);
}

// The same records, written by hand in the other byte order and at the smaller scale of version 3.
std::string BigEndianVersion3Symbol() {
  std::string bytes(32, '\0');
  const auto word = [&](int value) {
    bytes.push_back(static_cast<char>(value >> 8 & 0xff));
    bytes.push_back(static_cast<char>(value & 0xff));
  };
  const auto setWord = [&](std::size_t at, int value) {
    bytes[at] = static_cast<char>(value >> 8 & 0xff);
    bytes[at + 1] = static_cast<char>(value & 0xff);
  };
  bytes[0] = static_cast<char>(0x55);
  bytes[1] = static_cast<char>(0xAA);
  setWord(12, 4);
  setWord(26, 32);  // A line from (-4, 0) to (-8, -2).
  word(0), word(1), word(-4), word(0), word(-8), word(-2);
  setWord(22, static_cast<int>(bytes.size()));  // A pin at (-16, 0), named 'A, of order 2.
  const std::size_t pin = bytes.size();
  word(0), word(-16), word(0), word(0);
  bytes += '\x02';
  bytes += '\x04';
  setWord(pin + 6, static_cast<int>(bytes.size()));
  const std::size_t name = bytes.size();
  word(0);
  bytes += std::string("\0\x02'A\0\0", 6);
  setWord(name, static_cast<int>(bytes.size()));
  word(0);
  bytes += std::string(
      "&\x01"
      "2\0",
      4);
  return bytes;
}

TEST(BinarySymbol, ReadsTheOtherByteOrderAndTheSmallScale) {
  const RecordedMessages messages;
  const std::optional<SymbolData> read = ReadBinarySymbol(BigEndianVersion3Symbol(), "old.sym");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->symbolType, SymbolType::kBlock);
  ASSERT_EQ(read->lines.size(), 1u);
  EXPECT_EQ(read->lines[0], (SchShape{{-16, 0}, {-32, -8}}));
  ASSERT_EQ(read->pins.size(), 1u);
  EXPECT_EQ(read->pins[0].pinName, "_A");
  EXPECT_EQ(read->pins[0].spiceOrder, 2);
  EXPECT_EQ(read->pins[0].point, (SheetPoint{-64, 0}));
  EXPECT_EQ(read->pins[0].offset, 8);
  EXPECT_EQ(read->pins[0].justification, Justification::kLeft);
}

TEST(BinarySymbol, EndsListsThatComeBackOnThemselves) {
  const RecordedMessages messages;
  std::string bytes = *WriteBinarySymbol(FullSymbol());
  // The last graphic links to the first, which closes a circle of four records.
  const std::size_t first = Word(bytes, 26);
  std::size_t last = first;
  while (Word(bytes, last) != 0) last = Word(bytes, last);
  bytes[last] = static_cast<char>(first & 0xff);
  bytes[last + 1] = static_cast<char>(first >> 8);
  const std::optional<SymbolData> read = ReadBinarySymbol(bytes, "cycle.sym");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lines.size() + read->rectangles.size() + read->circles.size() + read->arcs.size(), 4u);
}

TEST(BinarySymbol, RefusesWhatTheFormatCannotHold) {
  SymbolData symbol = FullSymbol();
  const auto refused = [](const SymbolData& changed) { return !WriteBinarySymbol(changed).has_value(); };
  SymbolData longValue = symbol;
  longValue.attrs.SetValue(AttrIds().value, std::string(256, 'v'));
  EXPECT_TRUE(refused(longValue));
  longValue.attrs.SetValue(AttrIds().value, std::string(255, 'v'));
  EXPECT_FALSE(refused(longValue));
  SymbolData farAway = symbol;
  farAway.lines[0].p2.x = 40000;
  EXPECT_TRUE(refused(farAway));
  SymbolData large = symbol;
  large.lines.assign(6000, SchShape{{0, 0}, {16, 16}});
  EXPECT_TRUE(refused(large));
}

TEST(BinarySymbol, ReportsDuplicatedPinOrders) {
  const RecordedMessages messages;
  SymbolData symbol = FullSymbol();
  symbol.pins[1].spiceOrder = 1;
  ASSERT_TRUE(ReadBinarySymbol(*WriteBinarySymbol(symbol), "twice.sym"));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Symbol \"twice.sym\" incorrectly defined.\n"
                                                     "  Duplicate pin number: 1"});
}

}  // namespace
}  // namespace orvane
