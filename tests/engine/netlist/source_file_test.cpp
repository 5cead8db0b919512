#include "engine/netlist/deck/source_file.h"

#include <gtest/gtest.h>

#include "foundation/text.h"

namespace orvane {
namespace {

// Every card with its line and its text as written.
std::string Describe(const SourceFile& file) {
  std::string text;
  for (const DeckCard& card : file.Cards()) AppendFormat(text, "%d|%s|%s\n", card.line, card.text, file.Original(card.text));
  return text;
}

// Files of some megabytes, cut by several threads, give the cards that one thread gives: also where a card continues
// across the place of a cut, where lines end in CR or CR LF, and where the pieces before a continuation hold no card.
// Lines longer than 16 characters show their control characters, capitals and comments far into the line.
TEST(SourceFile, GivesTheSameCardsForAnyNumberOfThreads) {
  const std::string_view lines =
      "R1 A b 1k ; a comment\n"
      "* a comment line\n"
      "+ tc=1m\r\n"
      "\n"
      "..Param X=1\r"
      ",tran 1m\n"
      "*!Orvane: C1 a 0 1p $ gone\n"
      "V1\tin 0 \x01 DC 1\n"
      "+ ac 1\n"
      "Q2 Collector\tBase Emitter\x1f QMOD\xc3\x89 Area=2 ; Not Read\n"
      "V2 B 0 DC 1 AC 2\n";
  std::string leadingComments = "title\n";
  while (leadingComments.size() < (size_t{3} << 20)) leadingComments += "* nothing here\n";
  std::vector<std::string> contents = {leadingComments + "+ first\nR1 a b 1\n", leadingComments + std::string(lines)};
  // Titles of several lengths move the places of the cuts over the lines.
  for (size_t titleLength = 1; titleLength < 60; titleLength += 7) {
    std::string& many = contents.emplace_back(std::string(titleLength, 't') + "\n");
    while (many.size() < (size_t{3} << 20)) many += lines;
  }
  contents.push_back(contents.back().substr(0, contents.back().size() - 1));
  // Two pieces, cut in the middle of the card R2, so that its continuation begins the second.
  std::string head = "title\nR1 a b 1\n";
  while (head.size() < (size_t{5} << 18)) head += "* nothing here\n";
  std::string& cut = contents.emplace_back(head + "R2 a b 2" + std::string(200, ' ') + "\n+ tc=1\n");
  while (cut.size() < 2 * head.size() + 200) cut += "* nothing here either\n";
  for (const std::string& content : contents) {
    const SourceFile one("deck.cir", content, CardOrigin::kPlain, true, 1);
    const SourceFile eight("deck.cir", content, CardOrigin::kPlain, true, 8);
    EXPECT_EQ(eight.Title(), one.Title());
    EXPECT_EQ(eight.Cards().size(), one.Cards().size());
    EXPECT_EQ(Describe(eight), Describe(one));
  }
  const SourceFile small("deck.cir", std::string("t\n").append(lines), CardOrigin::kPlain, true, 8);
  EXPECT_EQ(Describe(small),
            "2|r1 a b 1k  tc=1m|R1 A b 1k  tc=1m\n"
            "6|.param x=1|.Param X=1\n"
            "7|.tran 1m|.tran 1m\n"
            "8|c1 a 0 1p|C1 a 0 1p\n"
            "9|v1 in 0   dc 1  ac 1|V1 in 0   DC 1  ac 1\n"
            "11|q2 collector base emitter  qmod\xc3\x89 area=2|Q2 Collector Base Emitter  QMOD\xc3\x89 Area=2\n"
            "12|v2 b 0 dc 1 ac 2|V2 B 0 DC 1 AC 2\n");
}

}  // namespace
}  // namespace orvane
