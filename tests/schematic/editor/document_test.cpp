/*
 * Tests an open schematic document and its window from end to end: saving and closing, zooming and
 * panning, highlights, reports, printing, undo and the metafile export. Tests open a sheet from
 * text in a temporary folder, send commands or input, then look at the files, the messages, the
 * mapping or the painted pixels. Replies to dialogs and questions must be queued before the
 * command that raises them.
 */
#include <QApplication>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "schematic/files/instance.h"
#include "schematic/kit/schematic_test.h"
#include "support/full_disk.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class SchematicDocument : public SchematicTest {
 protected:
  // Goes through the document's Edit, so the change marks it modified and can be undone.
  void AddComment() {
    Doc().Edit([](SchematicSheet& sheet) { sheet.texts.push_back({.text = "note"}); });
  }
};

TEST_F(SchematicDocument, AFailedSaveLeavesItModifiedAndOpen) {
  OpenSheet(kDivider);
  AddComment();
  // Stays in force to the end of the test, so the save on closing fails as well.
  const FullDisk full(64);
  Execute(cmd::kSave);
  EXPECT_THAT(messages, ElementsAre(HasSubstr("Trouble writing schematic")));
  AnswerNextQuestion(Answer::kYes);
  Execute(cmd::kClose);
  EXPECT_TRUE(Doc().IsModified());
  // A failed save must leave the old contents whole.
  EXPECT_EQ(folder.Read("sheet.asc"), kDivider);
}

TEST_F(SchematicDocument, SaveAsWritesOnlyAscFilesAndAsksAboutTheOneItWrites) {
  OpenSheet(kDivider);
  folder.Write("other.asc", "precious");
  // The first extension is refused. The second is replaced by .asc, so the question is about
  // other.asc.
  for (const char* name : {"other.txt", "other.sch"}) {
    ExpectFileDialog(folder.PathOf(name));
    AnswerNextQuestion(Answer::kNo);
    Execute(cmd::kSaveAs);
  }
  EXPECT_THAT(messages, ElementsAre("Unrecognized file name extension", HasSubstr("other.asc already exists")));
  EXPECT_EQ(folder.Read("other.asc"), "precious");

  AddComment();
  ExpectFileDialog(folder.PathOf("new.sch"));
  Execute(cmd::kSaveAs);
  // Undo takes back the comment in memory but neither the new path nor the file already written.
  Execute(cmd::kUndo);
  EXPECT_EQ(Sheet().path, folder.PathOf("new.asc"));
  EXPECT_THAT(folder.Read("new.asc"), HasSubstr(";note"));
}

TEST_F(SchematicDocument, DeletesOnlyANetlistThatItWrote) {
  // Viewing no netlist means that this one isn't the document's own, so closing must leave it.
  folder.Write("sheet.net", "by hand");
  OpenSheet(kDivider);
  Execute(cmd::kClose);
  EXPECT_EQ(folder.Read("sheet.net"), "by hand");

  OpenSheet(kDivider);
  ExpectDialog("SPICE Netlist: " + folder.PathOf("sheet.net"), [](DialogDriver&) {});
  Execute(sch_cmd::kViewNetlist);
  EXPECT_THAT(folder.Read("sheet.net"), HasSubstr("R1 N001 OUT 1k"));
  Execute(cmd::kClose);
  EXPECT_FALSE(FileExists(folder.PathOf("sheet.net")));
}

TEST_F(SchematicDocument, AnEmptyFileIsAnEmptySheet) {
  OpenSheet("");
  // The file itself gets a minimal header of version 3, while the sheet would be saved as version
  // 4.
  EXPECT_EQ(folder.Read("sheet.asc"), "Version 3\nSHEET 1 880 680\n");
  EXPECT_EQ(FormatAscText(Sheet()), "Version 4\nSHEET 1 880 680\n");
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(SchematicDocument, ZoomsAndPansUnderThePointer) {
  OpenSheet(ResistorGridText(600));
  const SheetMapping fitted = Window().Mapping();
  // With the whole sheet in view there is nothing to pan to.
  EXPECT_FALSE(IsEnabled(cmd::kPan));
  PressKey("Ctrl+Z");
  // The box spans 1000 to 2000 across, so the view should centre near 1500.
  DragBetween({1000, 100}, {2000, 600});
  EXPECT_NEAR(Window().VisibleBox().Centre().x, 1500, 30);

  const SheetPoint empty{1720, 290};
  const PixelPoint before = PixelOf(empty);
  Drag(Window(), before, before + PixelPoint{-90, 0});
  EXPECT_EQ(PixelOf(empty), (before + PixelPoint{-90, 0}));
  // A lone notch hardly zooms; a quick spin does. How quick the spin came after the notch depends on how
  // busy the machine is, so it is held to what the time between them at most allows.
  const double scale = Window().Mapping().scale;
  // Read before the first notch, so the time measured from here is at least the real gap between
  // the two turns. A longer gap zooms less, which makes the factor computed from it a lower bound.
  const double turned = ElapsedSeconds();
  TurnWheel(Window(), PixelOf(empty), -1);
  const double notched = Window().Mapping().scale;
  EXPECT_NEAR(notched, scale, 0.001 * scale);
  TurnWheel(Window(), PixelOf(empty), -10);
  const double slowest = WheelZoomFactor(-10, ElapsedSeconds() - turned, QApplication::doubleClickInterval() * 0.001,
                                         false);
  EXPECT_GT(slowest, 1);
  EXPECT_GE(Window().Mapping().scale, notched * slowest * (1 - 1e-9));
  // Zooming holds the point under the pointer in place, to within a pixel.
  EXPECT_NEAR(PixelOf(empty).x, before.x - 90, 1);
  EXPECT_TRUE(IsEnabled(cmd::kZoomBack));

  PressKey("Space");
  EXPECT_EQ(Window().Mapping().scale, fitted.scale);
}

TEST(SheetZoom, TheWheelZoomsMoreTheFasterItTurns) {
  // The rows fit one rule: the scale changes by 0.0015 times the notches times the double-click
  // time over the seconds. One notch back after 0.005 s gives 0.0015 * 0.5 / 0.005 = 0.15, hence
  // 1.15, or 0.85 reversed. The change stops at 0.5, and a pause of 20 s counts as 5 s.
  const struct {
    int notches;
    double seconds;
    bool reversed;
    double factor;
  } cases[] = {
      {1, 20, false, 1 - 0.00015},  // After a pause, with a double click of half a second.
      {1, 0.5, false, 1 - 0.0015}, {-1, 0.005, false, 1.15}, {-1, 0.005, true, 0.85},
      {10, 1e-6, false, 0.5},      {10, 1e-6, true, 1.5},
  };
  for (const auto& [notches, seconds, reversed, factor] : cases) {
    EXPECT_DOUBLE_EQ(WheelZoomFactor(notches, seconds, 0.5, reversed), factor) << notches << " after " << seconds;
  }
  // Each side moves out by the full size of the box: 30 across and 10 down.
  EXPECT_EQ(ZoomBackLimit({10, 20, 40, 30}), (SheetBox{-20, 10, 70, 40}));
}

TEST_F(SchematicDocument, FindAndHighlightNetLastUntilEscape) {
  OpenSheet(kDivider);
  const auto highlighted = [&] { return Grab(Window()).Count({255, 255, 0}); };
  // The search ignores the spaces around the text and the case of its letters.
  Window().FindNext(" 3K ");
  EXPECT_GT(highlighted(), 0);
  PressKey("ESC");
  EXPECT_EQ(highlighted(), 0);
  ExpectPopupMenu({"Highlight Net"});
  RightClickAt({64, 16});
  // Another point of the same wire, away from the click, must be lit too.
  EXPECT_EQ(Grab(Window()).At(PixelOf({32, 16})), (Color{255, 255, 0}));
}

TEST_F(SchematicDocument, AReportBelowTheSheetFollowsItsEdits) {
  OpenSheet(kDivider);
  // Gives one line for each text, so a comment added to the sheet lengthens the report.
  Window().Reports().Show(SheetReports::Kind::kBillOfMaterials, "--- Texts ---", [](const SchematicSheet& sheet) {
    return std::vector<std::string>(sheet.texts.size(), "a\tline");
  });
  int bottom = Sheet().bounds.bottom;
  for (int edit = 0; edit < 2; ++edit) {
    AddComment();
    Window().ZoomToFit();
    // exchange stores the new bottom for the next round and hands back the old one, so each edit
    // must push the view down by more than 20.
    EXPECT_GT(Window().VisibleBox().bottom, std::exchange(bottom, Window().VisibleBox().bottom) + 20);
  }
}

TEST_F(SchematicDocument, APrintFillsThePageAboveItsTitle) {
  OpenSheet(kDivider);
  Picture page({1200, 1600});
  page.Draw([&](Canvas& canvas) { Window().PrintPage(canvas, 0); }, Surface::kPrinter);
  EXPECT_GT(page.Count({0, 0, 255}), 500);
  EXPECT_GT(page.Count({0, 0, 200}), 500);
  EXPECT_EQ(page.At({0, 0}), kWhite);
}

TEST_F(SchematicDocument, OneUndoTakesBackAComponentEdit) {
  const std::string text = kDivider + PartText("cap", 320, 0, "C1", "1µ") + "SYMATTR SpiceLine ic=1\n";
  OpenSheet(text);
  ExpectDialog("Capacitor - C1", [this](DialogDriver& editor) {
    editor.SetText("Voltage Rating[V]:", "10");
    // Queued inside the editor's script, since the button below opens this dialog over the editor.
    ExpectDialog("Select Stock Capacitor", [](DialogDriver& dialog) { dialog.Ok(); });
    editor.Press("Select Capacitor");  // A part picked closes the editor, as OK would.
  });
  RightClickAt({336, 32});
  const SchSymbolInst& part = Sheet().instances.back();
  // The picked part adds its data to the line and keeps the ic=1 that was there.
  EXPECT_THAT(part.attrs.Value(AttrIds().spiceLine), testing::AllOf(HasSubstr("mfg="), HasSubstr("ic=1")));
  EXPECT_TRUE(Doc().IsModified());
  Execute(cmd::kUndo);
  // Both sides are formatted the same way, so differences in layout from the original text don't
  // count.
  EXPECT_EQ(FormatAscText(Sheet()), FormatAscText(SheetOf(text)));
}

// Walks the file as a reader of the format would, knowing nothing of how it was written: a header of nine words, then
// records of a 32-bit length in words and a function word, up to the end-of-file record.
std::vector<std::vector<int>> MetafilePolylines(const std::string& bytes) {
  // Joins two bytes, low one first: 25 and 03 in hex give 0x0325. Past the end it gives -1.
  const auto word = [&](std::size_t index) {
    return index * 2 + 1 < bytes.size() ? static_cast<int>(static_cast<unsigned char>(bytes[index * 2]) |
                                                           static_cast<unsigned char>(bytes[index * 2 + 1]) << 8)
                                        : -1;
  };
  const auto dword = [&](std::size_t index) { return word(index) | word(index + 1) << 16; };
  EXPECT_EQ(bytes.size() % 2, 0U);
  const std::size_t words = bytes.size() / 2;
  EXPECT_EQ(word(0), 1);
  EXPECT_EQ(word(1), 9);
  EXPECT_EQ(word(2), 0x0300);
  EXPECT_EQ(static_cast<std::size_t>(dword(3)), words);
  // The header states the size of the largest record, which is compared with this after the walk.
  int longest = 0;
  std::vector<std::vector<int>> polylines;
  std::size_t at = 9;
  for (;;) {
    const std::size_t size = static_cast<std::size_t>(dword(at));
    const int function = word(at + 2);
    if (size < 3 || at + size > words) {
      ADD_FAILURE() << "a record runs past the end of the file at word " << at;
      return polylines;
    }
    longest = std::max(longest, static_cast<int>(size));
    if (function == 0x0325) {
      std::vector<int> coordinates;
      for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(word(at + 3)); ++i)
        coordinates.push_back(word(at + 4 + i));
      // Three words of size and function, one for the count, and two for each point: a line of two
      // points takes 8 words.
      EXPECT_EQ(size, 4 + coordinates.size());
      polylines.push_back(coordinates);
    }
    // Moves on before the loop can end, so that the last record is counted in the comparison with
    // the file's length.
    at += size;
    if (function == 0) break;
  }
  EXPECT_EQ(at, words) << "nothing follows the end-of-file record";
  EXPECT_EQ(dword(6), longest);
  return polylines;
}

TEST_F(SchematicDocument, AMetafileHoldsTheWires) {
  OpenSheet(kDivider);
  ExpectFileDialog(folder.PathOf("sheet.wmf"));
  Execute(cmd::kWriteMetafile);
  std::vector<int> wire;
  // The coordinates are the window's own pixels, and the order matters: this wire is drawn from
  // its right end to its left.
  for (const PixelPoint end : {PixelOf({128, 16}), PixelOf({0, 16})}) wire.insert(wire.end(), {end.x, end.y});
  EXPECT_THAT(MetafilePolylines(folder.Read("sheet.wmf")), testing::Contains(wire));

  // The folder doesn't exist, so the file can't be created.
  const std::string nowhere = folder.PathOf("missing/sheet.wmf");
  ExpectFileDialog(nowhere);
  Execute(cmd::kWriteMetafile);
  EXPECT_THAT(messages, ElementsAre(Format("Couldn't create/overwrite .wmf file \"%s\"", nowhere)));
}

}  // namespace
}  // namespace orvane
