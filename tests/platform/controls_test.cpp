#include <QAbstractFileIconProvider>
#include <QDialog>
#include <QFileDialog>
#include <QTabBar>
#include <QTabWidget>

#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/file_types.h"
#include "platform/form.h"
#include "platform/list_edit.h"
#include "platform/omega.h"
#include "platform/omega_edit.h"
#include "platform/qt_bridge.h"
#include "support/scratch_folder.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;

class ControlsTest : public WindowTest {
 protected:
  ControlsTest() { Start({}); }

  template <class T>
  T& ShowAlone(T* control) {
    dialog_.Add(control).Focus();
    dialog_.Show();
    ProcessEvents();
    return *control;
  }

 private:
  FormDialog dialog_{"Control"};
};

TEST(KeyNames, SurviveTheRoundTrip) {
  for (const char* name :
       {"Ctrl+= +", "Alt+Num. Pad +", "= +", "Alt+Ctrl+Shift+F5", "0 )", "Shift", "\\ |", "(none)"}) {
    EXPECT_EQ(FormatKeyCode(ParseKeyName(name)), name);
  }
  EXPECT_EQ(ParseKeyName("shift+CTRL+f5"), ParseKeyName("Ctrl+Shift+F5"));
  EXPECT_FALSE(ParseKeyName("Ctrl+Nonsense"));
  EXPECT_EQ(KeyCodeDisplayText(ParseKeyName("0 )")), "'0'");
}

TEST(FileTypes, FollowTheName) {
  using enum FileType;
  const std::pair<const char*, FileType> cases[] = {
      {"net.asc", kSchematic},       {"Amp1.SP", kNetlist},    {"x.fft", kWaveform}, {"standard.BEAD", kDatabase},
      {"/lib/PLOT.DEFS", kPlotDefs}, {"other.defs", kUnknown}, {"a.asc/b", kUnknown}};
  for (const auto& [path, type] : cases) EXPECT_EQ(FileTypeIndex(path), type) << path;
}

TEST_F(ControlsTest, AFormRefusesBadNumbersAndCancelRestores) {
  int width = 4;
  double scale = 1;
  bool scaled = false;
  const auto run = [&] {
    FormDialog dialog("Form");
    dialog.Integer("&Width:", &width, 1, 64);
    dialog.Check("Scaled", &scaled);
    dialog.Real("Scale:", &scale).EnabledIf([&] { return scaled; });
    return dialog.Run();
  };
  ExpectDialog("Form", [](DialogDriver& dialog) {
    EXPECT_FALSE(dialog.IsEnabled("Scale:"));
    dialog.SetChecked("Scaled", true);
    dialog.SetText("Width:", "65");
    dialog.SetText("Scale:", "1k");
    dialog.Ok();
    TypeText("8");  // Over the refused text, which has the focus.
    dialog.Ok();
    TypeText("1e-3\n");
  });
  EXPECT_TRUE(run());
  EXPECT_THAT(messages, ElementsAre("Please enter an integer between 1 and 64.", "Please enter a number."));
  EXPECT_EQ(scale, 1e-3);

  ExpectDialog("Form", [](DialogDriver& dialog) { dialog.SetText("Width:", "9"); });
  EXPECT_FALSE(run());
  EXPECT_EQ(width, 8);
}

// A caption wider than the controls widens the dialog, so that the window manager need not shorten it.
TEST_F(ControlsTest, ADialogIsWideEnoughForItsCaption) {
  const std::string title = "Impulse Response:  Select Waveforms to include in FFT";
  FormDialog dialog(title);
  dialog.Label("x");
  dialog.SetButtons("OK", "");
  dialog.ShowBeside([](bool) {});
  ProcessEvents();
  EXPECT_GT(dialog.Window().width(), dialog.Window().fontMetrics().horizontalAdvance(ToQt(title)));

  // A window that shows values under the name of the file in use widens when it is given a longer one.
  FormDialog readout("x");
  readout.SetButtons("", "");
  readout.Label("1ms");
  readout.ShowBeside([](bool) {});
  const std::string longer = "stepped transistor amplifier with its bias.raw";
  readout.SetTitle(longer);
  readout.Window().adjustSize();
  EXPECT_GT(readout.Window().width(), readout.Window().fontMetrics().horizontalAdvance(ToQt(longer)));
}

// Tabs that the screen can hold side by side make the dialog wide enough for all of them.
TEST_F(ControlsTest, ADialogIsWideEnoughForItsTabs) {
  FormDialog dialog("Sheet");
  FormTabs& tabs = dialog.Tabs();
  for (const char* title : {"Compression", "Save Defaults", "Drafting Options", "Operation"}) {
    tabs.Page(title).Label("x");
  }
  dialog.ShowBeside([](bool) {});
  ProcessEvents();
  const QTabBar& bar = *tabs.Widget()->findChild<QTabBar*>();
  for (int tab = 0; tab < bar.count(); ++tab) EXPECT_TRUE(bar.rect().contains(bar.tabRect(tab))) << tab;
}

// A special file, as those in /proc, may never answer a dialog that read it to learn its type: the name alone tells.
TEST_F(ControlsTest, AFileDialogNeverReadsAFileToTellItsType) {
  const ScratchFolder folder;
  const std::string picture = folder.Write("noextension", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
  QString type;
  ExpectDialog("Open", [&](DialogDriver& dialog) {
    const QAbstractFileIconProvider* icons = static_cast<QFileDialog&>(dialog.Window()).iconProvider();
    ASSERT_NE(icons, nullptr);
    type = icons->type(QFileInfo(ToQt(picture)));
    static_cast<QDialog&>(dialog.Window()).reject();
  });
  EXPECT_FALSE(AskOpenPath({.path = folder.Path()}));
  EXPECT_FALSE(type.contains("PNG"));
}

TEST_F(ControlsTest, AnOmegaIsOneCharacterOfThreeLetters) {
  OmegaEdit& edit = ShowAlone(new OmegaEdit);
  TypeText("100Ohm");
  EXPECT_EQ(edit.text(), "100Ω");
  PressKey("Ctrl+A");
  PressKey("Ctrl+C");
  EXPECT_EQ(GetClipboardText(), "100Ohm");
  PressKey("End");
  PressKey("Back Space");
  EXPECT_EQ(edit.Value(), "100");
  PressKey("Ctrl+Z");
  EXPECT_EQ(edit.Value(), "100Ohm");

  PressKey("Left");
  SetClipboardText("K\x16");
  PressKey("Ctrl+V");
  EXPECT_EQ(edit.Value(), "100KOhm");
  PressKey("Insert");
  TypeText("V");
  EXPECT_EQ(edit.Value(), "100KV");
}

// Typing into a field that has just gained the focus replaces its value, the field that has it when the dialog
// opens included; a double click selects the whole value too.
TEST_F(ControlsTest, AnOmegaFieldSelectsItsValueWithTheFocus) {
  std::string top = "440ohm", bottom = "10ohm";
  ExpectDialog("Limits", [](DialogDriver& dialog) {
    TypeText("5");
    PressKey("Tab");
    TypeText("2 ohm");
    DoubleClick(dialog.Control("Bottom:"), {4, 4});
    TypeText("8");
    for (int i = 0; i < 3; ++i) PressKey("Tab");  // By OK and Cancel back to the first field.
    EXPECT_EQ(dialog.Window().focusWidget(), &dialog.Control("Top:"));
    TypeText("6");
    dialog.Ok();
  });
  FormDialog dialog("Limits");
  dialog.OmegaText("Top:", &top);
  dialog.OmegaText("Bottom:", &bottom);
  EXPECT_TRUE(dialog.Run());
  EXPECT_EQ(top, "6");
  EXPECT_EQ(bottom, "8");
}

// Shift with a caret key moves the caret as the key alone does, and leaves nothing selected.
TEST_F(ControlsTest, ShiftDoesNotExtendAnOmegaFieldsSelection) {
  const std::pair<const char*, const char*> cases[] = {{"Shift+Left", "440xohm"}, {"Shift+Right", "440ohmx"},
                                                       {"Shift+Home", "x440ohm"}, {"Shift+End", "440ohmx"},
                                                       {"Left", "440xohm"},       {"Ctrl+Shift+Left", "440xohm"}};
  OmegaEdit& edit = ShowAlone(new OmegaEdit);
  for (const auto& [key, typed] : cases) {
    edit.SetValue("440ohm");
    edit.selectAll();
    PressKey(key);
    EXPECT_FALSE(edit.hasSelectedText()) << key;
    TypeText("x");
    EXPECT_EQ(edit.Value(), typed) << key;
  }
  edit.SetValue("1ohm");
  PressKey("Home");
  PressKey("Shift+Right");
  PressKey("Shift+Right");
  TypeText("k");
  EXPECT_EQ(edit.Value(), "1ohmk");
}

// A read-out selects and copies its value with the letters of each "ohm", and typing changes nothing.
TEST_F(ControlsTest, AnOmegaReadoutCopiesButKeepsItsValue) {
  std::string value = "10ohm";
  FormDialog dialog("Readout");
  dialog.OmegaReadout("Rout:", [&] { return value; });
  dialog.SetButtons("", "");
  dialog.ShowBeside([](bool) {});
  dialog.Window().activateWindow();  // The user turns to it.
  ProcessEvents();
  auto& readout = dynamic_cast<OmegaEdit&>(*dialog.Window().focusWidget());
  EXPECT_EQ(readout.text(), "10Ω");
  EXPECT_EQ(readout.selectedText(), "10Ω");
  PressKey("Ctrl+X");
  TypeText("5");
  PressKey("Back Space");
  EXPECT_EQ(GetClipboardText(), "10ohm");
  EXPECT_EQ(readout.Value(), "10ohm");

  // A new value widens the field, as far as it needs.
  const int narrow = readout.sizeHint().width();
  value = "10.123456789kohm";
  dialog.Refresh();
  EXPECT_EQ(readout.Value(), value);
  EXPECT_GT(readout.sizeHint().width(), narrow + readout.fontMetrics().horizontalAdvance("0.12345678"));
}

// The field that has the focus when a dialog opens holds its whole text selected, so that typing replaces it; a
// multi-line field keeps its caret.
TEST_F(ControlsTest, TheFirstFieldOfADialogSelectsItsText) {
  const std::pair<std::function<void(FormDialog&, std::string*)>, const char*> cases[] = {
      {[](FormDialog& dialog, std::string* text) { dialog.Text("Field:", text); }, "Q"},
      {[](FormDialog& dialog, std::string* text) { dialog.EditableChoice("Field:", {"x"}, text); }, "Q"},
      {[](FormDialog& dialog, std::string* text) { dialog.MultilineText("Field:", text); }, "Qtime"},
  };
  for (const auto& [add, typed] : cases) {
    std::string text = "time";
    int number = 12;
    ExpectDialog("Axis", [](DialogDriver& dialog) {
      dialog.Window().activateWindow();  // As the window system does.
      ProcessEvents();
      EXPECT_EQ(dialog.Window().focusWidget(), &dialog.Control("Field:"));
      TypeText("Q");
      PressKey("Tab");
      TypeText("7");
      dialog.Ok();
    });
    FormDialog dialog("Axis");
    add(dialog, &text);
    dialog.Integer("Number:", &number);
    EXPECT_TRUE(dialog.Run());
    EXPECT_EQ(text, typed);
    EXPECT_EQ(number, 7) << typed;
  }
}

TEST_F(ControlsTest, TheStatusBarLeavesNamesAlone) {
  EXPECT_EQ(WithOmegaInStatus("loadohm [100ohm] ohm = 10ohm"), "loadohm [100Ω] ohm = 10Ω");
  LiveSettings().useOmegaForOhm = false;
  EXPECT_EQ(WithOmega("1ohm"), "1ohm");
}

TEST_F(ControlsTest, TabWalksTheCellsAndKeepsAnEmptyRow) {
  int edits = 0;
  ListEditCtrl& list = ShowAlone(new ListEditCtrl({"Time", "Value"}, {.onEdited = [&](int, int) { ++edits; }}));
  list.AppendRow({});
  list.EditCell(0, 0);
  TypeText("1m\t5\t2m\t7\t");
  TypeText("dropped");
  PressKey("ESC");
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_EQ(list.CellText(1, 1), "7");
  EXPECT_EQ(list.CellText(2, 0), "");
  EXPECT_EQ(edits, 4);
  EXPECT_TRUE(list.isVisible());
}

TEST_F(ControlsTest, ArrowsStepOverOneReadOnlyRow) {
  std::vector<int> visited;
  ListEditCtrl& list = ShowAlone(
      new ListEditCtrl({"Name", "Value"}, {.keepEmptyRow = false,
                                           .valueColumnOnly = true,
                                           .isEditable = [](int row) { return row == 0 || row == 2 || row == 5; },
                                           .onMove = [&](int row) { visited.push_back(row); }}));
  for (int row = 0; row < 6; ++row) list.AppendRow({"name", ""});
  list.EditCell(0, 1);
  for (const char* key : {"Up", "Down", "Down", "Ctrl+End", "Tab", "Shift+Tab"}) PressKey(key);
  TypeText("x\n");
  EXPECT_THAT(visited, ElementsAre(2, 5, 4));
  EXPECT_EQ(list.CellText(4, 1), "x");
  EXPECT_TRUE(list.isVisible());
}

TEST_F(ControlsTest, ASortPutsEmptyCellsLastAndBreaksTiesByName) {
  ListEditCtrl& list = ShowAlone(new ListEditCtrl({"Name", "Value"}));
  for (const auto& row : std::vector<std::vector<std::string>>{{"a", ""}, {"C", "x"}, {"d", "1"}, {"b", "X"}})
    list.AppendRow(row);
  SortListByColumn(list, 1);
  std::string names;
  for (int row = 0; row < list.rowCount(); ++row) names += list.CellText(row, 0);
  EXPECT_EQ(names, "dbCa");
}

}  // namespace
}  // namespace orvane
