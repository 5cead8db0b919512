/*
 * Checks how simulation commands and other directives get onto a sheet: edited in place, added by
 * a run that finds none, or carried by the pointer as the window's tool until they are put down.
 * Dialog scripts are queued before the command or run that opens the dialog.
 */
#include "schematic/kit/schematic_test.h"

namespace orvane {
namespace {

using Directives = SchematicTest;

TEST_F(Directives, ChoosingAnotherAnalysisRevivesItsLine) {
  // The file text holds a backslash and an n, which become line breaks once the sheet is read.
  OpenSheet(kDividerCircuit + DirectiveText(".tran 1m\\n;.ac dec 10 1 1meg\\n.param a=1"));
  ExpectDialog("Edit Simulation Command", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Stop Time:"), "1m");
    dialog.SelectTab("AC Analysis");
    // The tab is filled from the line that is commented out.
    EXPECT_EQ(dialog.Text("Stop Frequency:"), "1meg");
    dialog.SetText("Start Frequency:", "5");
    dialog.Ok();
  });
  Execute(sch_cmd::kEditSimulationCommand);
  // One analysis stays active: .tran swaps its dot for a semicolon, .ac gets its dot back, and
  // .param is left alone.
  EXPECT_EQ(Sheet().texts[0].text, ";tran 1m\n.ac dec 10 5 1meg\n.param a=1");
}

TEST_F(Directives, ARunWithoutAnAnalysisAsksForOne) {
  OpenSheet(kDividerCircuit);
  ExpectDialog("Edit Simulation Command", [](DialogDriver& dialog) { dialog.Cancel(); });
  Execute(cmd::kRun);
  ExpectDialog("Edit Simulation Command", [](DialogDriver& dialog) {
    dialog.SetText("Stop Time:", "2m");
    dialog.Ok();
  });
  // Taken before the run, as the new command must land below what was there.
  const int bottom = Sheet().bounds.bottom;
  RunToEnd();
  EXPECT_EQ(Sheet().texts.at(0).text, ".tran 2m");
  EXPECT_GT(Sheet().texts[0].anchor.y, bottom);
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_TRUE(Window().Runs().PlottableWaveform());
}

TEST_F(Directives, ARunStartedWithTheNewCommandInHandRunsItWithoutAskingAgain) {
  OpenSheet(kDividerCircuit);
  ExpectDialog("Edit Simulation Command", [](DialogDriver& dialog) {
    dialog.SetText("Stop Time:", "2m");
    dialog.Ok();
  });
  Execute(sch_cmd::kEditSimulationCommand);
  ASSERT_NE(Window().Tool(), nullptr);
  const int bottom = Sheet().bounds.bottom;
  // No dialog is queued here. The run puts down the text in hand and uses it.
  RunToEnd();
  EXPECT_EQ(Window().Tool(), nullptr);
  ASSERT_EQ(Sheet().texts.size(), 1U);
  EXPECT_EQ(Sheet().texts[0].text, ".tran 2m");
  EXPECT_GT(Sheet().texts[0].anchor.y, bottom);
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_TRUE(Window().Runs().PlottableWaveform());
}

TEST_F(Directives, ATextIsInHandUntilItIsPutDownOrDropped) {
  OpenSheet(kDividerCircuit);
  const auto takeUpDirective = [&] {
    ExpectDialog("Edit Text on the Schematic:", [](DialogDriver& dialog) {
      TypeText(".param a=1");
      dialog.Ok();
    });
    PressKey("S");
  };
  takeUpDirective();
  RightClickAt({61, 61});
  EXPECT_FALSE(Doc().IsModified());
  takeUpDirective();
  // The text snaps to the nearest multiples of 8, from (59, 70) to (56, 72).
  ClickAt({59, 70});
  EXPECT_THAT(Sheet().texts,
              testing::ElementsAre(SchText{.anchor = {56, 72}, .isDirective = true, .text = ".param a=1"}));
  EXPECT_FALSE(Window().Tool());
}

}  // namespace
}  // namespace orvane
