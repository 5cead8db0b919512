/*
 * Runs simulations from a schematic window and checks what clicking, dragging and hovering on the
 * sheet then offer. A typical test opens a sheet made from text, runs it, sends mouse input at
 * sheet coordinates and reads the outcome from the status hint or from the traces of the linked
 * waveform window. Many circuits build on 10V over 1k and 3k, so the expected numbers can be
 * worked out by hand: 2.5mA, 7.5V at OUT and 6.25mW in R1. Doc() and Sheet() follow the active
 * document, so opening a block or closing a sheet changes what they refer to.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QListWidget>
#include <QPlainTextEdit>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/instance.h"
#include "schematic/kit/schematic_test.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Places on the divider.
constexpr SheetPoint kInWire{64, 16};
// Lies 4 units beside x = 128, where OUT is labelled, so a click here also needs the wire to be
// found from close by.
constexpr SheetPoint kOutWire{132, 108};
constexpr SheetPoint kGround{128, 216};
constexpr SheetPoint kR1{128, 56};

const std::string kTransient = kDividerCircuit + "FLAG 0 16 in\n" + DirectiveText(".tran 1m");
// Runs to 1e6 seconds in steps of at most 1u, so it will not finish within a test; whoever starts
// it has to halt it or close its sheet.
const std::string kEndless =
    ReplaceAll(kDividerCircuit, "Value 10", "Value SINE(0 1 1k)") + DirectiveText(".tran 0 1e6 0 1u");

class RunAndProbe : public SchematicTest {
 protected:
  // A run must have linked a waveform first, since the pointer is null without one, as after a
  // cancelled run.
  CRawDoc& Waveform() const { return *Window().Runs().LinkedWaveform(); }
  const std::vector<PlotTrace>& Traces() const {
    return static_cast<CRawView*>(Waveform().GetView())->Stack().ActivePane().traces;
  }

  // Each trace with its value at the end.
  std::vector<std::string> Plotted() const {
    // A trace holds text, so it is compiled against the run's data, then the raw traces are
    // loaded, then the last point is evaluated. There must be at least one point, or the index is
    // -1. Four significant digits keep small numerical errors out of the strings compared.
    std::vector<std::string> plotted;
    CRawData& data = Waveform().Data();
    for (const PlotTrace& trace : Traces()) {
      RealWaveExpr expression;
      expression.Compile(trace.text, data);
      data.LoadRawTraces();
      double value = 0;
      expression.EvaluatePoints(data.PointCount() - 1, {&value, 1});
      plotted.push_back(Format("%s = %.4g", trace.text, value));
    }
    return plotted;
  }

  void AwaitPoints() {
    // A failed ASSERT leaves this helper and not the test that called it.
    ASSERT_TRUE(WaitFor([&] { return Window().Runs().PlottableWaveform() != nullptr; }));
  }
};

TEST_F(RunAndProbe, TheOperatingPointShowsInFlagsAndHints) {
  OpenSheet(kDivider + "DATAFLAG 128 112 \"\"\n");
  EXPECT_EQ(ShownTextOf(Sheet().dataFlags[0]), "???");
  RunOperatingPoint();
  // The flag's own expression is empty, so it shows the voltage of the place it sits on: 10V * 3k
  // / (1k + 3k).
  EXPECT_EQ(ShownTextOf(Sheet().dataFlags[0]), "7.5V");
  EXPECT_EQ(HintAt(kInWire), "This is node N001.  DC operating point: V(n001) = 10V");
  EXPECT_EQ(HintAt(kR1), "Right click to edit R1.  DC operating point: I(R1) = 2.5mA   Dissipation=6.25mW");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&Window(), &leave);
  EXPECT_EQ(GetStatusText(), "");

  // A drag from OUT to the input wire leaves a data flag that shows the voltage at its own place
  // less V(out): 10V - 7.5V.
  DragBetween({134, 96}, kInWire);
  EXPECT_EQ(Sheet().dataFlags.back().expression, "$-V(out)");
  EXPECT_EQ(ShownTextOf(Sheet().dataFlags.back()), "2.5V");
  ClickAt({32, 16});
  ClickAt({32, 16});
  EXPECT_EQ(ShownTextOf(Sheet().dataFlags.back()), "10V");
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(RunAndProbe, ClicksPlotVoltagesCurrentsAndPowers) {
  OpenSheet(kTransient);
  EXPECT_EQ(HintAt(kOutWire), "This is node OUT.");
  RunToEnd();
  EXPECT_EQ(HintAt(kOutWire), "Click to plot V(OUT).  DC operating point: V(out) = 7.5V");
  EXPECT_EQ(Window().GetPointer(), Pointer::kVoltageProbe);
  ClickAt(kOutWire);
  EXPECT_THAT(Plotted(), Contains("V(out) = 7.5"));
  // A drag plots the voltage where it begins less that where it ends: 10 - 7.5 here, and 0 - 7.5
  // when it begins at ground.
  DragBetween(kInWire, kOutWire);
  EXPECT_THAT(Plotted(), Contains("V(in,OUT) = 2.5"));
  DragBetween(kGround, kOutWire);
  EXPECT_THAT(Plotted(), Contains("-V(OUT) = -7.5"));
  ClickAt(kR1);
  EXPECT_THAT(Plotted(), Contains("I(R1) = 0.0025"));
  EXPECT_EQ(Window().GetPointer(), Pointer::kCurrentDown);
  ClickAt(kR1, kAlt);
  EXPECT_THAT(Plotted(), Contains("V(in,OUT)*I(R1) = 0.00625"));
  // Five different expressions have been asked for by now; after the Ctrl click on R1 the pane
  // holds four traces.
  ClickAt(kR1, kCtrl);
  EXPECT_EQ(Traces().size(), 4U);
  // Alt on a wire asks for the current through it, which here is that of R1.
  ClickAt(kInWire, kAlt);
  EXPECT_THAT(Plotted(), Contains("I(R1) = 0.0025"));
  EXPECT_THAT(messages, IsEmpty());
}

// The measurement of the first steps: a cursor put on V(out) by a click on its name reads the new waveform after R1
// is changed and the sheet runs again.
TEST_F(RunAndProbe, ACursorReadsTheNewRunAfterAPartIsChanged) {
  OpenSheet(ReplaceAll(kDividerCircuit, "Value 10", "Value SINE(0 1 1k)") + DirectiveText(".tran 5m"));
  RunToEnd();
  ClickAt(kOutWire);
  CAscDoc& sheet = Doc();
  auto& view = static_cast<CRawView&>(*Waveform().GetView());
  // The legend's position comes from the layout of the drawn pane, so drawing has to finish before
  // the label is located and clicked.
  view.FinishDrawing();
  const CPlotPane& pane = view.Stack().ActivePane();
  const PixelPoint label = pane.layout.LegendPosition(0);
  Click(view, {label.x, label.y + pane.layout.traceLabel.height / 2});
  ASSERT_TRUE(pane.cursors[0].attached);
  // Kept as copies, since pane refers to live state that the next run changes. For the same reason
  // the cursor is fetched anew after that run.
  const double abscissa = pane.cursors[0].abscissa;
  const double before = pane.cursors[0].value;
  const QWidget& readout = view.Pointing().Readout().Real()->Window();
  ASSERT_TRUE(readout.isVisible());

  TheWorkspace().Activate(sheet);
  sheet.Edit([](SchematicSheet& edited) { edited.instances[1].attrs.SetValue(AttrIds().value, "2k"); });
  RunToEnd();
  view.FinishDrawing();
  ASSERT_EQ(Waveform().GetView(), &view);
  const PlotCursor& after = view.Stack().ActivePane().cursors[0];
  ASSERT_TRUE(after.attached);
  EXPECT_EQ(view.Stack().ActivePane().traces[after.trace].text, "V(out)");
  // The source is a sine, so the two values differ by the divider's ratio alone just when the
  // cursor has stayed at the same time.
  EXPECT_DOUBLE_EQ(after.abscissa, abscissa);
  // The divider takes 3/4 of the source with R1 = 1k, and 3/5 with 2k.
  EXPECT_NEAR(after.value, before * 0.6 / 0.75, 1e-3);
  EXPECT_TRUE(readout.isVisible());
}

TEST_F(RunAndProbe, AReferenceMakesEveryVoltageADifference) {
  constexpr SheetPoint kGroundWire{128, 232};
  OpenSheet(kTransient + "WIRE 128 208 128 256\n");
  RunToEnd();
  EXPECT_EQ(HintAt(kGroundWire), "This is ground.");
  // The command changes what the next click does, as the hint tells. Once OUT is the reference,
  // ground itself is worth plotting, as 0 - 7.5.
  Execute(sch_cmd::kSetProbeReference);
  EXPECT_EQ(HintAt(kOutWire), "Click to make node OUT the reference node.");
  ClickAt(kOutWire);
  EXPECT_EQ(HintAt(kGroundWire), "Click to plot -V(OUT).");
  ClickAt(kInWire);
  EXPECT_THAT(Plotted(), Contains("V(in,OUT) = 2.5"));
  ClickAt(kGround);
  EXPECT_THAT(Plotted(), Contains("-V(OUT) = -7.5"));
  // Dragging from OUT to ground leads back to plain voltages: the input is V(in) again and not
  // V(in,OUT).
  DragBetween(kOutWire, kGround);
  ClickAt(kInWire);
  EXPECT_THAT(Plotted(), Contains("V(in) = 10"));
}

TEST_F(RunAndProbe, InsideABlockAPartOffersItsCurrentAndPowerAsAtTheTop) {
  // The block's symbol and sheet must be in the folder before the sheet that places the block is
  // opened.
  folder.Write("half.asy", BlockSymbolText({"top"}));
  folder.Write("half.asc", LabelledResistor(0, "R1", "top", "b") + LabelledResistor(160, "R2", "b", "0"));
  OpenSheet(kTransient + PartText("half", 320, 0, "X2") + "FLAG 320 0 in\n");
  RunToEnd();
  // Opens the block's sheet, so Doc() and the hints below are about the inside of X2. Two equal
  // resistors share 10V there, and 5V at 5mA is 25mW.
  DoubleClick(Window(), PixelOf({380, 100}));
  ASSERT_EQ(Doc().Title(), "half.asc -- Instance: X2");
  EXPECT_EQ(HintAt({0, 56}),
            "Left-click to plot I(X2:R1).  Right click to edit.  DC operating point: I(x2:R1) = 5mA   Dissipation=25mW");
  EXPECT_THAT(HintAt({0, 56}, kAlt), HasSubstr("Left-click to plot X2:R1 dissipation: V(in,X2:b)*I(X2:R1)"));
  EXPECT_THAT(HintAt({0, 0}), HasSubstr("DC operating point: V(in) = 10V"));
}

TEST_F(RunAndProbe, ABlockProbesIntoTheRunOfItsTopSheet) {
  // Set before the run, because the probes inside the block read voltages and currents that the
  // run has to save.
  LiveSettings().saveSubcircuitNodeVoltages = LiveSettings().saveSubcircuitDeviceCurrents = true;
  folder.Write("half.asy", BlockSymbolText({"top"}));
  folder.Write("half.asc", LabelledResistor(0, "R1", "top", "b") + LabelledResistor(160, "R2", "b", "0"));
  OpenSheet(kTransient + PartText("half", 320, 0, "X2") + "FLAG 320 0 in\n");
  RunToEnd();
  ClickAt({322, 2});
  EXPECT_THAT(Plotted(), Contains("Ix(X2:top) = 0.005"));

  DoubleClick(Window(), PixelOf({380, 100}));
  ASSERT_EQ(Doc().Title(), "half.asc -- Instance: X2");
  ClickAt({0, 56}, kAlt);
  EXPECT_THAT(Plotted(), Contains("V(in,X2:b)*I(X2:R1) = 0.025"));

  // Instance 1 of the block is R2. With 1k + 4k over 10V the current is 2mA and R1 has 2V, so the
  // plotted power falls from 0.025 to 0.004. The run is started from the block's sheet and leaves
  // the top sheet active.
  Doc().Edit([](SchematicSheet& sheet) { sheet.instances[1].attrs.SetValue(AttrIds().value, "4k"); });
  RunToEnd();
  EXPECT_EQ(Doc().Title(), "sheet.asc");
  EXPECT_THAT(Plotted(), Contains("V(in,X2:b)*I(X2:R1) = 0.004"));
}

// Neither the netlist of a window nor the results of its run replace a sheet or a symbol of the hierarchy.
TEST_F(RunAndProbe, NoFileOfARunIsWrittenOverItsSheetsOrSymbols) {
  const std::string symbol = folder.Write("half.asy", BlockSymbolText({"top"}));
  const std::string block = folder.Write("half.asc", LabelledResistor(0, "R1", "top", "0"));
  OpenSheet(kTransient + PartText("half", 320, 0, "X2") + "FLAG 320 0 in\n");
  const std::string symbolText = folder.Read("half.asy");
  const std::string blockText = folder.Read("half.asc");
  const std::pair<const char*, const std::string*> cases[] = {
      {"sheet.raw", &block}, {"sheet.log", &symbol}, {"sheet.net", &symbol}};
  for (const auto& [output, target] : cases) {
    // symlink fails when its name is taken, so what the round before left has to go first.
    for (const char* made : {"sheet.net", "sheet.raw", "sheet.op.raw", "sheet.log"}) RemoveFile(folder.PathOf(made));
    ASSERT_EQ(symlink(target->c_str(), folder.PathOf(output).c_str()), 0);
    // Without this a warning from the round before could pass for one of this round.
    messages.clear();
    RunToEnd();
    EXPECT_THAT(messages, Contains(AllOf(HasSubstr("would overwrite"), HasSubstr(*target)))) << output;
    EXPECT_EQ(folder.Read("half.asy"), symbolText) << output;
    EXPECT_EQ(folder.Read("half.asc"), blockText) << output;
  }
  // The waveform window keeps them too, for the files that it makes of the results.
  for (const char* made : {"sheet.net", "sheet.raw", "sheet.op.raw", "sheet.log"}) RemoveFile(folder.PathOf(made));
  RunToEnd();
  EXPECT_EQ(Waveform().InputAt(folder.PathOf("half.asc")), block);
  EXPECT_EQ(Waveform().InputAt(folder.PathOf("half.asy")), symbol);
}

TEST_F(RunAndProbe, ASheetThatWasNeverSavedRunsInAFolderOfItsOwnThatGoesWithIt) {
  const std::string temporary = folder.PathOf("temporary");
  ASSERT_TRUE(MakeFolders(temporary));
  LiveSettings().tempFileDirectory = temporary;
  OpenSheet(kTransient);
  // With no path there is no folder beside the sheet for the run's files, so they go to a folder
  // made under tempFileDirectory.
  Doc().SetPath("");
  RunToEnd();
  const std::string raw = Window().Runs().Controller().RawPath();
  ASSERT_TRUE(FileExists(raw));
  const std::string own = StripFileName(raw);
  EXPECT_THAT(own, testing::StartsWith(JoinPath(temporary, "orvane-draft-")));
  EXPECT_TRUE(FileExists(ReplaceExtension(raw, ".net")));
  struct stat status {};
  ASSERT_EQ(stat(own.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(ListFolder(temporary).size(), 1u);

  // No answer to a question is queued here, so the sheet is marked unmodified before it is closed.
  // Pending events are handled before the folder is listed, as the clean-up may wait for them.
  Doc().SetModified(false);
  Execute(cmd::kClose);
  ProcessEvents();
  EXPECT_THAT(ListFolder(temporary), IsEmpty());

  // A new sheet of the main window has a draft path, which names no file yet. What it includes is looked for in the
  // folder that it would be saved in.
  folder.Write("models.inc", ".param rload=3k\n");
  // The lower resistor takes its value from models.inc, so the circuit is complete just when the
  // include is found in the folder of the draft path. The results still go to the temporary
  // folder.
  OpenSheet(ReplaceAll(kTransient, "Value 3k", "Value {rload}") + DirectiveText(".include models.inc", 288), "other.asc");
  Doc().SetDraftPath(folder.PathOf("Draft1.asc"));
  RunToEnd();
  const std::string draftRaw = Window().Runs().Controller().RawPath();
  EXPECT_THAT(draftRaw, testing::StartsWith(JoinPath(temporary, "orvane-draft-")));
  EXPECT_EQ(FileNameOf(draftRaw), "Draft1.raw");
  EXPECT_TRUE(IsNonEmptyFile(draftRaw)) << ReadFileBytes(ReplaceExtension(draftRaw, ".log")).value_or("");
  Doc().SetModified(false);
  Execute(cmd::kClose);
  ProcessEvents();
  EXPECT_THAT(ListFolder(temporary), IsEmpty());
  EXPECT_FALSE(FileExists(folder.PathOf("Draft1.raw")));
}

TEST_F(RunAndProbe, ANewSheetBesideABlockTakesItsPlaceInTheHierarchy) {
  folder.Write("half.asy", BlockSymbolText({"top"}));
  folder.Write("half.asc", LabelledResistor(0, "R1", "top", "b"));
  OpenSheet(kTransient + PartText("half", 320, 0, "X2") + "FLAG 320 0 in\n");
  Execute(sch_cmd::kCreateSheet);
  EXPECT_FALSE(Doc().Block());
  EXPECT_EQ(Doc().SearchDirectory(), StripFileName(folder.PathOf("sheet.asc")));
  Execute(cmd::kClose);

  DoubleClick(Window(), PixelOf({380, 100}));
  Execute(sch_cmd::kCreateSheet);
  ASSERT_TRUE(Doc().Block());
  EXPECT_EQ(Doc().Path(), "");
  EXPECT_EQ(Doc().Block()->topPath, folder.PathOf("sheet.asc"));
  EXPECT_EQ(Doc().SearchDirectory(), StripFileName(folder.PathOf("sheet.asc")));
  // The new sheet stands where the block does, so its nets get the prefix of X2 though it has no
  // path of its own.
  EXPECT_EQ(Doc().Scope().QualifyNetName("n1"), "X2:n1");
  EXPECT_EQ(Doc().TopDocument()->Path(), folder.PathOf("sheet.asc"));
}

TEST_F(RunAndProbe, ASubcircuitsCurrentsTakeTheNamesOfItsSymbolsPins) {
  folder.Write("load.asy", BlockSymbolText({"plus", "minus"}) + "SYMATTR Prefix X\nSYMATTR Value load\n");
  // The subcircuit calls its nodes 2 and 1, and the symbol calls its pins plus and minus; the
  // trace and the .meas both use the pin's name. 10V over 2k makes 5mA and 0.05W.
  OpenSheet(kTransient + PartText("load", 320, 0, "U1") + "FLAG 320 0 in\nFLAG 320 64 0\n" +
            DirectiveText(".subckt load 2 1\\nR1 2 1 2k\\n.ends\\n.meas i MAX Ix(U1:plus)", 288));
  RunToEnd();
  ClickAt({322, 2});
  ClickAt({380, 100}, kAlt);
  EXPECT_THAT(Plotted(), testing::UnorderedElementsAre("Ix(U1:plus) = 0.005", "V(in)*Ix(U1:plus) = 0.05"));
  EXPECT_THAT(folder.Read("sheet.log"), HasSubstr("=0.005"));

  Doc().HighlightTraceSource("Ix(U1:plus)");
  EXPECT_EQ(Grab(Window()).At(PixelOf({416, 100})), (Color{255, 255, 0}));
}

TEST_F(RunAndProbe, ANoiseRunOffersTheOutputAndEachPartsShare) {
  OpenSheet(kDividerCircuit + DirectiveText(".noise V(out) V1 dec 5 1 1k"));
  RunToEnd();
  // Three clicks give two traces, as the input wire adds none. The output noise is that of 1k and
  // 3k in parallel, 750 ohms, about 3.5nV per root hertz; R1's share is its own 4.07nV times 3/4.
  for (const SheetPoint point : {kInWire, kOutWire, kR1}) ClickAt(point);
  EXPECT_THAT(Plotted(), ElementsAre(testing::StartsWith("V(onoise) = 3.5"), testing::StartsWith("V(r1) = 3.05")));
  EXPECT_FALSE(IsEnabled(sch_cmd::kSetProbeReference));
}

TEST_F(RunAndProbe, CancellingTheWarningAboutTempStopsTheRun) {
  OpenSheet(ReplaceAll(kDividerCircuit, "Value 3k", "Value {100*temp}") + DirectiveText(".dc temp 10 20 5"));
  // The answer and the log's dialog are lined up first, since both come up during the run.
  AnswerNextQuestion(Answer::kCancel);
  ExpectDialog("SPICE Error Log: " + folder.PathOf("sheet.log"), [](DialogDriver&) {});
  RunToEnd();
  EXPECT_THAT(messages, Contains(HasSubstr("This circuit uses \"temp\"")));
  EXPECT_FALSE(Window().Runs().LinkedWaveform());
}

TEST_F(RunAndProbe, ABusAsksWhichMemberToPlot) {
  // OUT becomes D[0] and the input D[1], so two members of the bus D[0:2] are nets of the divider.
  // Ok without a choice takes D[0], at 7.5V.
  OpenSheet(ReplaceAll(ReplaceAll(kTransient, "16 in", "16 D[1]"), "OUT", "D[0]") +
            "WIRE 320 0 320 96\nFLAG 320 0 D[0:2]\n");
  RunToEnd();
  ExpectDialog("Select Voltage", [](DialogDriver& dialog) { dialog.Ok(); });
  ClickAt({320, 64});
  EXPECT_THAT(Plotted(), Contains("V(d[0]) = 7.5"));
}

TEST_F(RunAndProbe, PointsArriveWhileItRunsAndPauseKeepsTheRun) {
  OpenSheet(kEndless);
  Execute(cmd::kRun);
  AwaitPoints();
  ClickAt(kOutWire);
  EXPECT_EQ(Traces().size(), 1U);

  // During the run its log and its netlist can be read; the netlist is the one that runs, whatever the sheet is now.
  EXPECT_TRUE(IsEnabled(cmd::kViewErrorLog));
  EXPECT_TRUE(IsEnabled(sch_cmd::kViewNetlist));
  Doc().Edit([](SchematicSheet& sheet) { sheet.instances[1].attrs.SetValue(AttrIds().value, "4k"); });
  ExpectDialog("SPICE Netlist: " + folder.PathOf("sheet.net"), [](DialogDriver&) {});
  Execute(sch_cmd::kViewNetlist);
  // The 4k given to R1 during the run must not reach the file.
  EXPECT_THAT(folder.Read("sheet.net"), Not(HasSubstr("4k")));

  Execute(cmd::kPause);
  ASSERT_TRUE(WaitFor([] { return GetStatusText() == "<< Simulation Paused >>"; }));
  EXPECT_FALSE(IsEnabled(cmd::kHalt));
  EXPECT_TRUE(IsEnabled(cmd::kRun));
  // Removed so that a new netlist would show: the resumed run has to add points without writing
  // one.
  RemoveFile(folder.PathOf("sheet.net"));
  const std::int64_t points = Waveform().PointCount();
  Execute(cmd::kRun);
  EXPECT_TRUE(WaitFor([&] { return Waveform().PointCount() > points; }));
  EXPECT_FALSE(FileExists(folder.PathOf("sheet.net")));
  Execute(cmd::kHalt);
  AwaitEndOfRun();
  EXPECT_TRUE(IsEnabled(cmd::kRun));
}

TEST_F(RunAndProbe, ClosingDuringARunLetsAnotherStart) {
  OpenSheet(kEndless);
  Execute(cmd::kRun);
  AwaitPoints();
  // Closed with the run still going and no Halt before it.
  Execute(cmd::kClose);
  EXPECT_THAT(TheWorkspace().Documents(), IsEmpty());
  OpenSheet(kTransient, "next.asc");
  RunToEnd();
  ClickAt(kOutWire);
  EXPECT_THAT(Plotted(), Contains("V(out) = 7.5"));
}

TEST_F(RunAndProbe, OfSeveralAnalysesTheOthersBecomeComments) {
  OpenSheet(ReplaceAll(kDividerCircuit, "Value 10", "Value AC 1") + DirectiveText(".tran 1m\\n+ uic") +
            DirectiveText(".ac dec 10 1 1k", 288));
  // Cancel must leave the sheet as it was. The second dialog then picks row 1, the .ac directive.
  ExpectDialog("Select SPICE analysis to run", [](DialogDriver& dialog) { dialog.Cancel(); });
  Execute(cmd::kRun);
  EXPECT_FALSE(Doc().IsModified());
  ExpectDialog("Select SPICE analysis to run", [](DialogDriver& dialog) {
    dialog.Find<QListWidget>().setCurrentRow(1);
    EXPECT_THAT(dialog.AllLabels(), HasSubstr("Linear A.C. analysis"));
    dialog.Ok();
  });
  RunToEnd();
  // Both lines of the directive are commented out: ";" takes the place of the "." and of the "+"
  // that continues it. A single undo restores them together.
  EXPECT_EQ(Sheet().texts[0].text, ";tran 1m\n; uic");
  EXPECT_TRUE(Waveform().Data().IsComplex());
  Execute(cmd::kUndo);
  EXPECT_EQ(Sheet().texts[0].text, ".tran 1m\n+ uic");
}

TEST_F(RunAndProbe, ANetlistErrorEndsTheRunBeforeItStarts) {
  OpenSheet(kTransient + PartText("res", 320, 0, "R1"));
  // The error comes up within the command and no run follows, so there is no end to wait for.
  Execute(cmd::kRun);
  EXPECT_THAT(messages, ElementsAre(HasSubstr("Duplicated Instance Name"), "Trouble Generating netlist for SPICE run"));
  EXPECT_TRUE(IsEnabled(cmd::kRun));
}

TEST_F(RunAndProbe, ClicksChooseWhatARunSaves) {
  OpenSheet(kTransient + DirectiveText(".save dialogbox", 288));
  Execute(cmd::kRun);
  // The run waits with this dialog open while clicks on the sheet still work, so R1 can be chosen
  // there before Ok.
  ASSERT_TRUE(WaitFor([&] { return Window().Runs().SaveTracesDialog() != nullptr; }));
  EXPECT_EQ(HintAt(kGround), "This node is ground and is not saved.");
  ClickAt(kR1);
  OpenDialog("Select Saved Waveforms").Ok();
  AwaitEndOfRun();
  EXPECT_TRUE(Waveform().Data().FindVariable("I(R1)"));
  EXPECT_FALSE(Waveform().Data().FindVariable("I(R2)"));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST_F(RunAndProbe, AClickShowsTheNetOrThePartInTheLayout) {
  // A stand-in for the layout's program: it writes down its arguments, one a line.
  const std::string helper = folder.Write("crossprobe.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\n"
                                                           "mv \"$0.args.tmp\" \"$0.args\"\n");
  ASSERT_EQ(chmod(helper.c_str(), 0700), 0);
  LiveSettings().layoutCrossProbeHelper = helper;
  const std::string odd = "o'u;$(t)`x`";  // Nothing here may reach a shell.
  OpenSheet(ReplaceAll(kDivider, "FLAG 128 128 OUT", "FLAG 128 128 " + odd));
  const std::string args = helper + ".args";
  const auto clicked = [&](SheetPoint point) {
    // An old file would end the wait at once. The helper writes under another name and then
    // renames, so a file that exists is complete.
    RemoveFile(args);
    ClickAt(point);
    EXPECT_TRUE(WaitFor([&] { return FileExists(args); }));
    return folder.Read("crossprobe.sh.args");
  };
  const std::string sheet = folder.PathOf("sheet.asc");
  EXPECT_EQ(clicked(kR1), sheet + "\nCLICKED_COMP\nR\nR1\n");
  EXPECT_EQ(clicked(kOutWire), sheet + "\nCLICKED_NET\n" + odd + "\n");
  LiveSettings().layoutCrossProbeHelper.clear();
}

// The buttons of the design environment's page netlist the open schematic for a layout's checker.
TEST_F(RunAndProbe, TheWindowWritesAndShowsALayoutNetlist) {
  folder.Write("cell.asy",
               "Version 4\nSymbolType CELL\nSYMATTR Prefix R\nPIN 0 0 NONE 0\nPINATTR PinName a\n"
               "PINATTR SpiceOrder 1\nPIN 0 96 NONE 0\nPINATTR PinName b\nPINATTR SpiceOrder 2\n");
  OpenSheet(
      "Version 4\nSHEET 1 880 680\nSYMBOL cell 0 0 R0\nSYMATTR InstName R1\nSYMATTR Value 2{k}\n"
      "SYMATTR LVS_Type rpoly\nFLAG 0 0 A\nFLAG 0 96 0\n");
  // Project mode is on for this netlist and set back to off afterwards, since the project outlives
  // the call.
  LiveDesignProject().mode = DesignEnvironmentMode::kProject;
  ExpectDialog("SPICE Netlist: " + folder.PathOf("sheet.lvs"), [](DialogDriver& report) {
    const std::string text = report.Find<QPlainTextEdit>().toPlainText().toStdString();
    EXPECT_THAT(text, testing::StartsWith("* Orvane Assura netlist "));
    // The LVS_Type attribute ends up as $[rpoly], and net 0 is written as GND.
    EXPECT_THAT(text, testing::HasSubstr("\n.SUBCKT sheet\nR1 A GND 2K $[rpoly]\n.ENDS sheet\n"));
  });
  Window().Runs().NetlistForLvs(LvsFlavour::kAssura);
  LiveDesignProject().mode = DesignEnvironmentMode::kOff;
  EXPECT_FALSE(LiveSettings().noGreekMus);
}

}  // namespace
}  // namespace orvane
