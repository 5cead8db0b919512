/*
 * Drives the table editor for capacitor, inductor and resistor records through keys, menus, clicks
 * and dialogs, and checks what the user would see. OpenParts writes a tab-separated database into
 * the test folder and opens it; later steps read the table, the clipboard, the status text and the
 * collected messages. Steps build on each other, so a row number refers to the table as the steps
 * before it left it. The table ends with an empty row, hence the empty string that closes the
 * expected columns.
 */
#include "databases/windows/editor_test.h"
#include "platform/clipboard.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class StockWindow : public EditorTest {
 protected:
  void OpenParts(PartKind kind, std::string_view lines) {
    // A failed ASSERT_TRUE leaves this helper, but not the test that called it.
    ASSERT_TRUE(Open(folder.Write(Format("parts%s", SchemaOf(kind).extension), Database(kind, lines))));
  }
  RecordTable& Table() const { return ActiveView<StockView>().Table(); }
  std::vector<std::string> PartNumbers() const { return Column(Table(), 2); }
  static Document& Doc() { return *TheWorkspace().ActiveDocument(); }

  void Paste(const std::string& text) {
    SetClipboardText(text);
    PressKey("Ctrl+V");
  }
};

TEST_F(StockWindow, ADamagedFileOpensNoWindow) {
  EXPECT_FALSE(Open(folder.Write("cut.cap", Database(PartKind::kCapacitor, "1\tA\tB").substr(0, 30))));
  EXPECT_THAT(messages, ElementsAre("Unexpected file format."));
}

TEST_F(StockWindow, PastesCopiesAndRemovesDuplicates) {
  const std::string line = "1\tA\tB\tC\t10\t0.1\t0.05\t2\n";
  OpenParts(PartKind::kCapacitor, "0.1\tM\tP\n0.00047\tM\tQ");
  EXPECT_THAT(Column(Table(), 0), ElementsAre("0.10", "0.00047", ""));
  Paste(line);
  ClickRow(Table(), 2);
  // Empty text adds no record and replaces the clipboard's content, so the comparison below holds
  // only if Ctrl+C wrote the line.
  Paste("");
  PressKey("Ctrl+C");
  EXPECT_EQ(GetClipboardText(), line);

  ClickRow(Table(), 0);
  // Both records take the place of the clicked row: P goes, and B and R stand before Q.
  Paste("1\ta\tB\n2\tM\tR\n");
  EXPECT_THAT(PartNumbers(), ElementsAre("B", "R", "Q", "B", ""));
  Execute(cmd::kSave);
  // The two B records count as duplicates although they differ in case and in the later fields.
  ChooseMenu({"Edit", "Sort+Unique"});
  EXPECT_THAT(PartNumbers(), ElementsAre("B", "Q", "R", ""));
  Execute(cmd::kClose);
  EXPECT_THAT(messages, ElementsAre("Detected duplicates:  1 deleted", HasSubstr("Save changes")));
}

TEST_F(StockWindow, EditsRecordsInDisplayUnits) {
  OpenParts(PartKind::kInductor, "4.7\tM\tA\t1\t0.1\t0\t2\n");
  ExpectDialog("Inductor Database Record", [&](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Inductance[µH]:"), "4.7");
    dialog.SetText("Series Resistance[ohm]:", "1n");
    dialog.Ok();
    EXPECT_THAT(messages, ElementsAre("Please enter a number."));
    dialog.SetText("Series Resistance[ohm]:", "0");
    dialog.SetText("Part Number:", "ideal");
    dialog.Ok();
  });
  ClickRow(Table(), 0);
  ChooseMenu({"Edit", "Insert"});
  EXPECT_THAT(PartNumbers(), ElementsAre("ideal", "A", ""));
  Execute(cmd::kSave);
  EXPECT_THAT(PartNumbers(), ElementsAre("A", ""));

  for (const int row : {0, 1}) {  // The empty row adds a record.
    ExpectDialog("Inductor Database Record", [](DialogDriver& dialog) {
      dialog.SetText("Parallel Capacitance[pF]:", "3");
      dialog.Ok();
    });
    DoubleClickRow(Table(), row);
  }
  EXPECT_THAT(Column(Table(), 6), ElementsAre("3", "3", ""));
  // A parallel resistance of 0 is shown as infinite.
  EXPECT_THAT(Column(Table(), 5), ElementsAre("infin.", "infin.", ""));
}

TEST_F(StockWindow, SortsFindsAndCuts) {
  OpenParts(PartKind::kResistor, "999\tX\tA\t1\n4700\tY\tB\t2\n10\tX\tC\t2\n");
  ClickRow(Table(), 0);
  EXPECT_EQ(GetStatusText(), "Resistor Entry 1 of 3");
  ClickHeading(Table(), 0);
  EXPECT_THAT(Column(Table(), 0), ElementsAre("4.70K", "999.000", "10.000", ""));
  ClickHeading(Table(), 3);
  // B and C tie at 2 and keep their order from the sort before.
  EXPECT_THAT(PartNumbers(), ElementsAre("A", "B", "C", ""));
  EXPECT_THAT(Table().SelectedRows(), ElementsAre(0));
  EXPECT_FALSE(Doc().IsModified());

  ActiveView().FindNext("x");
  EXPECT_THAT(Table().SelectedRows(), ElementsAre(2));
  ClickRow(Table(), 0, kCtrl);
  ExpectPopupMenu({"Cut"});
  RightClick(*Table().viewport(), PlaceOfRow(Table(), 0));
  EXPECT_THAT(PartNumbers(), ElementsAre("B", ""));
  // Rows are cut in table order, and the missing last field is written as 0.
  EXPECT_EQ(GetClipboardText(), "999\tX\tA\t1\t0\n10\tX\tC\t2\t0\n");
  EXPECT_TRUE(Doc().IsModified());
}

}  // namespace
}  // namespace orvane
