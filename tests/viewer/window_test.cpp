/*
 * Drives the waveform window with commands, keys, clicks and direct calls, then judges it by its
 * trace list, its saved settings and the pixels it paints. Nearly every test begins with Show,
 * which writes "sample.raw" into the fixture's folder, opens it and probes the requested traces.
 * The settings go to "sample.plt" beside it, so a later window on the same sample picks up what an
 * earlier one saved. Expected dialogs, file choices and menu picks are registered before the
 * action that raises them. Reported errors gather in messages, which the tests compare in full.
 */
#include <QPlainTextEdit>

#include "support/full_disk.h"
#include "viewer/viewer_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using WaveformWindow = ViewerTest;

TEST_F(WaveformWindow, PlotsALoneVariableButNotOneOfSeveral) {
  Show(RcStepResponse());
  EXPECT_THAT(Traces(), IsEmpty());
  CloseWindow();
  // With V(out) as the sole variable the trace appears although Show probes nothing.
  Show(SampleRaw::Ac().Add("V(out)", RcLowPass));
  EXPECT_THAT(Traces(), ElementsAre("V(out)"));
  EXPECT_GT(Grab(Window()).Count(WaveColor(2)), 1000);
}

TEST_F(WaveformWindow, DrawsEveryTraceOfEachKindOfPlot) {
  // The time constant grows with the step: one, two and three times kRcSeconds.
  const SampleRaw stepped = SampleRaw::Transient(Ramp(0, 5e-3, 201), 3).Add("V(out)", [](double t, size_t step) {
    return 1 - std::exp(-t / (kRcSeconds * (step + 1)));
  });
  const std::tuple<const char*, SampleRaw, std::vector<std::string>> plots[] = {
      {"transient", RcStepResponse(), {"V(out)", "I(R1)"}},
      {"bode",
       SampleRaw::Ac().Add("V(out)", RcLowPass).Add("I(R1)", [](double f) { return 1e-3 - 1e-3 * RcLowPass(f); }),
       {"V(out)", "I(R1)"}},
      {"stepped", stepped, {"V(out)"}},
  };
  for (const auto& [name, sample, traces] : plots) {
    Show(sample, traces);
    SaveShot(Window(), Format("plot-%s", name));
    EXPECT_EQ(Traces(), traces) << name;
    const Picture picture = Grab(Window());
    // Trace colours start at index 2, so V(out) is looked for in WaveColor(2) and I(R1) in
    // WaveColor(3).
    for (size_t k = 0; k < traces.size(); ++k) EXPECT_GT(picture.Count(WaveColor(2 + k)), 300) << name << k;
    CloseWindow();
  }
}

TEST_F(WaveformWindow, ShowsOnePointAsAReport) {
  ExpectDialog("op.raw", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Find<QPlainTextEdit>().toPlainText().toStdString(),
              "       --- Operating Point ---\n\nvoltage:\t 2\t voltage\nI(R1):\t 0.002\t current\n");
  });
  // The point at 2 V gives I(R1) = 2 / 1e3 = 0.002, the figure in the report. Open returns false
  // because the report takes the place of a window.
  const SampleRaw point =
      SampleRaw("Operating Point", "real", "voltage", {2}).Add("I(R1)", [](double v) { return v / 1e3; });
  EXPECT_FALSE(Open(folder.Write("op.raw", point.Bytes())));
}

TEST_F(WaveformWindow, ProbesAddIsolateAndRemove) {
  Show(RcStepResponse());
  CRawDoc& document = Window().Doc();
  const ProbeTarget current{.name = "R1", .partTrace = "I(R1)"};
  EXPECT_FALSE(document.ProbeTrace({.name = "nowhere"}, false));
  // The name matches V(out) whatever its case.
  EXPECT_TRUE(document.ProbeTrace({.name = "OUT"}, false));
  document.ProbeTrace(current, false);
  EXPECT_THAT(Traces(), ElementsAre("V(out)", "I(R1)"));
  // A second probe of a trace already shown drops the others and leaves it alone.
  document.ProbeTrace(current, false);
  EXPECT_THAT(Traces(), ElementsAre("I(R1)"));
  // The survivor keeps the colour it was given as second trace, and axis 0 is refitted from volts
  // to its much smaller current.
  EXPECT_EQ(Pane().traces[0].style.colour, 3);
  EXPECT_LT(Pane().axes[0].maximum, 0.002);
  document.ProbeTrace(current, true);
  EXPECT_THAT(Traces(), IsEmpty());
}

TEST_F(WaveformWindow, WithoutAutorangingOnlyANewUnitIsFitted) {
  Show(RcStepResponse(), {"I(R1)"});
  Execute(wave_cmd::kAutoranging);
  Pane().axes[0].maximum = 0.005;
  Window().Probe("V(out)", false);
  // The voltage takes axis 0 and is fitted to 1, while the current moves to axis 1 with its
  // hand-set 0.005 intact.
  EXPECT_DOUBLE_EQ(Pane().axes[0].maximum, 1);
  EXPECT_DOUBLE_EQ(Pane().axes[1].maximum, 0.005);
}

TEST_F(WaveformWindow, UndoAndRedoBringBackEachState) {
  Show(RcStepResponse(), {"V(out)"});
  // Undo leaves the active pane alone, so it is kept out of the comparison.
  const auto state = [&] {
    Window().Stack().Activate(0);
    return SavedSettings();
  };
  std::vector<std::string> states = {state()};
  Execute(wave_cmd::kAddPlotPane);
  states.push_back(state());
  // state() has just activated pane 0, so the click must select the new pane before traces are
  // added. The index is checked before the next state() resets it.
  Click(Window(), {400, 100});
  AddTraces("V(out)*I(R1)");
  EXPECT_EQ(Window().Stack().ActiveIndex(), 1);
  states.push_back(state());

  for (const auto& [key, expected] : {std::pair{"F9", 1}, {"F9", 0}, {"Shift+F9", 1}, {"Shift+F9", 2}}) {
    PressKey(key);
    EXPECT_EQ(state(), states[expected]);
  }
  EXPECT_FALSE(IsEnabled(cmd::kRedo));
  // Three steps can be undone: the added traces, the new pane and the probe made by Show. Only the
  // fourth call finds nothing left.
  for (int i = 0; i < 4; ++i) Window().Undo();
  EXPECT_THAT(messages, ElementsAre("Nothing to Undo"));
}

TEST_F(WaveformWindow, SettingsSurviveReopening) {
  Show(RcStepResponse(), {"V(out)", "I(R1)", "V(out)*I(R1)"});
  PressKey("Ctrl+G");
  Execute(wave_cmd::kAddPlotPane);
  AddTraces("I(R1)*2");
  Pane().axes[0].scale = AxisScale::kLog;
  Pane().xAxis.maximum = 3e-3;
  for (const ShapeKind kind : kShapeKinds) {
    const double x = 5e-4 * (1 + static_cast<int>(kind));
    // 1e-3 / 3 has no finite decimal form, so the second save matches the first only if writing
    // and reading back settle on the same digits.
    Pane().shapes.push_back({kind, static_cast<int>(kind), 6, {x, 1e-4}, {x + 4e-4, 1e-3 / 3}, "A"});
  }
  Pane().texts = {{.text = "1 kohm", .anchor = {1e-3, 3e-3}, .axis = "A"}};
  PressKey("Ctrl+Y");
  const std::string saved = SavedSettings();
  const Picture before = Grab(Window());

  CloseWindow();
  // No traces are requested, and a sample with several variables plots none by itself, so whatever
  // appears comes from "sample.plt".
  Show(RcStepResponse());
  EXPECT_EQ(SavedSettings(), saved);
  EXPECT_TRUE(Grab(Window()).Image() == before.Image());
}

TEST_F(WaveformWindow, SettingsOfAnotherPlotAreReportedAndKept) {
  const std::string ac = "[AC Analysis]\r\n{\r\n   Npanes: 3\r\n}\r\n";
  Show(RcStepResponse(), {"V(out)"});
  const std::string path = folder.Write("sample.plt", ac);
  ExpectFileDialog(path);
  Execute(wave_cmd::kOpenPlotSettings);
  EXPECT_THAT(messages, ElementsAre("Trouble using plot settings file: " + path +
                                    "\n   No plot setting available for a Transient Analysis"));
  EXPECT_THAT(Traces(), ElementsAre("V(out)"));
  const std::string saved = SavedSettings();
  // Saving adds the transient section and leaves the AC one untouched at the end.
  EXPECT_THAT(saved, testing::EndsWith(ac));

  // The failed save must leave the previous file whole and add one message to the earlier one.
  const FullDisk full(10);
  EXPECT_EQ(SavedSettings(), saved);
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(WaveformWindow, TheContextMenuActsOnThePaneUnderIt) {
  Show(RcStepResponse(), {"V(out)"});
  Execute(wave_cmd::kAddPlotPane);
  const std::vector<CPlotPane>& panes = Window().Stack().Panes();
  const PixelPoint lower = panes[0].layout.plot.Centre();
  ExpectPopupMenu({"Mark Data Points"});
  RightClick(Window(), lower);
  EXPECT_TRUE(panes[0].markDataPoints && !panes[1].markDataPoints);
  ExpectPopupMenu({"Delete this Pane"});
  RightClick(Window(), lower);
  // V(out) was in the deleted pane, so the remaining pane is the empty one.
  EXPECT_FALSE(Window().Stack().HasTraces());
}

TEST_F(WaveformWindow, AFileThatCannotBeReadAgainLosesNothing) {
  Show(RcStepResponse(), {"V(out)"});
  const Picture before = Grab(Window());
  EXPECT_FALSE(Window().Doc().ReopenRawFile(folder.Write("sample.raw", "no header")));
  Execute(wave_cmd::kRedraw);
  EXPECT_TRUE(Grab(Window()).Image() == before.Image());
  // I(R1) was not plotted before the file was overwritten. The reopening and this probe together
  // may report just one error.
  Window().Probe("I(R1)", false);
  EXPECT_THAT(messages, ElementsAre(HasSubstr("Trouble reading waveform file")));
  Grab(Window());
}

TEST_F(WaveformWindow, PrintsInColourOrInBlack) {
  Show(RcStepResponse(), {"V(out)"});
  const Picture screen = Grab(Window());
  for (const bool monochrome : {false, true}) {
    LiveSettings().monochromePrinting = monochrome;
    Picture page({3000, 2200});
    page.Draw([&](Canvas& canvas) { Window().PrintPage(canvas, 0); }, Surface::kPrinter);
    // Colour printing must exceed 3000 trace-coloured pixels and monochrome must not, while both
    // need plenty of black.
    EXPECT_EQ(page.Count(WaveColor(2)) > 3000, !monochrome);
    EXPECT_GT(page.Count(kBlack), 10000);
  }
  ExpectFileDialog(folder.PathOf("plot.wmf"));
  Execute(cmd::kWriteMetafile);
  EXPECT_GT(FileSize(folder.PathOf("plot.wmf")).value_or(0), 2000);
  // The loop leaves monochrome printing on, yet the screen must keep its colours.
  EXPECT_TRUE(Grab(Window()).Image() == screen.Image());
}

TEST_F(WaveformWindow, RunsAScriptOfMeasurements) {
  Show(RcStepResponse());
  ExpectFileDialog(folder.Write("script.txt", ".meas tran v1 find V(out) at 1m\n"));
  ExpectDialog(".Measure Output File: " + folder.PathOf("script.mout"), [](DialogDriver& dialog) {
    // 0.63212 is 1 - 1/e, a unit step response after one time constant.
    EXPECT_THAT(dialog.Find<QPlainTextEdit>().toPlainText().toStdString(), HasSubstr("0.63212"));
  });
  Execute(wave_cmd::kExecuteMeasScript);
}

TEST_F(WaveformWindow, OffersToDeleteAnFftResult) {
  // With kAsk, closing a window marked as an FFT result raises the question, and Yes removes the
  // raw file from disk.
  LiveSettings().autoDeleteFftFiles = AskChoice::kAsk;
  Show(RcStepResponse());
  Window().Doc().MarkAsFftResult();
  AnswerNextQuestion(Answer::kYes);
  CloseWindow();
  EXPECT_FALSE(FileExists(folder.PathOf("sample.raw")));
}

}  // namespace
}  // namespace orvane
