/*
 * Drives whole simulations from a deck window to its waveform window and checks what they leave on
 * the screen, in the messages and on the disk. A test writes a deck into the test's folder, opens
 * it and starts the controller held by the deck's view. The run goes on in the background, so a
 * test waits for its points or its end before it looks at results. Settings are changed before the
 * run that they are to govern. Closing a document is part of what is tested, as it ends runs and
 * removes files, and it also ends the life of the controller in its view.
 */
#include "launch/control/run_controller.h"

#include <QDialog>
#include <QImage>

#include "foundation/format.h"
#include "foundation/text.h"
#include "plot/cursors.h"
#include "viewer/dialogs/save_traces_dialog.h"
#include "viewer/fft/waveform_fft.h"
#include "viewer/raw_doc.h"
#include "viewer/raw_view.h"
#include "viewer/waveform_template.h"
#include "window_kit/dialog_driver.h"
#include "window_kit/note_document.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Has no .end, which StartRun adds after the cards of the test. The time constant is 1k * 1u = 1
// ms, the period of the sine.
constexpr const char* kCircuit = "* rc\nV1 in 0 SINE(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n";
// 1000 s in steps of at most 1 us make 10^9 points or more, so a test can count on the run still
// going when it pauses, halts or closes it.
constexpr const char* kEndless = ".tran 0 1000 0 1u\n";

// Runs the file that it shows.
class DeckView : public NoteView, private RunHost {
 public:
  // The view hands itself over twice, as it plays both parts that the controller asks for: it is a
  // NoteView and, privately, the RunHost that the controller calls back.
  explicit DeckView(Document& document) : NoteView(document), runs(*this, *this, {.ownsWaveformWindow = true}) {}

  RunController runs;
  int logsShown = 0;
  std::string netlist;  // Where the netlist is written, when that is not the document itself.

 private:
  // An empty path stands for the usual case, in which the document's own file is the netlist.
  std::optional<std::string> PrepareNetlist() override { return netlist.empty() ? GetDocument().Path() : netlist; }
  void ShowErrorLog() override { ++logsShown; }
};

// Passes the closing of the document on to the controller, which the tests of cancelling and
// clean-up depend on. The cast holds because the fixture registers this document together with
// DeckView.
class DeckDocument : public NoteDocument {
  void OnClose() override { static_cast<DeckView*>(GetView())->runs.OnDocumentClosed(); }
};

class RunControllerTest : public WindowTest {
 protected:
  RunControllerTest() {
    DocumentTemplate deck = NoteTemplate<DeckView>(DocumentKind::kNetlist);
    // The template still makes the views; just the document is replaced, so that OnClose reaches
    // the controller.
    deck.makeDocument = [] { return std::make_unique<DeckDocument>(); };
    Start({deck, WaveformTemplate()});
  }
  // Runs before the base class is destroyed, so no simulation thread outlives the windows and the
  // folder that belong to it.
  ~RunControllerTest() override { SimulationThread::FinishAll(); }

  // Returns as soon as the run is started, without waiting. With ".tran 1m\n" the deck is the
  // circuit, that card and .end. The reference points into the deck's view, so it is good just
  // until that document closes.
  RunController& StartRun(const std::string& cards, const std::string& name = "rc.cir") {
    Open(folder.Write(name, kCircuit + cards + ".end\n"));
    RunController& runs = ActiveView<DeckView>().runs;
    runs.Run();
    return runs;
  }
  // Writes the deck "rerun.cir" and runs it to its end; the deck opens at its first run.
  RunController& RunDeck(const std::string& text) {
    const std::string path = folder.Write("rerun.cir", text);
    // A second call finds the document open and so gets the same controller, which is what makes
    // it a rerun; the file below it has already been rewritten with the new text.
    if (!TheWorkspace().FindOpenDocument(path)) Open(path);
    RunController& runs = static_cast<DeckView*>(TheWorkspace().FindOpenDocument(path)->GetView())->runs;
    runs.Run();
    AwaitEnd();
    return runs;
  }
  // The waveform window has to go first: runs lives in the view of the deck and is gone once the
  // deck is closed.
  void CloseDeck(RunController& runs) {
    TheWorkspace().Close(*runs.WaveformDocument());
    TheWorkspace().Close(*TheWorkspace().FindOpenDocument(folder.PathOf("rerun.cir")));
  }
  // Covers the runs of all controllers, not of one. A failed ASSERT leaves just this helper, and
  // the test goes on after it.
  static void AwaitEnd() {
    ASSERT_TRUE(WaitFor([] { return !RunController::AnyIsRunning(); }));
  }
  // Waveform() is null until the run has data, hence the first check. The comparison is strict:
  // with the default 0 it waits for a first point, and with the present count it waits for growth.
  static void AwaitPoints(const RunController& runs, int64_t above = 0) {
    ASSERT_TRUE(WaitFor([&] { return runs.Waveform() && runs.Waveform()->PointCount() > above; }));
  }
};

TEST_F(RunControllerTest, TheResultsOpenBesideTheSourceAndASecondRunReusesTheWindow) {
  for (const bool marching : {true, false}) {
    LiveSettings().marchingWaveforms = marching;
    // Both decks are written to rc.cir, so the second run starts from the same document and the
    // count of two shows that no further window was opened.
    RunController& runs = StartRun(marching ? ".tran 5m\n" : ".dc V1 0 1 0.1\n");
    AwaitEnd();
    ASSERT_EQ(TheWorkspace().Documents().size(), 2);
    // The sweep from 0 to 1 by 0.1 has 11 points, the transient another number. A window still
    // showing the first run would fail the second pass.
    EXPECT_EQ(runs.Waveform()->PointCount() == 11, !marching);
  }
  EXPECT_THAT(messages, IsEmpty());
  EXPECT_TRUE(IsEnabled(cmd::kViewErrorLog));
}

TEST_F(RunControllerTest, WaveformsMarchUntilPausedOrHalted) {
  RunController& runs = StartRun(kEndless);
  AwaitPoints(runs);
  // The count is taken once, before the wait, so this returns when the waveform has grown past it.
  AwaitPoints(runs, runs.Waveform()->PointCount());
  Execute(cmd::kMarchingPause);
  Execute(cmd::kMarchingStart);
  AwaitPoints(runs, runs.Waveform()->PointCount());

  Execute(cmd::kPause);
  EXPECT_FALSE(IsEnabled(cmd::kHalt));
  EXPECT_TRUE(WaitFor([] { return GetStatusText() == "<< Simulation Paused >>"; }));
  // Halt is disabled during the pause, so the run is resumed before it is halted. What was
  // computed up to then stays in the window.
  Execute(cmd::kRun);
  Execute(cmd::kHalt);
  AwaitEnd();
  EXPECT_TRUE(runs.Waveform());
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(RunControllerTest, AMarchingRunEndsWithThePictureOfItsFile) {
  for (const char* steps : {"", ".step param x 1 3 1\n"}) {
    // 20 ms in steps of at most 20 ns are at least a million points, which leaves time to add the
    // trace while the run still marches.
    RunController& runs = StartRun(std::string(".tran 0 20m 0 20n\n") + steps, *steps ? "stepped.cir" : "plain.cir");
    AwaitPoints(runs);
    ASSERT_TRUE(runs.Waveform()->ProbeTraceName("V(out)"));
    AwaitEnd();
    auto& waveform = dynamic_cast<CRawDoc&>(*runs.WaveformDocument());
    const Picture marched = Grab(*waveform.GetView());
    // The sweep of x over 1, 2, 3 lists three steps; a plain run lists none, not one.
    EXPECT_EQ(waveform.Steps().steps.size(), *steps ? 3 : 0);
    // Reads the finished file afresh into the same window. Equal images show that the points drawn
    // piece by piece add up to what the file holds.
    ASSERT_TRUE(waveform.ReopenRawFile(runs.RawPath()));
    EXPECT_TRUE(Grab(*waveform.GetView()).Image() == marched.Image());
  }
}

// Changing a part and running again keeps the measurement: the cursor stays on its trace and reads the new run,
// unless the trace is gone.
TEST_F(RunControllerTest, CursorsAndTheirReadoutLiveThroughARerun) {
  // The two texts are the parts before and after the change; kept tells whether V(out) still
  // exists in the second.
  struct Case {
    const char* first;
    const char* second;
    bool kept;
  };
  const std::string sine = "V1 in 0 SINE(0 1 1k)\n.tran 5m\n";
  // In order: R1 doubled; the steps 1k, 2k, 3k cut to 2k, 3k; a node added ahead of out, with 2k
  // in all; and out renamed to mid, so that the trace has nothing left to show.
  const Case cases[] = {
      {"R1 in out 1k\nC1 out 0 1u\n", "R1 in out 2k\nC1 out 0 1u\n", true},
      {"R1 in out {r}\nC1 out 0 1u\n.step param r 1k 3k 1k\n", "R1 in out {r}\nC1 out 0 1u\n.step param r 2k 3k 1k\n",
       true},
      {"R1 in out 1k\nC1 out 0 1u\n", "R1 in mid 1k\nR2 mid out 1k\nC1 out 0 1u\n", true},
      {"R1 in out 1k\nC1 out 0 1u\n", "R1 in mid 1k\nC1 mid 0 1u\n", false},
  };
  for (const bool marching : {false, true}) {
    LiveSettings().marchingWaveforms = marching;
    for (const Case& run : cases) {
      SCOPED_TRACE(std::string(marching ? "marching, " : "") + run.second);
      RunController& runs = RunDeck("* rerun\n" + sine + run.first + ".end\n");
      auto& view = static_cast<CRawView&>(*runs.WaveformDocument()->GetView());
      ASSERT_TRUE(runs.Waveform()->ProbeTraceName("V(out)"));
      view.FinishDrawing();
      AttachCursor(view.Stack(), 0, 0, 0);
      // The cursor was attached directly on the stack, not with the mouse, so the view has to be
      // told before the readout can be expected on the screen.
      view.Pointing().CursorsChanged();
      // A copy, since the rerun changes the cursor in place; after, below, is a reference to the
      // new state.
      const PlotCursor before = view.Stack().ActivePane().cursors[0];
      ASSERT_TRUE(before.attached);
      const auto readoutShown = [&] { return view.Pointing().Readout().Real()->Window().isVisible(); };
      ASSERT_TRUE(readoutShown());

      RunDeck("* rerun\n" + sine + run.second + ".end\n");
      view.FinishDrawing();
      // The rerun must reuse the view itself, not just the document; the references to view below
      // rest on this.
      ASSERT_EQ(runs.WaveformDocument()->GetView(), &view);
      const PlotCursor& after = view.Stack().ActivePane().cursors[0];
      EXPECT_EQ(readoutShown(), run.kept);
      // The position in the table, 0 to 3. It is the same in both passes, so the pictures of the
      // marching pass take the names of the earlier ones.
      const int index = static_cast<int>(&run - cases);
      SaveShot(*view.window(), Format("rerun_%d", index));
      if (run.kept) SaveShot(*view.Pointing().Readout().Real()->Window().window(), Format("rerun_readout_%d", index));
      if (run.kept) {
        ASSERT_TRUE(after.attached);
        EXPECT_EQ(view.Stack().ActivePane().traces[after.trace].text, "V(out)");
        EXPECT_DOUBLE_EQ(after.abscissa, before.abscissa);
        // An unchanged value would mean that the cursor still reads the old run: the abscissa is
        // the same, but the resistance or the steps differ.
        EXPECT_GT(std::abs(after.value - before.value), 0.01);
      } else {
        EXPECT_FALSE(after.attached);
      }
      CloseDeck(runs);
    }
  }
}

// The same for every kind of data that a waveform window shows: a cursor on a trace that the rerun still has stays
// there and reads the new values, in the readout too. An FFT of a transient is a window of its own, which a rerun
// of the transient leaves as it is.
TEST_F(RunControllerTest, CursorsLiveThroughARerunOfEveryKindOfData) {
  struct Case {
    const char* kind;
    const char* first;
    const char* second;
    const char* trace;
    bool changes;  // The rerun reads another value at the cursor.
    // Puts the cursor on a spectrum made from the run instead of on the run's own window.
    bool fft = false;
  };
  // The load gives R1 an effect at DC too: V(out) is 10/11 = 0.909 V with 1k and 10/12 = 0.833 V
  // with 2k. Without it, out would follow in whatever R1 is, and the DC sweep could show no
  // change.
  const std::string load = "V1 in 0 DC 1 AC 1 SINE(0 1 1k)\nRL out 0 10k\n";
  const Case cases[] = {
      {"AC, R1 changed", "R1 in out 1k\nC1 out 0 1u\n.ac dec 50 10 100k\n",
       "R1 in out 2k\nC1 out 0 1u\n.ac dec 50 10 100k\n", "V(out)", true},
      {"AC, R1 unchanged", "R1 in out 1k\nC1 out 0 1u\n.ac dec 50 10 100k\n",
       "R1 in out 1k\nC1 out 0 1u\n.ac dec 50 10 100k\n", "V(out)", false},
      {"stepped AC, fewer steps", "R1 in out 1k\nC1 out 0 {c}\n.step param c list 1u 2u 3u\n.ac dec 50 10 100k\n",
       "R1 in out 2k\nC1 out 0 {c}\n.step param c list 1u 2u\n.ac dec 50 10 100k\n", "V(out)", true},
      {"noise", "R1 in out 1k\nC1 out 0 1u\n.noise V(out) V1 dec 10 10 100k\n",
       "R1 in out 2k\nC1 out 0 1u\n.noise V(out) V1 dec 10 10 100k\n", "V(onoise)", true},
      {"DC sweep", "R1 in out 1k\nC1 out 0 1u\n.dc V1 0 1 0.1\n", "R1 in out 2k\nC1 out 0 1u\n.dc V1 0 1 0.1\n",
       "V(out)", true},
      {"stepped operating point", "R1 in out {r}\nC1 out 0 1u\n.step param r list 1k 2k 4k\n.op\n",
       "R1 in out {r}\nC1 out 0 1u\n.step param r list 1k 4k\n.op\n", "V(out)", true},
      {"FFT of a transient", "R1 in out 1k\nC1 out 0 1u\n.tran 5m\n", "R1 in out 2k\nC1 out 0 1u\n.tran 5m\n", "V(out)",
       false, true},
  };
  for (const bool marching : {false, true}) {
    LiveSettings().marchingWaveforms = marching;
    for (const Case& run : cases) {
      SCOPED_TRACE(std::string(marching ? "marching, " : "") + run.kind);
      RunController& runs = RunDeck("* rerun\n" + load + run.first + ".end\n");
      ASSERT_TRUE(runs.Waveform()->ProbeTraceName(run.trace));
      Document* shown = runs.WaveformDocument();
      if (run.fft) {
        CRawData& data = dynamic_cast<CRawDoc&>(*shown).Data();
        const std::string path = FftFilePath(runs.RawPath());
        // The spectrum covers the whole 5 ms of the .tran card and goes to a file of its own,
        // which is then opened like any other document.
        ASSERT_TRUE(
            WriteSpectra(data, {.variables = {*data.FindVariable(run.trace)}, .points = 1024, .end = 5e-3}, path));
        shown = TheWorkspace().OpenDocumentFile(path);
        ASSERT_TRUE(shown);
      }
      auto& view = static_cast<CRawView&>(*shown->GetView());
      view.FinishDrawing();
      AttachCursor(view.Stack(), 0, 0, 0);
      view.Pointing().CursorsChanged();
      const PlotCursor before = view.Stack().ActivePane().cursors[0];
      ASSERT_TRUE(before.attached);
      const CursorReadoutWindows& readouts = view.Pointing().Readout();
      // Complex data has a readout window separate from that of real data, so the data decides
      // which one is watched.
      FormDialog* const readout = view.Stack().Data().IsComplex() ? readouts.Complex() : readouts.Real();
      ASSERT_TRUE(readout && readout->Window().isVisible());
      // Kept as text because the same window is read again after the rerun.
      const std::string readBefore = DialogDriver(*readout->Window().window()).AllLabels();

      RunDeck("* rerun\n" + load + run.second + ".end\n");
      view.FinishDrawing();
      // Reads as two claims: without an FFT the rerun comes back in this view, and with one the
      // run's window is a different view from the one watched.
      ASSERT_EQ(runs.WaveformDocument()->GetView() == &view, !run.fft);
      const PlotCursor& after = view.Stack().ActivePane().cursors[0];
      ASSERT_TRUE(after.attached);
      EXPECT_EQ(view.Stack().ActivePane().traces[after.trace].text, run.trace);
      EXPECT_DOUBLE_EQ(after.abscissa, before.abscissa);
      EXPECT_TRUE(readout->Window().isVisible());
      const std::string readAfter = DialogDriver(*readout->Window().window()).AllLabels();
      if (run.changes) {
        EXPECT_NE(after.value, before.value);
        EXPECT_NE(readAfter, readBefore);
      } else {
        EXPECT_DOUBLE_EQ(after.value, before.value);
        EXPECT_EQ(readAfter, readBefore);
      }
      // "AC, R1 changed" becomes "AC_R1_changed": blanks turn into underscores, then the comma is
      // dropped.
      const std::string shot = ReplaceAll(ReplaceAll(run.kind, " ", "_"), ",", "");
      SaveShot(*view.window(), "rerun_" + shot);
      SaveShot(*readout->Window().window(), "rerun_readout_" + shot);
      // CloseDeck knows just the run's window and the deck, so the spectrum is closed here, before
      // the next case.
      if (run.fft) TheWorkspace().Close(*shown);
      CloseDeck(runs);
    }
  }
}

TEST_F(RunControllerTest, ClosingTheWaveformWindowStopsTheRun) {
  RunController& runs = StartRun(kEndless);
  AwaitPoints(runs);
  TheWorkspace().Close(*runs.WaveformDocument());
  // runs is still good here, as the deck that holds it stays open; it is the one document counted
  // below.
  AwaitEnd();
  EXPECT_EQ(TheWorkspace().Documents().size(), 1);
}

TEST_F(RunControllerTest, ClosingTheSourceCancelsCleansUpAndFreesTheEngineAtOnce) {
  LiveSettings().autoDeleteRawFiles = AskChoice::kYes;
  AwaitPoints(StartRun(kEndless, "long.cir"));
  Open(folder.Write("other.cir", ""));
  // The active document is other.cir, which has no run of its own: Run is disabled because the
  // engine is busy with long.cir.
  EXPECT_FALSE(IsEnabled(cmd::kRun));
  TheWorkspace().Close(*TheWorkspace().FindOpenDocument(folder.PathOf("long.cir")));

  // Started with no wait after the close, so it works only if closing has already freed the
  // engine.
  RunController& next = StartRun(".tran 1m\n");
  AwaitEnd();
  EXPECT_TRUE(next.Waveform());
  EXPECT_FALSE(FileExists(folder.PathOf("long.raw")));
  // Just the raw files were set to be deleted, so the log of the cancelled run stays.
  EXPECT_TRUE(FileExists(folder.PathOf("long.log")));
}

TEST_F(RunControllerTest, EscapeEndsASweepAfterThePresentStep) {
  // 10000 steps of at least 20000 points each, far too long to end before the key is pressed.
  RunController& runs = StartRun(".step param x 1 10000 1\n.tran 0 20m 0 1u\n");
  ASSERT_TRUE(WaitFor([] { return GetStatusText().ends_with("(Press ESC to quit)"); }));
  EXPECT_THAT(GetStatusText(), HasSubstr("/10000] "));
  PressKey("ESC");
  AwaitEnd();
  // The steps finished before the key are kept, and the result still counts as a sweep.
  EXPECT_TRUE(runs.Waveform()->IsStepped());
}

TEST_F(RunControllerTest, AFailureIsShownAndANetlistIsNeverItsOwnOutput) {
  StartRun("X1 in out nothing\n.tran 1m\n");
  AwaitEnd();
  // The log of a deck called rc.log would be rc.log again, so the run is refused. The text read
  // back below shows that the deck was not touched.
  StartRun(".tran 1m\n", "rc.log");
  EXPECT_THAT(messages, ElementsAre(HasSubstr("nothing"), HasSubstr("would overwrite its input")));
  EXPECT_THAT(folder.Read("rc.log"), HasSubstr("R1 in out"));
  EXPECT_TRUE(IsEnabled(cmd::kRun));
}

// The results of a run, and the clean-up when its document closes, leave alone the files that the netlist reads.
TEST_F(RunControllerTest, NeitherARunNorItsCleanUpTakesAFileThatTheNetlistReads) {
  LiveSettings().autoDeleteRawFiles = AskChoice::kYes;
  LiveSettings().autoDeleteLogFiles = AskChoice::kYes;
  const std::string parts = "R2 out 0 1k\n";
  folder.Write("rc.log", parts);
  // The log of rc.cir would be the included rc.log. Both kinds of clean-up are on, so the file
  // must survive first the run and then the closing.
  StartRun(".include rc.log\n.tran 1m\n");
  AwaitEnd();
  EXPECT_THAT(messages, ElementsAre(HasSubstr("would overwrite its input")));
  TheWorkspace().Close(*TheWorkspace().FindOpenDocument(folder.PathOf("rc.cir")));
  EXPECT_EQ(folder.Read("rc.log"), parts);
}

TEST_F(RunControllerTest, TheRunWaitsForTheChoiceOfWhatToSave) {
  RunController& runs = StartRun(".save dialogbox\n.tran 1m\n");
  ASSERT_TRUE(WaitFor([&] { return runs.SaveTracesDialog(); }));
  EXPECT_TRUE(runs.SaveTracesDialog()->SelectByName("V(out)", false));
  OpenDialog("Select Saved Waveforms").Ok();
  AwaitEnd();
  // The two variables are the time and V(out), the one selected.
  EXPECT_THAT(folder.Read("rc.raw"), HasSubstr("No. Variables: 2"));

  runs.Run();
  ASSERT_TRUE(WaitFor([&] { return runs.SaveTracesDialog(); }));
  // Closes the deck while its second run still waits for the choice; FinishAll must then come back
  // without an answer to the dialog.
  Execute(cmd::kClose);
  SimulationThread::FinishAll();
}

// As when the netlist could not be written beside the document, and went to the folder of temporary files.
TEST_F(RunControllerTest, TheResultsOfANetlistWrittenElsewhereStayWithTheDocument) {
  Open(folder.Write("sheet/rc.cir", ""));
  DeckView& view = ActiveView<DeckView>();
  // The document is empty, so the results can come just from this netlist, yet they must take the
  // document's folder and name.
  view.netlist = folder.Write("temporary/tmp7.net", std::string(kCircuit) + ".tran 1m\n.end\n");
  view.runs.Run();
  AwaitEnd();
  EXPECT_TRUE(IsNonEmptyFile(folder.PathOf("sheet/rc.raw")));
  EXPECT_TRUE(IsNonEmptyFile(folder.PathOf("sheet/rc.log")));
  EXPECT_FALSE(FileExists(folder.PathOf("temporary/tmp7.raw")));
}

// Results that can't be written beside the source are temporary, and go with everything saved beside them.
TEST_F(RunControllerTest, TemporaryResultsAndTheirPlotSettingsGoWhenTheSourceCloses) {
  LiveSettings().tempFileDirectory = folder.PathOf("temporary");
  ASSERT_TRUE(MakeFolders(folder.PathOf("temporary")));
  ASSERT_TRUE(MakeFolders(folder.PathOf("rc.raw")));  // A folder where the results would go: not writable.
  RunController& runs = StartRun(".tran 1m\n");
  AwaitEnd();
  // A copy, since the controller goes with the document that is closed below.
  const std::string raw = runs.RawPath();
  ASSERT_TRUE(raw.starts_with(folder.PathOf("temporary/"))) << raw;
  EXPECT_TRUE(IsNonEmptyFile(raw));
  const std::string plotSettings = ReplaceExtension(raw, ".plt");
  // Stands for settings saved from the waveform window: the same name as the results, with another
  // extension.
  ASSERT_TRUE(SaveFile(plotSettings, "[Transient Analysis]\n"));
  TheWorkspace().Close(*TheWorkspace().FindOpenDocument(folder.PathOf("rc.cir")));
  SimulationThread::FinishAll();
  EXPECT_FALSE(FileExists(raw));
  EXPECT_FALSE(FileExists(plotSettings));
}

TEST_F(RunControllerTest, RunFilesGoToTheFolderOfTheSettings) {
  LiveSettings().useRawTempDir = true;
  // Neither folder exists yet, so the run has to make both.
  LiveSettings().rawTempDir = folder.PathOf("new/runs");
  StartRun(".tran 1m\n");
  AwaitEnd();
  EXPECT_TRUE(IsNonEmptyFile(folder.PathOf("new/runs/rc.raw")));
  EXPECT_TRUE(IsNonEmptyFile(folder.PathOf("new/runs/rc.log")));
}

}  // namespace
}  // namespace orvane
