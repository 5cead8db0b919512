#include "schematic/editor/dialogs/symbol_browser.h"

#include <QImage>
#include <QListWidget>

#include "foundation/paths.h"
#include "platform/qt_bridge.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::Optional;

TEST(SymbolBrowserRows, ShowTheEntriesOfTheCurrentFolder) {
  const std::vector<std::string> entries = {"[Opamps]", "[Opamps/Sub]", "[Opamps/Sub/Deep]",
                                            "Opamps/X", "Opamps/Sub/Y", "res"};
  EXPECT_THAT(SymbolListRows(entries, ""), ElementsAre("[Opamps]", "res"));
  EXPECT_THAT(SymbolListRows(entries, "opamps/"), ElementsAre("[..]", "[Sub]", "X"));
  EXPECT_THAT(SymbolListRows(entries, "Opamps/Sub/"), ElementsAre("[..]", "[Deep]", "Y"));
  EXPECT_EQ(FolderAbove("Opamps/Sub/"), "Opamps/");
  EXPECT_EQ(FolderAbove("Opamps/"), "");
}

TEST(SymbolBrowserRows, ATypedNameFindsItsSymbol) {
  const std::vector<std::string> entries = {"[QD1234]", "Opamps/opamp", "Opamps/opamp5", "Special/QDC1234A", "res"};
  const auto found = [&](std::string_view typed) -> std::optional<std::pair<size_t, std::string>> {
    const std::optional<EntryMatch> match = FindEntryForName(typed, entries);
    if (!match) return std::nullopt;
    return std::pair(match->index, match->completedName);
  };
  EXPECT_THAT(found("OPAMP5"), Optional(std::pair<size_t, std::string>(2, "OPAMP5")));
  EXPECT_THAT(found("opa"), Optional(std::pair<size_t, std::string>(1, "opa")));
  EXPECT_THAT(found("1234"), Optional(std::pair<size_t, std::string>(3, "QDC1234")));  // Folders are no symbols.
  EXPECT_EQ(found(""), std::nullopt);
  EXPECT_EQ(found("nothing"), std::nullopt);
}

class SymbolBrowserTest : public WindowTest {
 protected:
  SymbolBrowserTest() { Start({}); }

  static QListWidget& List(DialogDriver& dialog) { return dialog.Find<QListWidget>(); }
  // The pixels of the preview that are not its background.
  static int DrawnPixels(DialogDriver& dialog) {
    ProcessEvents();
    const QImage image = dialog.Control("Preview").grab().toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) drawn += image.pixelColor(x, y) != image.pixelColor(0, 0);
    }
    return drawn;
  }
  static std::string Current(DialogDriver& dialog) {
    QListWidgetItem* item = List(dialog).currentItem();
    return item ? FromQt(item->text()) : "";
  }
};

TEST_F(SymbolBrowserTest, TypingAPrefixEntersTheFolderAndIsRememberedAfterOk) {
  ExpectDialog("Select Component Symbol", [](DialogDriver& dialog) {
    dialog.SetText("Name:", "opamp5");
    EXPECT_EQ(dialog.Text("Directory"), JoinPath(LibraryFolder(), "sym/Opamps"));
    EXPECT_EQ(FromQt(List(dialog).item(0)->text()), "[..]");
    EXPECT_EQ(Current(dialog), "opamp5");
    EXPECT_NE(dialog.Text("Description"), "");
    EXPECT_GT(DrawnPixels(dialog), 100);
    dialog.Ok();
  });
  const std::optional<SymbolChoice> choice = PickSymbol(folder.PathOf("sheet.asc"));
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->path, JoinPath(LibraryFolder(), "sym/Opamps/opamp5.asy"));

  ExpectDialog("Select Component Symbol", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Name:"), "opamp5");
    EXPECT_EQ(Current(dialog), "opamp5");
    dialog.Press("Up One Level");
    EXPECT_EQ(dialog.Text("Directory"), JoinPath(LibraryFolder(), "sym"));
    EXPECT_FALSE(dialog.IsEnabled("Up One Level"));
    dialog.Cancel();
  });
  EXPECT_EQ(PickSymbol(folder.PathOf("sheet.asc")), std::nullopt);
}

TEST_F(SymbolBrowserTest, NoSymbolIsChosenByAnUnmatchedNameOrAFolder) {
  ExpectDialog("Select Component Symbol", [](DialogDriver& dialog) {
    dialog.SetText("Name:", "res");
    EXPECT_EQ(Current(dialog), "res");
    dialog.SetText("Name:", "no such part");
    EXPECT_EQ(Current(dialog), "");
    EXPECT_EQ(DrawnPixels(dialog), 0);
    dialog.Ok();
  });
  EXPECT_EQ(PickSymbol(folder.PathOf("sheet.asc")), std::nullopt);

  ExpectDialog("Select Component Symbol", [](DialogDriver& dialog) {
    dialog.SetText("Name:", "");
    QListWidget& list = List(dialog);
    list.setCurrentRow(0);
    EXPECT_EQ(Current(dialog), "[Digital]");
    dialog.Ok();  // Opens the folder instead.
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_EQ(dialog.Text("Directory"), JoinPath(LibraryFolder(), "sym/Digital"));
    dialog.Ok();
  });
  EXPECT_EQ(PickSymbol(folder.PathOf("sheet.asc")), std::nullopt);
}

TEST_F(SymbolBrowserTest, TheSchematicsFolderIsOfferedFirst) {
  folder.Write("mine.asy", "Version 4\nSymbolType CELL\nRECTANGLE Normal -16 -16 16 16\n");
  ExpectDialog("Select Component Symbol", [&](DialogDriver& dialog) {
    dialog.Choose("Top Directory:", folder.Path());
    EXPECT_EQ(Current(dialog), "");
    EXPECT_THAT(FromQt(List(dialog).item(0)->text()), "mine");
    dialog.SetText("Name:", "mi");
    dialog.Ok();
  });
  const std::optional<SymbolChoice> choice = PickSymbol(folder.PathOf("sheet.asc"));
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->path, folder.PathOf("mine.asy"));
}

}  // namespace
}  // namespace orvane
