/*
 * Checks how a block symbol is made from the net labels of a sheet, first as text from
 * WriteBlockSymbolText and then through the command that offers to write the file beside the sheet
 * and open it. The command asks before it writes, so each call needs an answer queued first.
 */
#include "schematic/editor/block_symbol.h"

#include "foundation/files.h"
#include "schematic/kit/schematic_test.h"
#include "window_kit/note_document.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Sets just the name and kind of a label. The positions stay at their defaults, so the pin layout
// expected below can't come from them.
std::vector<SchFlag> Ports(std::initializer_list<std::pair<const char*, IoKind>> ports) {
  std::vector<SchFlag> flags;
  for (const auto& [name, kind] : ports) {
    SchFlag& flag = flags.emplace_back();
    flag.name = name;
    flag.ioKind = kind;
  }
  return flags;
}

TEST(BlockSymbol, HasAPinForEachPort) {
  const std::vector<SchFlag> flags = Ports({{"IN", IoKind::kIn}, {"EN", IoKind::kIn}, {"OUT", IoKind::kOut}});
  // Inputs go on the left in order of name, the output on the right, and SpiceOrder counts through
  // the left side first. Two pins on a side sit at -16 and 16 in a box reaching 40 up and down;
  // with one pin it reaches 24.
  EXPECT_EQ(WriteBlockSymbolText(flags, false).text,
            "Version 4\nSymbolType BLOCK\nRECTANGLE Normal -48 -40 64 40\nWINDOW 0 8 -40 Bottom 2\n"
            "PIN -48 -16 LEFT 8\nPINATTR PinName EN\nPINATTR SpiceOrder 1\n"
            "PIN -48 16 LEFT 8\nPINATTR PinName IN\nPINATTR SpiceOrder 2\n"
            "PIN 64 0 RIGHT 8\nPINATTR PinName OUT\nPINATTR SpiceOrder 3\n");
  EXPECT_THAT(WriteBlockSymbolText(flags, true).text, HasSubstr("WINDOW 1 8 40 Top 2\n"));

  // Names that differ in case are one port. It keeps the first spelling, x, but being both input
  // and output it lands on the right. The label without a kind gets no pin.
  const std::vector<SchFlag> twice = Ports({{"x", IoKind::kIn}, {"X", IoKind::kOut}, {"a", IoKind::kNone}});
  EXPECT_EQ(WriteBlockSymbolText(twice, false).text,
            "Version 4\nSymbolType BLOCK\nRECTANGLE Normal -16 -24 32 24\nWINDOW 0 8 -24 Bottom 2\n"
            "PIN 32 0 RIGHT 8\nPINATTR PinName x\nPINATTR SpiceOrder 1\n");
  EXPECT_EQ(twice[0].ioKind, IoKind::kIn);  // The labels themselves stay as they are.

  EXPECT_THAT(WriteBlockSymbolText({}, false).problem, HasSubstr("no net labels"));
  EXPECT_THAT(WriteBlockSymbolText(Ports({{"a", IoKind::kNone}}), false).problem, HasSubstr("port type"));
  EXPECT_EQ(BlockSymbolPath("/a/b.asc"), "/a/b.asy");
  // A dot in a folder name is no extension, so .asy is appended here.
  EXPECT_EQ(BlockSymbolPath("/a.b/sheet"), "/a.b/sheet.asy");
}

class SheetSymbolTest : public SchematicTest {
 protected:
  // Opening a symbol needs a template for its kind, and a plain note document serves for that.
  SheetSymbolTest() { Start({SchematicTemplate(), NoteTemplate(DocumentKind::kSymbol)}); }
};

const char* const kPortedSheet =
    "Version 4\nSHEET 1 880 680\nFLAG 0 0 IN\nIOPIN 0 0 In\nFLAG 64 0 OUT\nIOPIN 64 0 Out\n";

TEST_F(SheetSymbolTest, IsWrittenBesideTheSheetWhenTheUserAgrees) {
  OpenSheet(kPortedSheet, "block.asc");
  AnswerNextQuestion(Answer::kNo);
  // After No there must be no file, so the second call meets the same question again.
  Execute(sch_cmd::kOpenSheetSymbol);
  EXPECT_FALSE(FileExists(folder.PathOf("block.asy")));

  AnswerNextQuestion(Answer::kYes);
  Execute(sch_cmd::kOpenSheetSymbol);
  EXPECT_EQ(folder.Read("block.asy"),
            "Version 4\nSymbolType BLOCK\nRECTANGLE Normal -48 -24 64 24\nWINDOW 0 8 -24 Bottom 2\n"
            "PIN -48 0 LEFT 8\nPINATTR PinName IN\nPINATTR SpiceOrder 1\n"
            "PIN 64 0 RIGHT 8\nPINATTR PinName OUT\nPINATTR SpiceOrder 2\n");
  EXPECT_TRUE(TheWorkspace().FindTemplateDocument(DocumentKind::kSymbol, folder.PathOf("block.asy")));
  EXPECT_EQ(messages.size(), 2u);  // Both questions, and no other message.
}

TEST_F(SheetSymbolTest, AFailedWriteLeavesNoFile) {
  OpenSheet(kPortedSheet, "block.asc");
  // A folder of that name makes creating the file fail.
  MakeFolders(folder.PathOf("block.asy"));  // Where the file would go.
  AnswerNextQuestion(Answer::kYes);
  Execute(sch_cmd::kOpenSheetSymbol);
  EXPECT_THAT(messages, ElementsAre(HasSubstr("Couldn't find this sheet's symbol"),
                                    "ERROR: Could not create new file for symbol."));
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolder(folder.Path())) names.push_back(entry.name);
  EXPECT_THAT(names, testing::Contains("block.asy"));
  // The sheet and the folder; a partly written file left behind would make a third.
  EXPECT_EQ(names.size(), 2u);
}

}  // namespace
}  // namespace orvane
