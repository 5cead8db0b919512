/*
 * Pins down the text helpers by small examples with exact results: tokens, wildcards, padding,
 * keyed values, formatting, encodings and ini files. The encoding and ini tests also feed what was
 * written back to the reader, so that a change on one side alone shows up.
 */
#include "foundation/text.h"

#include <gmock/gmock.h>

#include "foundation/encoding.h"
#include "foundation/format.h"
#include "foundation/ini_file.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

// The reader must cut what it has read off the front of the view, or the loop would not end; an
// empty token means that nothing is left. The text is passed by value, so the caller's view stays
// whole, and the tokens point into the caller's characters.
std::vector<std::string_view> Tokens(std::string_view (*next)(std::string_view&), std::string_view text) {
  std::vector<std::string_view> tokens;
  for (auto token = next(text); !token.empty(); token = next(text)) tokens.push_back(token);
  return tokens;
}

TEST(Text, TokenReadersStopAtTheirOwnSeparators) {
  EXPECT_THAT(Tokens(NextToken, "  R1 \t N001"), ElementsAre("R1", "N001"));
  EXPECT_THAT(Tokens(NextTokenToSemicolon, ".tran 1m;note"), ElementsAre(".tran", "1m"));
  EXPECT_THAT(Tokens(NextGroupedToken, " V(a,b), I(R1),x"), ElementsAre("V(a,b)", "I(R1)", "x"));
  // A pair \r\n, a lone \n and a lone \r each end one line, and the last line end adds no empty
  // line after it.
  EXPECT_THAT(SplitLines("a\r\n\nb\rc\n"), ElementsAre("a", "", "b", "c"));
}

TEST(Text, Wildcards) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"V(out)", "", true},      {"V(out)", "OUT", true},    {"V(out)", "v(*)", true}, {"V(out)", "v(?)", false},
      {"V(out)", "*out", false}, {"abcabd", "*ab?**", true}, {"", "*", true},          {"", "?", false}};
  for (const auto& [text, pattern, matches] : cases) EXPECT_EQ(MatchWildcardNoCase(text, pattern), matches) << pattern;
}

TEST(Text, WordsCommentsAndPadding) {
  // A dollar opens a comment only with a blank on both sides: "a$" and "$b" stay, and the text is
  // cut at " $ note".
  EXPECT_EQ(CollapseBlanks(StripComment("\tR1  a$ \t$b 1k $ note ; more")), "R1 a$ $b 1k");
  EXPECT_EQ(PadNumber(4, "  12 ohm"), "  12 ohm");
  // Each missing digit becomes two blanks, and a minus takes the place of one: four blanks before
  // 5, three before -5.
  EXPECT_EQ(PadNumberProportional(3, "5"), "    5");
  EXPECT_EQ(PadNumberProportional(3, "-5"), "   -5");
}

TEST(Text, KeyedValuesAreWholeWordsOutsideQuotes) {
  // The V inside the quotes and the one that begins Vmax are decoys: only the lone "v = 16" may
  // answer for V.
  constexpr std::string_view kLine = R"(mfg="Big V Works" Vmax=9 v = 16 type=Al_foil))";
  EXPECT_EQ(GetSpiceLineAttrWord(kLine, "V"), "16");
  // The underscore is read as a blank, and the parenthesis that closes the line is not part of the
  // value.
  EXPECT_EQ(GetSpiceLineAttr(kLine, "type"), "Al foil");
  EXPECT_EQ(GetSpiceLineQuotedAttr(kLine, "MFG"), "Big V Works");
  EXPECT_EQ(GetSpiceLineQuotedAttr(kLine, "Vmax"), std::nullopt);
  EXPECT_EQ(GetSpiceLineAttr(kLine, "max"), std::nullopt);
}

TEST(Format, AdaptsToItsArguments) {
  // Width counts characters, not bytes: "µ" has two bytes in UTF-8 and still gets two blanks to
  // fill three columns.
  EXPECT_EQ(Format("%s|%5d|%-4s|%3s|%c|%04X|100%%", "a"s, size_t{42}, "b", "µ", 'x', 255),
            "a|   42|b   |  µ|x|00FF|100%");
  // The star takes 2 as the precision, the integer 3 is printed as 3.00 under %f, and the last %s,
  // which has no argument left, gives nothing.
  EXPECT_EQ(Format("%g %.*f %le %.2s %s", 1.5L, 2, 3, 1e3, std::string_view("abc")), "1.5 3.00 1.000000e+03 ab ");
  EXPECT_EQ(Format("%.0f", 1e300).size(), 301u);
  EXPECT_EQ(Format("%d|%i|%zu|%u|%d", -7, 0, SIZE_MAX, -1, 2.5), "-7|0|18446744073709551615|18446744073709551615|2.5");
}

TEST(Encoding, EveryEncodingReadsEqualAndIsWrittenBack) {
  for (const std::string& bytes : {"1\xB5\x80"s, "1µ€"s, "\xEF\xBB\xBF"s + "1µ€", "\xFF\xFE\x31\0\xB5\0\xAC\x20"s,
                                   "\xFE\xFF\0\x31\0\xB5\x20\xAC"s}) {
    const auto [text, encoding] = DecodeText(bytes);
    EXPECT_EQ(text, "1µ€");
    EXPECT_EQ(EncodeText(text, encoding), bytes);
  }
  // Without a byte order mark, UTF-16 is still recognised here.
  EXPECT_EQ(DecodeText("1\0\xB5\0"s).text, "1µ");
}

// A byte of Windows-1252 is found wherever it stands, in the words of eight bytes or in the rest.
TEST(Encoding, AByteBeyondAsciiAnywhereIsFound) {
  // Sizes up to 19 give no, one and two whole words, with every possible rest after none and after
  // one.
  for (size_t size = 0; size < 20; ++size) {
    const std::string ascii(size, 'a');
    EXPECT_EQ(DecodeText(ascii).text, ascii);
    for (size_t at = 0; at < size; ++at) {
      std::string bytes = ascii;
      bytes[at] = '\xB5';
      EXPECT_EQ(DecodeText(bytes).text, std::string(at, 'a') + "µ" + std::string(size - at - 1, 'a')) << size << " " << at;
    }
  }
}

TEST(Encoding, NoTextIsLostOnSaving) {
  // The last one fits Windows-1252, but its bytes there would read as UTF-8.
  for (const std::string text : {"10 kΩ", "\U0001D70B", "Âµ"}) {
    // The text must survive, not the encoding asked for: Windows-1252 has no Ω.
    for (const TextEncoding encoding : {TextEncoding::kWindows1252, TextEncoding::kUtf16Le}) {
      EXPECT_EQ(DecodeText(EncodeText(text, encoding)).text, text);
    }
  }
}

TEST(IniFile, KeepsOrderUnknownEntriesAndComments) {
  IniFile ini = IniFile::Parse("; mine\r\n[Options]\r\n grid = on \r\n;x=1\r\nOther=a=b\r\n[Colors]\r\nWire=255");
  EXPECT_EQ(ini.Get("options", "GRID"), "on");
  EXPECT_EQ(ini.Get("options", ";x"), std::nullopt);
  // The line break becomes a blank; written as it is, it would make "[Evil]" a section on the next
  // reading. The key keeps the spelling "grid" that it had in the file.
  ini.Set("OPTIONS", "Grid", "off\n[Evil]");
  ini.Set("Colors", "Bus", "1");
  const std::string text = "; mine\n[Options]\ngrid=off [Evil]\n;x=1\nOther=a=b\n[Colors]\nWire=255\nBus=1\n";
  EXPECT_EQ(ini.ToText(), text);
  EXPECT_EQ(IniFile::Parse(text).ToText(), text);
  EXPECT_EQ(ini.Entries("options"), (std::vector<IniFile::Entry>{{"grid", "off [Evil]"}, {"Other", "a=b"}}));
}

}  // namespace
}  // namespace orvane
