/*
 * Checks how a simulation command is read into a page of fields and written back, first on the
 * pages alone and then through the running dialog. The page tests choose a page by the command
 * word, give it the statement as text, and then either parse and rebuild it or complete it and ask
 * for the first problem. The dialog tests queue a script before the editor opens, and the script
 * types, presses keys and reads fields while the dialog is up. What comes back is the accepted
 * command, or a marker when the dialog was cancelled.
 */
#include "text/dialogs/sim_command_dialog.h"

#include "foundation/joined_lines.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

// Joining takes out the break, the blanks before the plus and the plus itself, and leaves one
// blank between the parts whether or not the plus had one after it. Empty lines in between are
// passed over. The blank before a semicolon stays, hence the trailing one in the first result. A
// next line without a plus ends the statement, so ".op" comes back alone.
TEST(JoinContinuationLines, GivesTheFirstStatement) {
  EXPECT_EQ(JoinContinuationLines(" .tran 1m\r\n+ startup ; note"), ".tran 1m startup ");
  EXPECT_EQ(JoinContinuationLines(".tran 0 1m\n\n  +0"), ".tran 0 1m 0");
  EXPECT_EQ(JoinContinuationLines(".op\n.tran 1m"), ".op");
}

// Rows pair a statement with its standard form. With two numbers, as in ".tran 1m 10m", the first
// is the step and is dropped; with three, as in ".tran 0 {2 * t} 1m", the leading 0 stays because
// later values depend on their place. A braced expression is one value despite its blanks. Words
// are lowered or replaced, skipbp by uic and Decade by dec, and lin is left out of a .dc sweep.
TEST(AnalysisPages, RebuildWhatTheyRead) {
  const std::pair<const char*, const char*> cases[] = {
      {".tran 1m 10m ; note", ".tran 10m"},
      {".TRAN 0 {2 * t}\n+ 1m skipbp", ".tran 0 {2 * t} 1m uic"},
      {".tran 5m step steady nodiscard", ".tran 5m steady nodiscard"},
      {".ac Decade 10 1 1meg", ".ac dec 10 1 1meg"},
      {".dc lin V1 0 5 0.1 oct V2 1 8 2", ".dc V1 0 5 0.1 oct V2 1 8 2"},
      {".dc temp list 0 25 V1 0 1 .5 param R list 1k {x}", ".dc temp list 0 25 V1 0 1 .5 param R list 1k {x}"},
      {".noise V(out, 0) V1 oct 10 1 100k", ".noise V(out, 0) V1 oct 10 1 100k"},
      {".noise V(out) V1 list 1 2", ".noise V(out) V1 list 1 2"},
      {".tf V(out, 0) V1", ".tf V(out,0) V1"},
  };
  for (const auto& [text, rebuilt] : cases) {
    AnalysisPages pages;
    AnalysisPage& page = pages[AnalysisPages::IndexFor(text).value()];
    page.text = text;
    page.Parse();
    EXPECT_FALSE(page.Check()) << text;
    page.Rebuild();
    EXPECT_EQ(page.text, rebuilt);
  }
}

// A start equal to the stop, as in ".tran 0 1m 1m", is refused as well as a later one. Messages
// about a sweep name the source or parameter concerned, so the second sweep of ".dc V1 0 1 1 param
// R 1k" is reported as param R.
TEST(AnalysisPages, SayWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {".tran uic", "Missing stop time."},
      {".tran -1", "Stop time must be positive."},
      {".tran 0 1m -1", "Start time cannot be negative."},
      {".tran 0 1m 1m", "Start time cannot be later than the Stop time."},
      {".tran 0 {t} -1 0", "Maximum timestep size must be positive if specified."},
      {".ac list", "Missing frequency points after \"list\""},
      {".ac dec", "Missing number of points per decade."},
      {".ac lin 0 1 2", "Number of points must be positive."},
      {".ac oct 5 1", "Missing stop frequency."},
      {".dc", "Missing source."},
      {".dc V1 list x", "Bad value after list for source V1"},
      {".dc V1 0 1 1 param R 1k", "Missing ending value for param R"},
      {".noise V(out) dec 1 1 2", "Missing input."},
      {".noise V(out) V1 list 0", "Frequecy must be positive."},
      {".tf V(out)", "Missing source."},
  };
  for (const auto& [text, message] : cases) {
    AnalysisPages pages;
    AnalysisPage& page = pages[AnalysisPages::IndexFor(text).value()];
    page.text = text;
    page.Complete();
    // An empty problem stands in when Check finds nothing, so such a row fails on the comparison
    // instead of reading an empty optional.
    EXPECT_EQ(page.Check().value_or(DirectiveProblem{}).message, message);
  }
}

class SimCommandDialog : public WindowTest {
 protected:
  SimCommandDialog() { Start({}); }

  // The script has to be queued first, because editor.Edit returns only after the dialog has
  // closed. The command is taken by value since the editor changes it in place. The marker for a
  // cancelled dialog cannot be mistaken for a command, which would start with a dot.
  std::string Edit(std::string command, std::function<void(DialogDriver&)> work) {
    ExpectDialog("Edit Simulation Command", std::move(work));
    return editor.Edit(command) ? command : "(canceled)";
  }

  // Keys go to the widget with the focus, so the text box takes it first. Selecting everything
  // makes the first typed character replace the old command.
  static void TypeDirective(DialogDriver& dialog, const std::string& text) {
    dialog.Control("Text").setFocus();
    PressKey("Ctrl+A");
    TypeText(text);
  }

  // One editor serves the whole test, so page texts set before or between two calls of Edit are
  // still there for the next dialog.
  CSimCommandDlg editor;
};

// The values of ".tran 0 10m 0 1u startup" are step, stop, start and maximum step. Typing fills
// the fields, and changing the stop field rewrites that one value in the text while the rest stays
// as typed.
TEST_F(SimCommandDialog, FieldsAndTextFollowEachOther) {
  const std::string command = Edit("", [](DialogDriver& dialog) {
    TypeDirective(dialog, ".tran 0 10m 0 1u startup");
    EXPECT_EQ(dialog.Text("Stop Time:"), "10m");
    EXPECT_EQ(dialog.Text("Maximum Timestep:"), "1u");
    EXPECT_FALSE(dialog.IsEnabled("Don't reset T=0 when steady state is detected:"));
    dialog.SetText("Stop Time:", "20m");
    dialog.Ok();
  });
  EXPECT_EQ(command, ".tran 0 20m 0 1u startup");
}

TEST_F(SimCommandDialog, TypedTextTakesItsStandardFormOnEnter) {
  const std::pair<const char*, const char*> cases[] = {{".tran 1m 10m", ".tran 10m"},
                                                       {".ac list 1 2 3 4", ".ac list 1 2 3 4"}};
  for (const auto& row : cases) {
    // The .ac row opens on an existing .ac command in dec form, so typing the list form has to
    // change the sweep kind within the page. The .tran row starts from nothing.
    const std::string command = Edit(row.first[1] == 'a' ? ".ac dec 1 2 3" : "", [&](DialogDriver& dialog) {
      TypeDirective(dialog, row.first);
      PressKey("Return");
    });
    EXPECT_EQ(command, row.second);
  }
}

TEST_F(SimCommandDialog, AnotherCommandLeadsToItsPage) {
  // Gives the .dc page a text before any dialog opens. Typing just ".dc" later must bring up these
  // values, not an empty page.
  editor.SetPageText(".dc V1 0 5 0.1 V2 0 1 0.5");
  Edit(".tran 5m", [](DialogDriver& dialog) {
    TypeDirective(dialog, ".dc");
    EXPECT_EQ(dialog.Text("Stop Value:"), "5");
    dialog.SelectTab("2nd Source");
    EXPECT_EQ(dialog.Text("Name of 2nd Source to Sweep:"), "V2");
    EXPECT_EQ(dialog.Text("Increment:"), "0.5");
    SaveShot(dialog.Window(), "sim_command_dc");
    dialog.SelectTab("Transient");
    EXPECT_EQ(dialog.Text("Stop Time:"), "5m");
    dialog.SelectTab("DC op pnt");
    dialog.Cancel();
  });
  // A text without a command is accepted as ".op" here, after the earlier dialog was left on the
  // DC op pnt tab.
  EXPECT_EQ(Edit("* no command", [](DialogDriver& dialog) { dialog.Ok(); }), ".op");
}

TEST_F(SimCommandDialog, StaysOpenOnTheFaultyField) {
  const std::string command = Edit(".ac dec 10 0 1k", [](DialogDriver& dialog) {
    // The first Ok is refused because the start frequency is 0. The dialog must survive it with
    // the focus on that field, so the script can correct the value and press Ok again.
    dialog.Ok();
    EXPECT_EQ(dialog.Window().focusWidget(), &dialog.Control("Start Frequency:"));
    dialog.SetText("Start Frequency:", "1");
    dialog.Ok();
  });
  EXPECT_THAT(messages, testing::ElementsAre("Start frequency must be positive."));
  EXPECT_EQ(command, ".ac dec 10 1 1k");
}

}  // namespace
}  // namespace orvane
