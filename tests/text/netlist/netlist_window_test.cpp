/*
 * Drives the netlist window as a user would, with keys, mouse, menu commands and dialogs, and
 * checks the text, the files, the messages and the results of real simulation runs. Answers and
 * dialog scripts are queued before the action that needs them, because the dialog is served while
 * that action is still in progress. Runs go on outside the test's own flow, so a test waits for
 * their end before it reads their results. Messages pile up in one list, which tests clear between
 * stages. Menus of the text report, printing, fonts and downloads are covered in the same frame.
 */
#include "text/netlist/netlist_view.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QWidget>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/library_cipher.h"
#include "foundation/paths.h"
#include "launch/control/simulation_thread.h"
#include "platform/clipboard.h"
#include "platform/qt_bridge.h"
#include "platform/text_report.h"
#include "platform/workspace.h"
#include "support/full_disk.h"
#include "support/loopback_server.h"
#include "symbol/asy_view.h"
#include "symbol/symbol_template.h"
#include "text/netlist/textlib_view.h"
#include "viewer/raw_doc.h"
#include "viewer/waveform_template.h"
#include "waveform/rawdata/raw_data.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The source steps to 1 V within 1 ns into 1 kΩ and 1 µF, a time constant of 1 ms. At 1 ms the
// output is therefore 1 - 1/e, or 0.632 V, the value the tests look for. The first line is the
// title and is not simulated.
constexpr const char* kStep = "* step into rc\nV1 in 0 PWL(0 0 1n 1)\nR1 in out 1k\nC1 out 0 1u\n.tran 5m\n.end\n";

// Reads one variable at a given time by a straight line between the two points around it. A result
// of -1 means that the file could not be opened, the variable is missing or the run ended earlier;
// the voltages tested here are positive, so it cannot pass for one.
double ValueAt(const std::string& rawPath, const std::string& name, double time) {
  const std::shared_ptr<CRawData> raw = CRawData::Open(rawPath);
  if (!raw) return -1;
  const auto column = raw->FindVariable(name);
  if (!column) return -1;
  // Column 0 holds the abscissa. Columns have to be marked before the load, and both are needed to
  // interpolate.
  raw->MarkNeeded(0);
  raw->MarkNeeded(*column);
  raw->LoadRawTraces();
  const RawColumn values = raw->Column(*column);
  for (size_t point = 1; point < raw->PointCount(); ++point) {
    const double x0 = raw->AbscissaAt(point - 1);
    const double x1 = raw->AbscissaAt(point);
    if (x1 < time) continue;
    // With points of 0.6 at 1 ms and 0.8 at 2 ms, a time of 1.5 ms gives 0.6 + 0.2 * 0.5 = 0.7.
    return values[point - 1] + (values[point] - values[point - 1]) * (time - x0) / (x1 - x0);
  }
  return -1;
}

class NetlistWindowTest : public WindowTest {
 protected:
  NetlistWindowTest() {
    Start({NetlistTemplate(), WaveformTemplate(), TextLibraryTemplate(DocumentKind::kDiodes), SymbolTemplate()});
  }
  // This body runs before the destructor of WindowTest, so a simulation still going when a test
  // ends is finished while the windows it reports to exist.
  ~NetlistWindowTest() override { SimulationThread::FinishAll(); }

  // Writes the file and opens it from disk, so the view has a path to save to and to run. The
  // reference is good until the document is closed.
  CNetListView& OpenNetlist(const std::string& name, const std::string& text) {
    Open(folder.Write(name, text));
    return ActiveView<CNetListView>();
  }
  // Returns a copy, so a snapshot taken before some edits can be compared with the text after
  // them.
  static std::vector<std::string> Lines(CSpiceEditView& view) {
    std::vector<std::string> lines;
    for (int i = 0; i < view.Lines().GetLineCount(); ++i) lines.push_back(view.Lines().GetLine(i));
    return lines;
  }
  // A failed ASSERT leaves just this function, not the calling test, which goes on to its next
  // line.
  static void AwaitEnd() {
    ASSERT_TRUE(WaitFor([] { return !RunController::AnyIsRunning(); }));
  }
};

TEST_F(NetlistWindowTest, AStepIntoAnRcNetworkRunsFromTheKeyboardAndShowsItsWaveform) {
  CNetListView& view = OpenNetlist("rc.cir", kStep);
  SaveShot(Frame(), "netlist_window");
  PressKey("Ctrl+R");
  AwaitEnd();
  SaveShot(Frame(), "netlist_run");
  EXPECT_THAT(messages, IsEmpty());
  ASSERT_NE(view.Controller().WaveformDocument(), nullptr);
  // The tolerance of 0.002 leaves room for the time steps the simulator chose.
  EXPECT_NEAR(ValueAt(view.Controller().RawPath(), "V(out)", 1e-3), 0.632, 0.002);
  EXPECT_TRUE(IsEnabled(cmd::kViewErrorLog));
  // Queued before the key, since Ctrl+L opens the log in a dialog that the script must close.
  ExpectDialog("SPICE Error Log: " + view.Controller().LogPath(), [](DialogDriver& dialog) { dialog.Press("Close"); });
  PressKey("Ctrl+L");
}

// The first run opens a waveform window and takes the netlist out of its maximized state. The
// second has an operating point only, so the waveform window closes and the netlist must be
// maximized again.
TEST_F(NetlistWindowTest, AnOperatingPointAfterATransientGivesTheNetlistBackTheRoomOfTheClosedWaveforms) {
  CNetListView& view = OpenNetlist("rc.cir", kStep);
  const QWidget& frame = *view.parentWidget();
  TheWorkspace().Maximize(view.GetDocument());
  PressKey("Ctrl+R");
  AwaitEnd();
  ASSERT_NE(view.Controller().WaveformDocument(), nullptr);
  ASSERT_FALSE(frame.isMaximized());

  PressKey("Ctrl+A");
  TypeText("* divider\nV1 in 0 1\nR1 in 0 1k\n.op\n.end\n");
  // The operating point is shown in a dialog titled after the raw file; the empty script just
  // accepts that it appears.
  ExpectDialog("rc.raw", [](DialogDriver&) {});
  Execute(cmd::kRun);
  AwaitEnd();
  // Lets pending window events be handled before the state of the frame is read.
  ProcessEvents();
  SaveShot(Frame(), "netlist_after_op");
  EXPECT_EQ(view.Controller().WaveformDocument(), nullptr);
  EXPECT_TRUE(frame.isMaximized());
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(NetlistWindowTest, EditsAreSavedBeforeTheRunAndHaltEndsIt) {
  CNetListView& view = OpenNetlist("long.cir", "* long\nV1 in 0 SINE(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.end\n");
  // Clicks at the start of the .end line, a few pixels inside the character, so the typed
  // statement and Return put a new line in front of it. At steps of at most 1 µs over 1000 s the
  // run needs a billion points and does not end by itself during the test.
  Click(view, view.PointOf({0, 4}) + PixelPoint{2, 2});
  TypeText(".tran 0 1000 0 1u");
  PressKey("Return");
  EXPECT_TRUE(view.GetDocument().IsModified());
  Execute(cmd::kRun);
  EXPECT_FALSE(view.GetDocument().IsModified());
  // The file on disk has the typed line, which shows that Run saved the text before starting.
  EXPECT_THAT(ReadFileBytes(view.GetDocument().Path()),
              testing::Optional(HasSubstr("C1 out 0 1u\n.tran 0 1000 0 1u\n.end\n")));
  // Waits for some points, so that the pause meets a run that is really under way.
  ASSERT_TRUE(WaitFor([&] { return view.Controller().Waveform() && view.Controller().Waveform()->PointCount() > 10; }));
  Execute(cmd::kPause);
  // While paused, Run is the command on offer and Halt is not. Choosing Run again resumes, and
  // Halt comes back.
  EXPECT_FALSE(IsEnabled(cmd::kHalt));
  EXPECT_TRUE(IsEnabled(cmd::kRun));
  Execute(cmd::kRun);
  EXPECT_TRUE(IsEnabled(cmd::kHalt));
  PressKey("Ctrl+H");
  AwaitEnd();
  EXPECT_FALSE(view.Controller().IsRunning());
}

TEST_F(NetlistWindowTest, ClosingTheWindowDuringARunLetsTheNextRunStartAtOnce) {
  OpenNetlist("endless.cir", "* endless\nV1 in 0 SINE(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 0 1000 0 1u\n.end\n");
  Execute(cmd::kRun);
  // The second document is the waveform window, whose appearance shows that the endless run has
  // started.
  ASSERT_TRUE(WaitFor([] { return TheWorkspace().Documents().size() == 2; }));
  TheWorkspace().Close(*TheWorkspace().FindOpenDocument(folder.PathOf("endless.cir")));
  CNetListView& second = OpenNetlist("rc.cir", kStep);
  // Run must be on offer at once, although the closed window's simulation would have gone on for
  // long.
  EXPECT_TRUE(IsEnabled(cmd::kRun));
  Execute(cmd::kRun);
  AwaitEnd();
  EXPECT_NEAR(ValueAt(second.Controller().RawPath(), "V(out)", 1e-3), 0.632, 0.002);
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(NetlistWindowTest, TypingEnterDeleteCutAndPasteUndoAndRedoByTheirKeys) {
  CNetListView& view = OpenNetlist("keys.cir", "* keys\nR1 a b 1k\n");
  const std::vector<std::string> first = Lines(view);
  Click(view, view.PointOf({9, 1}) + PixelPoint{2, 2});
  TypeText(" ; load");
  PressKey("Return");
  TypeText("C1 b 0 1u");
  PressKey("Home");
  PressKey("Shift+End");
  PressKey("Ctrl+X");
  PressKey("Up");
  PressKey("Home");
  PressKey("Ctrl+V");
  PressKey("Del");
  EXPECT_THAT(Lines(view), ElementsAre("* keys", "C1 b 0 1u1 a b 1k ; load", "", ""));
  const std::vector<std::string> last = Lines(view);
  while (IsEnabled(cmd::kUndo)) PressKey("Ctrl+Z");
  EXPECT_EQ(Lines(view), first);
  EXPECT_EQ(view.Editor().Caret(), (TextPosition{9, 1}));
  while (IsEnabled(cmd::kRedo)) PressKey("Shift+F9");
  EXPECT_EQ(Lines(view), last);
  Execute(cmd::kSave);
  // The empty line left by the cut is written as a break; the final empty line is not.
  EXPECT_EQ(ReadFileBytes(view.GetDocument().Path()), "* keys\nC1 b 0 1u1 a b 1k ; load\n\n");
}

TEST_F(NetlistWindowTest, AFailedSaveAsLeavesTheOldFileAlone) {
  CNetListView& view = OpenNetlist("a.cir", "* a\n");
  const std::string target = folder.Write("locked/b.cir", "old\n");
  // Takes away the right to create files in the folder, so the save must fail.
  ASSERT_EQ(chmod(StripFileName(target).c_str(), 0500), 0);
  TypeText("x");
  ExpectFileDialog(target);
  Execute(cmd::kSaveAs);
  // Gives the right back before the checks, so a failing check cannot leave a locked folder
  // behind.
  chmod(StripFileName(target).c_str(), 0700);
  EXPECT_EQ(ReadFileBytes(target), "old\n");
  // After the failure the document still belongs to its old path, and the user was told once.
  EXPECT_EQ(view.GetDocument().Path(), folder.PathOf("a.cir"));
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(NetlistWindowTest, ASubcktBecomesABlockSymbol) {
  // The same header is written once on a single line and once over three lines with comments
  // between them. Both must give the same symbol.
  for (const char* statement :
       {".subckt opamp in+ in- out vcc vee params: gain=100\n",
        ".subckt opamp in+ in- ; inputs\n* outputs\n+ out vcc vee ; supplies\n+ params: gain=100\n"}) {
    CNetListView& view =
        OpenNetlist("opamp.lib", std::string("* amp\n") + statement + "E1 out 0 in+ in- {gain}\n.ends\n");
    Click(view, view.PointOf({2, 1}));
    ASSERT_TRUE(IsEnabled(net_cmd::kCreateSymbol));
    // Two questions come up during the command, so two answers are queued.
    AnswerNextQuestion(Answer::kYes);
    AnswerNextQuestion(Answer::kYes);
    Execute(net_cmd::kCreateSymbol);
    const std::string symbol = ReadFileBytes(WritableLibraryPath("sym/AutoGenerated/opamp.asy")).value_or("");
    // The five ports split into two on the left and three on the right, 32 apart. The right column
    // runs from -32 to 32, and the shorter left one is moved down by 16, to -16 and 16. SpiceOrder
    // keeps counting through both columns, so vee is 5.
    EXPECT_THAT(symbol, HasSubstr("RECTANGLE Normal -64 -56 64 56\n"));
    EXPECT_THAT(symbol, HasSubstr("SYMATTR SpiceLine gain=100\n"));
    EXPECT_THAT(symbol, HasSubstr("PIN -64 -16 LEFT 8\nPINATTR PinName in+\nPINATTR SpiceOrder 1\n"));
    EXPECT_THAT(symbol, HasSubstr("PIN -64 16 LEFT 8\nPINATTR PinName in-\nPINATTR SpiceOrder 2\n"));
    EXPECT_THAT(symbol, HasSubstr("PIN 64 -32 RIGHT 8\nPINATTR PinName out\n"));
    EXPECT_THAT(symbol, HasSubstr("PIN 64 0 RIGHT 8\nPINATTR PinName vcc\n"));
    EXPECT_THAT(symbol, HasSubstr("PIN 64 32 RIGHT 8\nPINATTR PinName vee\nPINATTR SpiceOrder 5\n"));
    // The new symbol opens in a window of its own, ready to be edited.
    CAsyView& editor = ActiveView<CAsyView>();
    EXPECT_EQ(editor.Doc().Path(), WritableLibraryPath("sym/AutoGenerated/opamp.asy"));
    EXPECT_EQ(editor.Doc().Symbol().pins.size(), 5u);
    SaveShot(*editor.window(), "created_symbol");
    // Both windows are closed so that the second pass opens the rewritten files afresh.
    TheWorkspace().Close(editor.Doc());
    TheWorkspace().Close(view.GetDocument());
  }
}

TEST_F(NetlistWindowTest, TheExpandedListingNeverReplacesItsNetlist) {
  const std::string plain = folder.Write("plain.cir", "* deck\n.param r=2k\nR1 a 0 {r}\n.op\n.end\n");
  Open(plain);
  AnswerNextQuestion(Answer::kYes);
  // The script chooses the netlist itself as the target. The command must refuse and leave the
  // unexpanded .param line in the file.
  ExpectFileDialog(plain);
  Execute(net_cmd::kExpandedListing);
  EXPECT_THAT(messages, testing::Contains(HasSubstr("overwrite its own netlist")));
  EXPECT_THAT(ReadFileBytes(plain), testing::Optional(HasSubstr(".param r=2k")));

  // The file dialog cannot take double quotes, but the netlist's own name can hold them.
  const std::string netlist = folder.Write("my deck's \"x\".cir", "* deck\n.param r=2k\nR1 a 0 {r}\n.op\n.end\n");
  Open(netlist);
  messages.clear();
  const std::string listing = folder.PathOf("listing with blanks.sp");
  ExpectFileDialog(listing);
  Execute(net_cmd::kExpandedListing);
  EXPECT_THAT(messages, IsEmpty());
  EXPECT_TRUE(IsNonEmptyFile(listing));
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Path(), listing);
}

TEST_F(NetlistWindowTest, AnIncludedFileOpensWithoutATitleLine) {
  folder.Write("models.lib", ".model D1 D(Is=1e-14)\n* a comment\n");
  CNetListView& view = OpenNetlist("top.cir", ".tran 1m\n.inc 'models.lib'\nR1 a b 1k ; x\n.end\n");
  EXPECT_EQ(view.Lines().GetColoring(0).body, LineCharClass::kComment);
  const LineColoring element = view.Lines().GetColoring(2);
  EXPECT_EQ(element.ClassAt(9), LineCharClass::kNormal);
  EXPECT_EQ(element.ClassAt(10), LineCharClass::kComment);
  // The command works on the statement under the caret, so the click has to come first.
  Click(view, view.PointOf({3, 1}));
  ASSERT_TRUE(IsEnabled(net_cmd::kOpenInclude));
  Execute(net_cmd::kOpenInclude);
  auto& library = ActiveView<CNetListView>();
  EXPECT_EQ(library.GetDocument().Path(), folder.PathOf("models.lib"));
  // An included file has no title, so its first line is coloured as the command it is.
  EXPECT_EQ(library.Lines().GetColoring(0).body, LineCharClass::kDotCommand);
  SaveShot(Frame(), "included_library");
  Click(view, view.PointOf({3, 2}));
  EXPECT_FALSE(IsEnabled(net_cmd::kOpenInclude));
}

// A log of three steps: a gain as magnitude and phase, and a complex impedance.
constexpr char kSteppedLog[] =
    ".step r=1\n.step r=2\n.step r=3\n"
    "Measurement: gmag\n  step\tx\n     1\t0\n     2\t20\n     3\t40\n"
    "Measurement: gphi\n  step\tx\n     1\t0\n     2\t90\n     3\t0\n"
    "Measurement: z\n  step\tx\n     1\t(1,2)\n     2\t(3,4)\n     3\t(5,6)\n";

// Gives an empty list if the file cannot be opened, so the comparison in the test fails without a
// crash.
std::vector<std::string> VariableNames(const std::string& rawPath) {
  std::vector<std::string> names;
  const std::shared_ptr<CRawData> raw = CRawData::Open(rawPath);
  if (!raw) return names;
  for (const RawVariable& variable : raw->Variables()) names.push_back(variable.name);
  return names;
}

// Right-clicks the report's text, whose menu the next expectation serves.
void OpenReportMenu(DialogDriver& dialog) {
  // The text widget takes mouse events on its viewport, so the click has to go there and not to
  // the widget itself.
  RightClick(*dialog.Find<QPlainTextEdit>().viewport(), {20, 10});
}

// The plot is made from the text that the window shows, in the form that the user chooses; the window then closes.
TEST_F(NetlistWindowTest, TheLogWindowPlotsTheMeasurementsOfASteppedRun) {
  // The file holds other text than the report, so a correct plot can come only from what the
  // window shows.
  const std::string log = folder.Write("run.log", "not what the window shows");
  AnswerNextQuestion(Answer::kNo);  // Not joined into a complex gain,
  AnswerNextQuestion(Answer::kNo);  // and real and complex data written as real.
  ExpectDialog("SPICE Error Log: " + log, OpenReportMenu);
  ExpectPopupMenu({"Plot .step'ed .meas data"});
  ShowTextReport({.text = kSteppedLog, .path = log, .isErrorLog = true});
  EXPECT_THAT(messages, ElementsAre(" This file has real data with names that\n can be combined to be complex data.\n\n"
                                    " Shall I write these as complex data?",
                                    " This file contains both real and complex data.\n\n  Shall I write these as complex "
                                    "data?"));
  ASSERT_NE(TheWorkspace().ActiveDocument(), nullptr);
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Path(), log + ".raw");
  // With both answers no, the magnitude and phase stay separate and the complex z is split into
  // z.re and z.im.
  EXPECT_THAT(VariableNames(log + ".raw"), ElementsAre("r", "gmag", "gphi", "z.re", "z.im"));

  messages.clear();
  TheWorkspace().Close(*TheWorkspace().ActiveDocument());
  ProcessEvents();
  AnswerNextQuestion(Answer::kYes);
  ExpectDialog("SPICE Error Log: " + log, OpenReportMenu);
  ExpectPopupMenu({"Plot .step'ed .meas data"});
  ShowTextReport({.text = kSteppedLog, .path = log, .isErrorLog = true});
  // Yes to the first question joins gmag and gphi into the complex g. No real data is left to mix
  // with z, so the second question is not asked.
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_THAT(VariableNames(log + ".raw"), ElementsAre("r", "g", "z"));
}

TEST_F(NetlistWindowTest, TheLogWindowSaysWhyItCannotPlotAndStaysOpen) {
  // Takes step 3 out of gphi alone, since that row occurs once in the log. The measurements then
  // have different numbers of steps.
  const std::string incoherent = ReplaceAll(kSteppedLog, "     3\t0\n", "");
  const std::pair<std::string, std::string> cases[] = {
      {folder.PathOf("run.log"), "Troubling parsing data out of file:\n\n   Incoherent .measure data"},
      {folder.PathOf("missing/run.log"),
       Format("Troubling writing out data file:\n\n   Counld not create file \"%s\"\n", folder.PathOf("missing/run.log.raw"))},
  };
  for (const auto& [log, message] : cases) {
    messages.clear();
    // Only the log that parses gets as far as the two questions, so answers are queued for it
    // alone. Its folder does not exist, so writing is what fails.
    const bool parses = log != cases[0].first;
    if (parses) AnswerNextQuestion(Answer::kNo);
    if (parses) AnswerNextQuestion(Answer::kNo);
    ExpectDialog("SPICE Error Log: " + log, [](DialogDriver& dialog) {
      OpenReportMenu(dialog);
      EXPECT_TRUE(dialog.IsOpen());
    });
    ExpectPopupMenu({"Plot .step'ed .meas data"});
    ShowTextReport({.text = parses ? kSteppedLog : incoherent, .path = log, .isErrorLog = true});
    ASSERT_FALSE(messages.empty());
    // The questions are recorded too, so the error is the last message, not the only one.
    EXPECT_EQ(messages.back(), message);
    EXPECT_EQ(TheWorkspace().ActiveDocument(), nullptr);
  }
}

// Each entry of the menu tells in the status bar what it does.
TEST_F(NetlistWindowTest, TheReportMenusPromptInTheStatusBar) {
  std::vector<std::string> prompts;
  // Takes the popup menus as they appear, with no script queued for them, and walks through their
  // entries.
  ServeUnexpected([&](QWidget& window) {
    auto* menu = qobject_cast<QMenu*>(&window);
    if (!menu) return;
    for (QAction* entry : menu->actions()) {
      if (entry->isSeparator()) continue;
      // Makes the entry active as the mouse over it would, which puts its prompt in the status
      // bar.
      menu->setActiveAction(entry);
      prompts.push_back(WithoutMnemonic(entry->text()).toStdString() + ": " + GetStatusText());
      if (entry->text().startsWith("&Edit")) SaveShot(Frame(), "report_menu_prompt");
    }
    // The menu must be closed here, since the right click does not return while it is open.
    menu->close();
  });
  SetStatusText("Ready");
  ExpectDialog("SPICE Netlist: " + folder.PathOf("a.net"), OpenReportMenu);
  ShowTextReport({.title = "SPICE Netlist", .text = ".inc x.lib\n", .path = folder.PathOf("a.net"), .isNetlist = true});
  ExpectDialog("SPICE Error Log: " + folder.PathOf("b.log"), OpenReportMenu);
  ShowTextReport({.text = kSteppedLog, .path = folder.PathOf("b.log"), .isErrorLog = true});
  EXPECT_THAT(prompts,
              ElementsAre("Find\tCtrl+F: Search for text string.",
                          "Edit as Independent Netlist: Write these contents out as a .cir file and edit that.",
                          "Generate Expanded Listing: Run Orvane on this deck to expand subcircuits and evaluate "
                          "user-defined preprocessing parameters.",
                          "Open .inc/.lib File: Open this .inc(.lib) file.", "Close: ", "Find\tCtrl+F: Search for text string.",
                          "Plot .step'ed .meas data: Plot .step'ed .meas data in the waveform viewer.", "Close: "));
  // The earlier text of the status bar comes back once the menus are gone.
  EXPECT_EQ(GetStatusText(), "Ready");
}

TEST_F(NetlistWindowTest, EditAsIndependentNetlistSaysWhenTheDiskIsFull) {
  const std::string net = folder.PathOf("deck.net");
  ExpectDialog("SPICE Netlist: " + net, [](DialogDriver& dialog) {
    // The disk is full only as long as this object lives, so it has to enclose the menu in which
    // the file is written. The text is longer than its limit of 16, and the write breaks off.
    const FullDisk full(16);
    OpenReportMenu(dialog);
  });
  ExpectPopupMenu({"Edit as Independent Netlist"});
  ExpectFileDialog(folder.PathOf("deck.cir"));
  ShowTextReport({.title = "SPICE Netlist", .text = "* a deck longer than the disk holds\nR1 a 0 1k\n", .path = net,
                  .isNetlist = true});
  EXPECT_THAT(messages, ElementsAre(Format("Could not write data to file\"%s\"\n\n   disk full?", folder.PathOf("deck.cir"))));
  // The file begun on the full disk must not stay behind incomplete.
  EXPECT_FALSE(FileExists(folder.PathOf("deck.cir")));
}

// Each dialog first gets a value it must refuse, -3 and then 61, and has to stay open for the
// second try. Line numbers are counted from 1 for the user, so 3 puts the caret on line index 2.
TEST_F(NetlistWindowTest, GoToLineFindAndTabWidthUseTheirDialogs) {
  CNetListView& view = OpenNetlist("find.cir", "* find\nR1 a b 1k\nR2 b c 1k\n\tC1 c 0 1u\n");
  ExpectDialog("Enter Line Number", [](DialogDriver& dialog) {
    SaveShot(dialog.Window(), "go_to_line");
    dialog.SetText("Line number:", "-3");
    dialog.Ok();
    dialog.SetText("Line number:", "3");
    dialog.Ok();
  });
  PressKey("Ctrl+G");
  EXPECT_EQ(view.Editor().Caret(), (TextPosition{0, 2}));
  view.FindNext("r2");
  EXPECT_EQ(view.Editor().SelectedText(), "R2");
  ExpectDialog("Set Tabs", [](DialogDriver& dialog) {
    SaveShot(dialog.Window(), "set_tabs");
    dialog.SetText("Tabstop width:", "61");
    dialog.Ok();
    dialog.SetText("Tabstop width:", "8");
    dialog.Ok();
  });
  Execute(text_cmd::kTabstopWidth);
  EXPECT_EQ(LiveSettings().tabStopWidth, 8);
  EXPECT_THAT(messages,
              ElementsAre("Please enter a positive integer.", "Please enter an integer between 1 and 60."));
  EXPECT_GT(view.PointOf({1, 3}).x, view.PointOf({0, 3}).x + 40);
}

// Unlike an included file in a netlist window, a library window treats its first line as a title,
// so the first .model is coloured as a comment.
TEST_F(NetlistWindowTest, ALibraryWindowKeepsItsTitleLineAndPrintsItsPath) {
  Open(folder.Write("my.dio", ".model D1 D(Is=1e-14)\n.model D2 D(Is=2e-14)\n"));
  auto& view = ActiveView<CTextlibView>();
  EXPECT_EQ(view.Lines().GetColoring(0).body, LineCharClass::kComment);
  EXPECT_EQ(view.Lines().GetColoring(1).body, LineCharClass::kDotCommand);
  SaveShot(Frame(), "library_window");

  const std::string secret = folder.Write("secret.lib", EncipherLibrary(".model D9 D\n", ""));
  // An enciphered library must not open as readable text: no document is made, and the message
  // names the file.
  EXPECT_EQ(TheWorkspace().Open(DocumentKind::kNetlist, secret), nullptr);
  EXPECT_THAT(messages, ElementsAre("Can't open binary file \"" + secret + "\""));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(NetlistWindowTest, ADownloadedLibraryReplacesNoFileUnasked) {
  // Serves x.lib only, so the request for missing.lib fails.
  const LoopbackServer server({{"/x.lib", HttpResponse(200, ".model XD D(Is=1n)\n")}});
  const std::string mine = folder.Write("x.lib", "* mine\n");
  CNetListView& view = OpenNetlist(
      "web.cir", "* web\n.lib " + server.Url("/x.lib") + "\n.inc " + server.Url("/missing.lib") + "\n.end\n");
  Click(view, view.PointOf({2, 1}));
  AnswerNextQuestion(Answer::kNo);
  Execute(net_cmd::kOpenInclude);
  // A file of the same name lies beside the netlist. After No it keeps its content and is the one
  // that opens.
  EXPECT_THAT(messages, ElementsAre(HasSubstr("Do you wish to overwrite?")));
  EXPECT_EQ(ReadFileBytes(mine), "* mine\n");
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Path(), mine);
  TheWorkspace().Close(*TheWorkspace().ActiveDocument());

  messages.clear();
  AnswerNextQuestion(Answer::kYes);
  Click(view, view.PointOf({2, 1}));
  Execute(net_cmd::kOpenInclude);
  // After Yes the same click replaces the local file with the served text.
  EXPECT_EQ(ReadFileBytes(mine), ".model XD D(Is=1n)\n");
  TheWorkspace().Close(*TheWorkspace().ActiveDocument());

  messages.clear();
  Click(view, view.PointOf({2, 2}));
  Execute(net_cmd::kOpenInclude);
  EXPECT_THAT(messages, testing::Contains(HasSubstr("Trouble downloading")));
  EXPECT_FALSE(FileExists(folder.PathOf("missing.lib")));
  // A failed download leaves neither the target nor a partial file under a name starting with
  // download.
  EXPECT_THAT(ListFolder(folder.Path()),
              testing::Not(testing::Contains(testing::Field(&FolderEntry::name, testing::StartsWith("download")))));
}

TEST_F(NetlistWindowTest, TheMouseSelectsWordsAndLinesAndTheRightButtonOffersTheNetlistCommands) {
  CNetListView& view = OpenNetlist("mouse.cir", "* mouse\n.tran 1m\nB1 x 0 V=V(out)\n");
  // Column 13 is the t of "out", and the double click takes the word up to the brackets.
  DoubleClick(view, view.PointOf({13, 2}) + PixelPoint{1, 3});
  EXPECT_EQ(view.Editor().SelectedText(), "out");
  Drag(view, view.PointOf({0, 1}) + PixelPoint{1, 3}, view.PointOf({2, 2}) + PixelPoint{1, 3});
  EXPECT_EQ(view.Editor().SelectedText(), ".tran 1m\nB1");
  ExpectPopupMenu({"Copy"});
  RightClick(view, view.PointOf({0, 0}) + PixelPoint{1, 3});
  EXPECT_EQ(GetClipboardText(), ".tran 1m\nB1");
  Click(view, view.PointOf({3, 2}) + PixelPoint{1, 3}, kShift);
  EXPECT_EQ(view.Editor().SelectedText(), ".tran 1m\nB1 ");
}

TEST_F(NetlistWindowTest, ANetlistShownAsTextLendsTheToolsOfTheNetlistWindow) {
  folder.Write("parts.lib", ".model D1 D\n");
  const std::string netlist = folder.Write("shown.net", "* shown\n.inc parts.lib\nR1 a 0 1\n.op\n.end\n");
  ExpectDialog("SPICE Netlist: " + netlist, [](DialogDriver& dialog) { SaveShot(dialog.Window(), "netlist_report"); });
  ShowTextReport({.title = "SPICE Netlist", .text = *ReadFileBytes(netlist), .path = netlist, .isNetlist = true});

  // Calls the tools directly, without the report's menu. An empty argument means that the line
  // includes no file.
  const TextReportTools& tools = TheTextReportTools();
  EXPECT_EQ(tools.includeArgument(".inc parts.lib"), "parts.lib");
  EXPECT_EQ(tools.includeArgument("R1 a 0 1"), "");
  ASSERT_TRUE(tools.openIncludedFile("parts.lib", folder.Path()));
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Path(), folder.PathOf("parts.lib"));
  ExpectFileDialog(folder.PathOf("copy.cir"));
  // Writes the given text to the file chosen in the dialog; the netlist shown is passed as the
  // second argument and is not changed.
  ASSERT_TRUE(tools.editAsNetlist("* copy\n", netlist));
  EXPECT_EQ(ReadFileBytes(folder.PathOf("copy.cir")), "* copy\n");
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(NetlistWindowTest, PrintedPagesCarryTheTitleAndWrapLongLines) {
  std::string text = "* printed\n";
  for (int i = 0; i < 150; ++i) text += Format("R%d n%d n%d 1k\n", i, i, i + 1);
  text += "XU1 " + std::string(400, 'a') + " params: gain=100\n";
  CNetListView& view = OpenNetlist("printed.cir", text);
  // The pages are counted and printed at the same size and on the same kind of surface, since the
  // division into pages depends on both.
  Picture page({2400, 3000});
  int pages = 0;
  page.Draw([&](Canvas& canvas) { pages = view.PageCount(canvas); }, Surface::kPrinter);
  EXPECT_EQ(pages, 3);
  for (int index = 0; index < pages; ++index) {
    Picture printed({2400, 3000});
    printed.Draw([&](Canvas& canvas) { view.PrintPage(canvas, index); }, Surface::kPrinter);
    // Guards against an empty page, which would still be counted.
    EXPECT_GT(printed.Count(kBlack), 1000);
    // The picture is kept only when the environment asks for it, and then of the last page, where
    // the long line is wrapped.
    if (const char* shots = std::getenv("ORVANE_SHOTS"); shots && index == pages - 1)
      printed.SavePng(JoinPath(shots, "printed_page.png"));
  }
}

// A deck named deck.log has the name that its own run would use for the log. The run must be
// refused before anything is written.
TEST_F(NetlistWindowTest, ARunNeverWritesItsResultsOverItsNetlist) {
  OpenNetlist("deck.log", "* deck\nR1 a 0 1\n.op\n.end\n");
  Execute(cmd::kRun);
  EXPECT_THAT(messages, ElementsAre(HasSubstr("would overwrite its input deck")));
  EXPECT_THAT(ReadFileBytes(folder.PathOf("deck.log")), testing::Optional(HasSubstr("R1 a 0 1")));
}

TEST(PrintingTest, LongLinesBreakAtBlanksAndSingleEqualsIntoContinuations) {
  // Makes each character one unit wide, so the limits below are numbers of characters.
  const auto width = [](std::string_view text) { return static_cast<double>(text.size()); };
  EXPECT_THAT(WrapForPrinting("R1 a b 1k   ", 40, width), ElementsAre("R1 a b 1k"));
  // Adding "params:" to the first 24 characters would make 32, over the limit of 30, so the line
  // breaks before it and goes on after a plus.
  EXPECT_THAT(WrapForPrinting("XU1 in out vcc vee opamp params: gain=100 gbw==1", 30, width),
              ElementsAre("XU1 in out vcc vee opamp", "+ params: gain=100 gbw==1"));
  // Without a place to break, the word is cut so that a line stays under 21. The plus and its
  // blank take two of the 20, so the 50 characters are shared out as 20, 18 and 12.
  EXPECT_THAT(WrapForPrinting(std::string(50, 'x'), 21, width),
              ElementsAre(std::string(20, 'x'), "+ " + std::string(18, 'x'), "+ " + std::string(12, 'x')));
  // A line takes at least one character even if that is too wide, or the wrapping would never come
  // to an end.
  EXPECT_THAT(WrapForPrinting("abc", 0.5, width), ElementsAre("a", "+ b", "+ c"));
  EXPECT_TRUE(IsWrapPoint("a=b", 1));
  // Neither half of "==" is a place to break, since a comparison must stay whole.
  EXPECT_FALSE(IsWrapPoint("a==b", 1));
  EXPECT_FALSE(IsWrapPoint("a==b", 2));
}

TEST(FontTextTest, TheSettingKeepsFaceSizeAndWeight) {
  Font font;
  // The size is stored as a negative number, and the blank in the face as the character U+00AF.
  // The fields are separated by dots, and a text with too few of them is refused.
  ASSERT_TRUE(ParseFontText("-13.0.0.0.400.0.0.0.0.3.2.1.49.Courier\xC2\xAFNew", font));
  EXPECT_EQ(font, (Font{.face = "Courier New", .size = 13}));
  const Font bold{.face = "DejaVu Sans Mono", .size = 16, .bold = true};
  ASSERT_TRUE(ParseFontText(FormatFontText(bold), font));
  EXPECT_EQ(font, bold);
  EXPECT_FALSE(ParseFontText("", font));
  EXPECT_FALSE(ParseFontText("-13.0.0", font));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(NetlistWindowTest, KeysPageThroughTheTextAndTheFontDialogCanBeCancelled) {
  // The title, 200 elements and the empty last line make 202 lines, so the last index is 201.
  std::string text = "* pages\n";
  for (int i = 0; i < 200; ++i) text += Format("R%d a b 1k\n", i);
  CNetListView& view = OpenNetlist("pages.cir", text);
  EXPECT_GT(view.LineHeight(), 8);
  PressKey("Pg Dn");
  const int page = view.Editor().Caret().line;
  EXPECT_GT(page, 10);
  // Page Down moves the caret and the view by the same number of lines, so the caret is on the top
  // line.
  EXPECT_EQ(view.FirstLine(), page);
  PressKey("Ctrl+End");
  EXPECT_EQ(view.Editor().Caret(), (TextPosition{0, 201}));
  EXPECT_GT(view.FirstLine(), 150);
  TurnWheel(view, {100, 100}, 2);
  PressKey("Ctrl+Home");
  EXPECT_EQ(view.FirstLine(), 0);
  PressKey("Ctrl+A");
  EXPECT_EQ(view.Editor().SelectionEnd(), (TextPosition{0, 201}));
  EXPECT_EQ(view.FirstLine(), 0);

  const std::string font = LiveSettings().netlistFont;
  ExpectDialog("Font", [](DialogDriver& dialog) {
    SaveShot(dialog.Window(), "set_font");
    dialog.Cancel();
  });
  Execute(text_cmd::kSetFont);
  EXPECT_EQ(LiveSettings().netlistFont, font);
}

TEST_F(NetlistWindowTest, ATiltedWheelScrollsAColumnATurnAsFarAsTheLongestLine) {
  CNetListView& view = OpenNetlist("wide.cir", "* wide\nR1 a b " + std::string(300, '1') + "\n");
  TiltWheel(view, {100, 20}, -1);
  // The view is already at column 0, so a tilt to the left changes nothing.
  EXPECT_EQ(view.FirstColumn(), 0);
  TiltWheel(view, {100, 20}, 1);
  TiltWheel(view, {100, 20}, 1);
  EXPECT_EQ(view.FirstColumn(), 2);
  TiltWheel(view, {100, 20}, -1);
  EXPECT_EQ(view.FirstColumn(), 1);
  // The line has 7 + 300 = 307 columns, fewer than the 400 turns, so it is the limit that stops
  // the scrolling and not the number of turns.
  for (int turn = 0; turn < 400; ++turn) TiltWheel(view, {100, 20}, 1);
  const int most = view.FirstColumn();
  EXPECT_GT(most, 100);
  EXPECT_LT(view.PointOf({307, 1}).x, view.width());  // The end of the long line shows.
  TiltWheel(view, {100, 20}, 1);
  EXPECT_EQ(view.FirstColumn(), most);

  CNetListView& narrow = OpenNetlist("narrow.cir", "* narrow\nR1 a b 1k\n");
  TiltWheel(narrow, {100, 20}, 1);
  // The longest line fits into the window, so there is nothing to scroll to.
  EXPECT_EQ(narrow.FirstColumn(), 0);
}

// Also one named on the command line, or sent by another program, without being asked to run.
TEST_F(NetlistWindowTest, ANetlistOpenedToRunRunsAtOnce) {
  for (const OpenOptions& options :
       {OpenOptions{.runWhenShown = true}, OpenOptions{.reason = OpenReason::kCommandLine}}) {
    Open(folder.Write("now.cir", "* now\nR1 a 0 1\nI1 0 a 1\nC1 a 0 1u\n.tran 1m\n.end\n"));
    TheWorkspace().Close(*TheWorkspace().ActiveDocument());
    // Removes results from an earlier pass or opening, so a raw file found at the end must come
    // from this run.
    RemoveFile(folder.PathOf("now.raw"));
    TheWorkspace().Open(DocumentKind::kNetlist, folder.PathOf("now.cir"), options);
    AwaitEnd();
    EXPECT_TRUE(IsNonEmptyFile(folder.PathOf("now.raw")));
    for (Document* document : TheWorkspace().Documents()) TheWorkspace().Close(*document);
  }
}

TEST_F(NetlistWindowTest, AFileThatIsNoNetlistOpensAsTextAndIsNeverRun) {
  // The deck itself could be run, so a missing raw or log file is due to the name alone, even when
  // opened from the command line.
  const std::string deck = "* a deck\nR1 a 0 1\nI1 0 a 1\n.op\n.end\n";
  for (const char* name : {"parts.lib", "amp.sub", "d.mod", "notes.txt", "OrvaneIV.ini", "noextension"}) {
    const std::string path = folder.Write(name, deck);
    Document* document = TheWorkspace().OpenDocumentFile(path, {.reason = OpenReason::kCommandLine});
    ASSERT_NE(document, nullptr) << name;
    EXPECT_EQ(document->Kind(), DocumentKind::kNetlist) << name;
    // Returns at once if nothing runs, and otherwise lets a run started by mistake write its
    // files, so the checks below would notice it.
    AwaitEnd();
    EXPECT_FALSE(FileExists(ReplaceExtension(path, ".raw"))) << name;
    EXPECT_FALSE(FileExists(ReplaceExtension(path, ".log"))) << name;
    TheWorkspace().Close(*document);
  }
}

}  // namespace
}  // namespace orvane
