/*
 * Opens the viewer's dialogs on small data sets, works their controls and checks what they show
 * and what they leave in the window. The function given to ExpectDialog does its work while the
 * dialog is open, so it is handed over before the step that opens the dialog. Messages shown on
 * the way are collected in the fixture's list and compared afterwards. The last test needs no
 * window and looks up traces for probed nets, parts and pins.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "platform/clipboard.h"
#include "viewer/dialogs/add_traces_dialog.h"
#include "viewer/dialogs/save_traces_dialog.h"
#include "viewer/dialogs/visible_traces_dialog.h"
#include "viewer/viewer_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;

// Each variable is 2 + t, so it starts at 2 V; the data label test relies on that value.
SampleRaw WithVariables(const std::vector<std::string>& names) {
  SampleRaw sample = SampleRaw::Transient(Ramp(0, 1, 10));
  for (const std::string& name : names) sample.Add(name, [](double t) { return 2 + t; });
  return sample;
}

// Counts every row of the widget, hidden ones included, so a filter passes these checks by
// removing rows and not by hiding them.
std::vector<std::string> Listed(const DialogDriver& dialog) {
  const auto& list = dialog.Find<QListWidget>();
  std::vector<std::string> texts;
  for (int row = 0; row < list.count(); ++row) texts.push_back(list.item(row)->text().toStdString());
  return texts;
}

// The rectangle is relative to the list's viewport, so the mouse event has to go to the viewport
// and not to the list.
PixelPoint PlaceOfRow(const QAbstractItemView& list, int row) {
  const QPoint centre = list.visualRect(list.model()->index(row, 0)).center();
  return {centre.x(), centre.y()};
}

void ClickRow(const QAbstractItemView& list, int row, Modifiers modifiers = {}) {
  Click(*list.viewport(), PlaceOfRow(list, row), modifiers);
}

using TraceDialogs = ViewerTest;

TEST_F(TraceDialogs, VisibleTracesAreSortedFilteredAndChosen) {
  Show(WithVariables({"V(N002)", "V(n001)", "V(out)", "V(out10)", "V(out2)", "V(10)", "V(2)", "V(NC_01)", "I(R1)",
                      "V(x1:n001)", "Ix(u1:1)"}),
       {"V(out)", "I(R1)"});
  ExpectDialog("Select Visible Waveforms", [](DialogDriver& dialog) {
    // Numbers inside names sort by value, so V(2) is before V(10) and V(out2) before V(out10).
    // Named nets come first, then the N002 sort, nets inside a part, NC nets, and the currents
    // last.
    EXPECT_THAT(Listed(dialog), ElementsAre("V(2)", "V(10)", "V(out)", "V(out2)", "V(out10)", "V(N002)", "V(n001)",
                                            "V(x1:n001)", "V(NC_01)", "I(R1)", "Ix(u1:1)"));
    // V(out) is selected when the dialog opens, so this Ctrl+click takes it out of the choice.
    ClickRow(dialog.Find<QListWidget>(), 2, kCtrl);
    dialog.SetText("Only list traces matching", "n00");
    EXPECT_THAT(Listed(dialog), ElementsAre("V(N002)", "V(n001)"));
    dialog.SetChecked("Asterisks match colons", true);
    EXPECT_THAT(Listed(dialog), ElementsAre("V(N002)", "V(n001)", "V(x1:n001)"));
    // A plain click on V(x1:n001), the third row of the filtered list. I(R1) is not listed at this
    // moment and still has to be in the result: the filter limits what is shown, not what stays
    // chosen.
    ClickRow(dialog.Find<QListWidget>(), 2);
    dialog.Ok();
  });
  Execute(cmd::kVisibleTraces);
  EXPECT_THAT(Traces(), ElementsAre("V(x1:n001)", "I(R1)"));
}

// A dialog that opened by itself counts down until the user answers it: a click in the list or a resize of the
// window stops the countdown and hides it.
TEST_F(TraceDialogs, TheUserStopsTheCountdown) {
  for (const bool resizing : {true, false}) {
    // A new dialog for each pass, because a countdown once stopped would hide whether the other
    // action stops it too.
    CVisibleTracesDlg dialog({"V(a)", "V(b)"}, {"V(a)"}, /*unasked=*/true);
    ExpectDialog("Select Visible Waveforms", [&](DialogDriver& driver) {
      QWidget& countdown = driver.Control("Countdown");
      if (resizing) {
        driver.Window().resize(driver.Window().size() + QSize(40, 30));
      } else {
        ClickRow(driver.Find<QListWidget>(), 1, kCtrl);
      }
      // Lets the pending events, such as the resize, be handled before the countdown is looked at.
      ProcessEvents();
      EXPECT_FALSE(countdown.isVisible()) << resizing;
      driver.Ok();
    });
    EXPECT_TRUE(dialog.Run());
  }
}

TEST_F(TraceDialogs, AddTracesStaysOpenOnTheFaultyExpression) {
  Show(WithVariables({"V(a)", "V(b)"}));
  ExpectDialog("Add Traces to Plot", [](DialogDriver& dialog) {
    // Splits into two expressions, V(a)+1 and V(zz), of which the second names no trace. The first
    // must not be added yet, or the final list would hold it twice.
    dialog.SetText("Expression(s) to add:", "V(a) + 1 V(zz)");
    dialog.Ok();
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_EQ(dynamic_cast<QLineEdit&>(dialog.Control("Expression(s) to add:")).selectedText(), "V(zz)");
    const auto& list = dialog.Find<QListWidget>();
    // The faulty V(zz) is still selected, so the first double click replaces it with V(b) and the
    // second adds V(a). The field then holds three valid expressions.
    DoubleClick(*list.viewport(), PlaceOfRow(list, 1));
    DoubleClick(*list.viewport(), PlaceOfRow(list, 0));
    dialog.Ok();
  });
  PressKey("Ctrl+A");
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_THAT(Traces(), testing::UnorderedElementsAre("V(a)+1", "V(b)", "V(a)"));
}

TEST_F(TraceDialogs, ADataLabelTakesOneExpressionAndCopiesItsValue) {
  ExpectDialog("Displayed Data", [](DialogDriver& dialog) {
    // The field starts with "$ V(a)", which is two expressions, so this OK brings the message and
    // leaves the dialog open.
    dialog.Ok();
    dialog.SetText("Edit expression to display below.        Note: \"$\" aliases to \"V(a)\"", "$ / 4");
    dialog.Press("Evaluate, Copy to Clipboard, and Quit");
  });
  CAddTracesDlg dialog(CRawData::Open(folder.Write("op.raw", WithVariables({"V(a)"}).Bytes())), {"$ V(a)", "A"});
  EXPECT_TRUE(dialog.Run());
  EXPECT_THAT(messages, ElementsAre("Only one expression may be entered."));
  EXPECT_THAT(dialog.Expressions(), ElementsAre("$/4"));
  // The dollar sign stands for V(a), which is 2 V at the first point, and 2 V / 4 is 500 mV.
  EXPECT_EQ(GetClipboardText(), "500mV");
}

TEST_F(TraceDialogs, StepsAreChosenInAnyOrderOfTheList) {
  // Run number step rises towards step + 1 volts, so the three runs end near 1, 2 and 3 V and the
  // axis tells which of them are shown.
  const SampleRaw sample = SampleRaw::Transient(Ramp(0, 5e-3, 200), 3).Add("V(out)", [](double t, std::size_t step) {
    return (step + 1) * (1 - std::exp(-t / kRcSeconds));
  });
  Show(sample);
  // Without a log there are no step parameters to choose from. The window is closed and the data
  // shown again once the log is there.
  EXPECT_FALSE(IsEnabled(wave_cmd::kSelectSteps));
  CloseWindow();

  folder.Write("sample.log", ".step r=3000 c=2e-09\n.step r=200 c=2e-09\n.step r=10 c=2e-09\n");
  Show(sample);
  EXPECT_EQ(FormatRunLabel(Window().Doc().Steps(), 0), "R=3K C=2n  (Run: 1/3)");
  ExpectDialog("Select Displayed Steps", [](DialogDriver& dialog) {
    auto& table = dialog.Find<QTreeWidget>();
    table.clearSelection();
    dialog.Ok();
    dialog.Press("Select All");
    // Sorted by r, the first row is r=10, which is the third run. The click takes that run out, so
    // the result shows whether a row is still tied to its run after sorting.
    table.sortItems(1, Qt::AscendingOrder);
    ClickRow(table, 0, kCtrl);
    dialog.Ok();
  });
  Execute(wave_cmd::kSelectSteps);
  EXPECT_THAT(messages, ElementsAre(testing::StartsWith("You must select at least one step to be displayed.")));
  EXPECT_THAT(Pane().stepVisibility, ElementsAre(true, true, false));
  // Runs one and two remain, and the larger ends near 2 V; with the third run still counted the
  // axis would go to 3.
  EXPECT_DOUBLE_EQ(Pane().axes[0].maximum, 2);
}

// The step number takes a quarter of the list's width and the parameters share the rest, also once resized; the
// rows are selected whole, between grid lines.
TEST_F(TraceDialogs, StepColumnsShareTheWidthOfTheList) {
  folder.Write("sample.log", ".step r=1 c=1e-09 l=2e-06\n.step r=2 c=1e-09 l=2e-06\n");
  Show(SampleRaw::Transient(Ramp(0, 1, 20), 2).Add("V(out)", [](double t, std::size_t step) { return step * t; }));
  ExpectDialog("Select Displayed Steps", [](DialogDriver& dialog) {
    auto& table = dialog.Find<QTreeWidget>();
    for (const int grown : {0, 173}) {
      dialog.Window().resize(dialog.Window().size() + QSize(grown, 0));
      ProcessEvents();
      const int width = table.viewport()->width();
      // Integer division sets the widths: a viewport of 402 pixels gives 100 to the step number
      // and 302 / 3 = 100 to each of the three parameters, with two pixels left over.
      EXPECT_EQ(table.columnWidth(0), width / 4) << grown;
      for (int column = 1; column < 4; ++column) EXPECT_EQ(table.columnWidth(column), (width - width / 4) / 3);
    }
    EXPECT_FALSE(table.alternatingRowColors());
    EXPECT_EQ(table.selectionBehavior(), QAbstractItemView::SelectRows);
    // A grid line under the second row (the first has the focus frame), across every column.
    table.clearSelection();
    const QRect row = table.visualItemRect(table.topLevelItem(1));
    // A picture of the viewport has the same origin as visualItemRect, so the row's rectangle can
    // be used in it unchanged.
    const QImage picture = table.viewport()->grab().toImage();
    QStyleOptionViewItem option;
    option.initFrom(&table);
    // The style gives the colour as a plain integer, which has to be cast to QRgb to be read as a
    // colour.
    const QColor grid(static_cast<QRgb>(table.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &table)));
    const int width = table.viewport()->width();
    for (const int x : {table.columnWidth(0) / 2, width / 2, width - 8}) {
      EXPECT_EQ(picture.pixelColor(x, row.bottom()), grid) << x;
    }
    dialog.Cancel();
  });
  Execute(wave_cmd::kSelectSteps);
}

// Enter selects every step, and leaves the choice open to the user.
TEST_F(TraceDialogs, EnterSelectsEveryStep) {
  folder.Write("sample.log", ".step r=1\n.step r=2\n.step r=3\n");
  Show(SampleRaw::Transient(Ramp(0, 1, 20), 3).Add("V(out)", [](double t, std::size_t step) { return step * t; }));
  ExpectDialog("Select Displayed Steps", [](DialogDriver& dialog) {
    auto& table = dialog.Find<QTreeWidget>();
    table.clearSelection();
    // The key goes to the widget with the focus, and it is the table that has to turn Return into
    // a selection instead of the dialog closing.
    table.setFocus();
    PressKey("Return");
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_EQ(table.selectedItems().size(), 3);
    // Takes the second of the three selected rows out again, which gives true, false, true.
    ClickRow(table, 1, kCtrl);
    dialog.Ok();
  });
  Execute(wave_cmd::kSelectSteps);
  EXPECT_THAT(Pane().stepVisibility, ElementsAre(true, false, true));
}

TEST_F(TraceDialogs, SavedWaveformsAreChosenByNameToo) {
  CSaveTracesDlg dialog({"V(a)", "V(b)", "I(R1)"}, {true, false, true}, "Choose.");
  bool accepted = false;
  dialog.Show([&](bool ok) { accepted = ok; });
  // Names match without regard to case. The flag true takes a trace out of the choice: from true,
  // false, true the first call selects V(b) and the second drops I(R1). An unknown name returns
  // false and changes nothing.
  EXPECT_TRUE(dialog.SelectByName("v(B)", false));
  EXPECT_TRUE(dialog.SelectByName("I(R1)", true));
  EXPECT_FALSE(dialog.SelectByName("V(c)", false));
  OpenDialog("Select Saved Waveforms").Ok();
  EXPECT_TRUE(accepted);
  EXPECT_THAT(dialog.Selected(), ElementsAre(true, true, false));
}

TEST(TraceProbe, FindsTheTraceOfANetAPartOrAPin) {
  SampleRaw sample = WithVariables({"V(out)", "V(D[2])", "Ib(Q[1])", "I(R1)", "Ix(U1:2)", "Ix(U1:3)", "Ix(U2:A[1])"});
  sample.header.backannotations = {"U1 1 2 3"};
  const ScratchFolder folder;
  const auto data = CRawData::Open(folder.Write("probe.raw", sample.Bytes()));
  // Pins 1, 2 and 3 become IN, 3 and GND. The new name of pin 2 is the old name of pin 3, so
  // Ix(U1:2) turns into Ix(U1:3) while the former Ix(U1:3) turns into Ix(U1:GND), and the two must
  // not be mixed up.
  RenamePinCurrents(*data, "U1", std::vector<std::string>{"IN", "3", "GND"});
  // Each case has the net or part, for a part also its current, and the trace expected. A range
  // such as D[0:3] finds the recorded element D[2]. The difference V(out,in) is returned as an
  // expression although no trace has that name. A minus sign is kept, provided that the current
  // behind it is recorded, and the old name Ix(U1:2) finds nothing after the renaming.
  const std::pair<ProbeTarget, std::optional<std::string>> cases[] = {
      {{"OUT"}, "V(out)"},
      {{"D[0:3]"}, "V(D[2])"},
      {{"in"}, std::nullopt},
      {{"V(out,in)"}, "V(out,in)"},
      {{"R1", "-I(R1)"}, "-I(R1)"},
      {{"R2", "-I(R2)"}, std::nullopt},
      {{"Q[0:1]", "Ib(Q[0:1])"}, "Ib(Q[1])"},
      {{"U1", "Ix(U1:2)"}, std::nullopt},
      {{"U1", "Ix(U1:3)"}, "Ix(U1:3)"},
      {{"U1", "Ix(u1:gnd)"}, "Ix(U1:GND)"},
      {{"U2", "Ix(U2:A[0:1])"}, "Ix(U2:A[1])"},
  };
  for (const auto& [target, expected] : cases) {
    EXPECT_EQ(FindProbeTrace(*data, target), expected) << target.name << " " << target.partTrace;
  }
}

}  // namespace
}  // namespace orvane
