/*
 * Measures waveforms as a user would, with zoom boxes, cursors, label clicks and dialogs, and
 * compares readouts, axes and messages with values known from the sample's formula. Positions come
 * from the pane's current layout, so a test has to finish drawing before it clicks on a plot that
 * has changed. Dialog handlers are registered ahead of the click or command that opens the dialog.
 * Refused input shows up in the list of messages, most often with the dialog still open.
 */
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <numbers>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "platform/qt_bridge.h"
#include "plot/cursors.h"
#include "plot/data_ranges.h"
#include "viewer/cursor_readout.h"
#include "viewer/dialogs/axis_dialogs.h"
#include "viewer/trace_measures.h"
#include "viewer/viewer_test.h"

namespace orvane {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// A page that keeps the lines and texts drawn on it.
class PageRecorder : public Canvas {
 public:
  PageRecorder() : Canvas(Surface::kPrinter, {2000, 1400}) {}
  void SetClip(const PixelRect&) override {}
  void DrawEllipse(CanvasPoint, CanvasPoint) override {}
  void FillRect(const PixelRect&, Color) override {}
  void FillEllipse(CanvasPoint, CanvasPoint, Color) override {}
  void FillPolygon(std::span<const CanvasPoint>, Color) override {}

  std::vector<Pen> blackPens;  // Of the lines drawn in black.
  std::vector<std::string> texts;

 protected:
  // Keeps the pen and drops the path, since the tests ask for line styles and not for positions.
  void StrokePolyline(std::span<const CanvasPoint>) override {
    if (GetPen().color == Color{0, 0, 0}) blackPens.push_back(GetPen());
  }
  void DrawTextAtBaseline(CanvasPoint, std::string_view text, int) override { texts.emplace_back(text); }
};

class Measuring : public ViewerTest {
 protected:
  // The result is a whole pixel, so converting it back gives a value near x and y but seldom equal
  // to them. Tests that need the exact limit read it back from the pixel.
  PixelPoint At(double x, double y, int axis = 0) const { return Pane().layout.ToScreen({x, y}, axis); }
  // The left edge of the trace's label at half its height, which is a point that a click on the
  // label hits.
  PixelPoint Label(int trace) const {
    const PixelPoint top = Pane().layout.LegendPosition(trace);
    return {top.x, top.y + Pane().layout.traceLabel.height / 2};
  }
  // Dereferences the readout, which therefore has to exist when this is called.
  DialogDriver RealReadout() const { return DialogDriver(*Window().Pointing().Readout().Real()->Window().window()); }
  DialogDriver ComplexReadout() const {
    return DialogDriver(*Window().Pointing().Readout().Complex()->Window().window());
  }
  // Puts cursor c at the abscissa and lets the window follow.
  void PlaceCursor(int c, double x) {
    PlotCursor& cursor = Pane().cursors[c];
    cursor.abscissa = x;
    // The abscissa alone would leave the cursor's pixel position at the old place.
    RefreshCursorScreenPosition(Pane(), c);
    Window().Pointing().CursorsChanged();
  }
  // Opens the dialog with a click and types into the field that has the focus, which must be `field` with its whole
  // text selected, so that typing replaces it.
  void ExpectTypingToReplace(const std::string& title, PixelPoint click, const std::string& field) {
    ExpectDialog(title, [field](DialogDriver& dialog) {
      dialog.Window().activateWindow();  // As the window system does.
      ProcessEvents();
      EXPECT_EQ(dialog.Window().focusWidget(), &dialog.Control(field));
      TypeText("5");
      EXPECT_EQ(dialog.Text(field), "5");
      dialog.Cancel();
    });
    Click(Window(), click);
  }
};

TEST_F(Measuring, ZoomBoxSetsTheLimitsAndUndoRestoresThem) {
  Show(RcStepResponse(), {"V(out)"});
  const PlotAxisState before = Pane().xAxis;
  const PixelPoint from = At(1e-3, 0.8);
  const PixelPoint to = At(2e-3, 0.4);
  // The corners as the pixels give them, not the round values asked for, since the limits are
  // computed from the pixels.
  const double left = Pane().layout.x.ToValue(from.x);
  const double right = Pane().layout.x.ToValue(to.x);
  // A box 9 pixels wide counts as no box, so the limits stay.
  Drag(Window(), from, {from.x + 9, to.y});
  EXPECT_EQ(Pane().xAxis.maximum, before.maximum);

  Drag(Window(), from, to);
  // The corners, rounded out to the ticks.
  EXPECT_LE(Pane().xAxis.minimum, left);
  // Rounding out moves a limit by less than one tick, which bounds it on the other side.
  EXPECT_GT(Pane().xAxis.minimum, left - Pane().xAxis.tick);
  EXPECT_GE(Pane().xAxis.maximum, right);
  EXPECT_LT(Pane().xAxis.maximum, right + Pane().xAxis.tick);
  EXPECT_GE(Pane().axes[0].maximum, 0.8);
  EXPECT_LT(Pane().axes[0].maximum, 0.8 + Pane().axes[0].tick);
  SaveShot(Window(), "zoomed_transient");
  PressKey("F9");
  EXPECT_EQ(Pane().xAxis.maximum, before.maximum);

  // The right button ends a box without a menu.
  MouseDown(Window(), from);
  MouseMove(Window(), to, {});
  MouseDown(Window(), to, {}, MouseButton::kRight);
  MouseUp(Window(), to, {}, MouseButton::kRight);
  // The left release comes after the box has ended and must not zoom any more.
  MouseUp(Window(), to);
  EXPECT_EQ(Pane().xAxis.maximum, before.maximum);
}

TEST_F(Measuring, HintsSayWhatAClickWouldDo) {
  Show(RcStepResponse(), {"V(out)"});
  const PixelRect plot = Pane().layout.plot;
  const struct {
    PixelPoint point;
    std::string hint;
  } cases[] = {
      {Label(0), "Right-Click to edit expression. Control-Left Click to integrate"},
      {{plot.left - 8, plot.Centre().y}, "Left-Click to manually enter Left Vertical Axis Limits"},
      {{plot.Centre().x, plot.bottom + 4}, "Click to manually enter Horizontal Axis Limits"},
  };
  for (const auto& [point, hint] : cases) {
    MouseMove(Window(), point);
    EXPECT_EQ(GetStatusText(), hint);
  }
  // Values of the pixel under the pointer.
  MouseMove(Window(), At(1e-3, 0.5));
  // The pointer stands on a whole pixel, so the last digits depend on the layout; the pattern
  // leaves them open.
  EXPECT_THAT(GetStatusText(), testing::MatchesRegex("x = 0\\.99.ms    y = 0\\.49.V"));
  MouseDown(Window(), At(1e-3, 0.5));
  MouseMove(Window(), At(2e-3, 0.3), {});
  EXPECT_THAT(GetStatusText(),
              testing::MatchesRegex("dx = 1\\.00[0-9]*ms\\(99[0-9.]*Hz\\)    dy = 19.\\..mV    \\(slope = 19.*V/s\\)"));
  // Once the box has zoomed, the hint reads the point under the pointer in the new scales.
  const PixelPoint corner = At(2e-3, 0.3);
  // The corner was computed in the old scales; after the release the same pixel stands for another
  // value.
  MouseUp(Window(), corner);
  ProcessEvents();
  const std::string afterZoom = GetStatusText();
  EXPECT_THAT(afterZoom, testing::StartsWith("x = "));
  // A move to the same pixel makes the hint anew, so equal texts show that the hint after the zoom
  // already used the new scales.
  MouseMove(Window(), corner);
  EXPECT_EQ(afterZoom, GetStatusText());
  // A box abandoned with Escape leaves no dx behind.
  MouseDown(Window(), At(1.5e-3, 0.4));
  MouseMove(Window(), At(1.8e-3, 0.35), {});
  PressKey("Esc");
  EXPECT_EQ(GetStatusText(), "");
  MouseUp(Window(), At(1.8e-3, 0.35));
  // Nor does a deleted trace stay named.
  Execute(wave_cmd::kDeleteTraces);
  MouseMove(Window(), Label(0));
  EXPECT_EQ(GetStatusText(), "Left-Click to delete V(out),  Right-Click to edit.");
  Click(Window(), Label(0));
  ProcessEvents();
  EXPECT_TRUE(Pane().traces.empty());
  EXPECT_THAT(GetStatusText(), testing::Not(testing::HasSubstr("V(out)")));
}

TEST_F(Measuring, ZoomBackDoublesTheSpan) {
  Show(RcStepResponse(), {"V(out)"});
  Pane().xAxis.minimum = 1e-3;
  Pane().xAxis.maximum = 2e-3;
  Execute(cmd::kZoomBack);
  // The span of 1 ms grows to 2 ms about its middle, 1.5 ms, which gives 0.5 ms to 2.5 ms.
  EXPECT_DOUBLE_EQ(Pane().xAxis.minimum, 0.5e-3);
  EXPECT_DOUBLE_EQ(Pane().xAxis.maximum, 2.5e-3);
}

TEST_F(Measuring, TheWheelScrollsAlongTheDataAndKeepsTheWidth) {
  Show(RcStepResponse(), {"V(out)"});
  Pane().xAxis.minimum = 1e-3;
  Pane().xAxis.maximum = 2e-3;
  Window().Pointing().ScrollHorizontally(Pane().layout.plot.Centre(), 1);
  // One turn moves by a twentieth of the width: 0.05 ms of 1 ms.
  EXPECT_NEAR(Pane().xAxis.minimum, 1.05e-3, 1e-12);
  EXPECT_NEAR(Pane().xAxis.maximum, 2.05e-3, 1e-12);
  TurnWheel(Window(), Pane().layout.plot.Centre(), 1);  // Without the middle button: nothing.
  EXPECT_NEAR(Pane().xAxis.minimum, 1.05e-3, 1e-12);
  // A hundred turns would go 5 ms further, but scrolling stops where the data end, at 5 ms. Both
  // limits stop together, so the width stays 1 ms.
  for (int turn = 0; turn < 100; ++turn) Window().Pointing().ScrollHorizontally(Pane().layout.plot.Centre(), 1);
  EXPECT_NEAR(Pane().xAxis.maximum, 5e-3, 1e-12);
  EXPECT_NEAR(Pane().xAxis.maximum - Pane().xAxis.minimum, 1e-3, 1e-12);
}

TEST_F(Measuring, LabelClicksAttachCursorsAndTheReadoutShowsTheirDifference) {
  // A slope of 1000 V/s with points 10 µs apart makes each readout easy to predict: 1 ms reads 1
  // V, and 3 ms is point 300.
  Show(SampleRaw::Transient(Ramp(0, 5e-3, 501)).Add("V(x)", [](double t) { return 1000 * t; }), {"V(x)"});
  Click(Window(), Label(0));
  EXPECT_TRUE(Pane().cursors[0].attached);
  // A second click on the same label attaches the second cursor.
  Click(Window(), Label(0));
  EXPECT_TRUE(Pane().cursors[1].attached);
  PlaceCursor(0, 1e-3);
  PlaceCursor(1, 3e-3);
  const DialogDriver readout = RealReadout();
  EXPECT_TRUE(readout.IsOpen());
  EXPECT_EQ(readout.Text("Horz:"), "1ms");
  // Between 1 ms and 3 ms the difference is 2 ms, its inverse 500 Hz, the rise 2 V and the slope
  // 1000 V/s.
  EXPECT_THAT(readout.AllLabels(), testing::HasSubstr("2ms"));
  EXPECT_THAT(readout.AllLabels(), testing::HasSubstr("500Hz"));
  EXPECT_THAT(readout.AllLabels(), testing::HasSubstr("1000"));
  EXPECT_THAT(readout.AllLabels(), testing::HasSubstr("2V"));
  SaveShot(Window(), "cursors_on_transient");
  SaveShot(readout.Window(), "real_cursor_readout");

  // On paper as on the screen, of two cursors at one abscissa the second is dashed, and the readout is printed.
  PlaceCursor(1, 1e-3);
  PageRecorder page;
  Window().PrintPage(page, 0);
  std::vector<PenStyle> styles;
  for (const Pen& pen : page.blackPens) styles.push_back(pen.style);
  // Other black lines may be on the page as well, so the two styles need only be among those
  // found.
  EXPECT_THAT(styles, testing::IsSupersetOf({PenStyle::kDot, PenStyle::kDash}));
  EXPECT_THAT(page.texts, testing::Contains("V(x): (1ms,1V)"));
  PlaceCursor(1, 3e-3);

  // The right arrow moves the active cursor, cursor 2, by a point.
  PressKey("Right");
  // From 3 ms, point 300, one press leads to point 301, at 3.01 ms.
  EXPECT_DOUBLE_EQ(Pane().cursors[1].abscissa, Pane().Data().Abscissa(301));
  PlaceCursor(1, 1e-3);
  // With no distance between the cursors, the frequency and the slope would divide by zero, so the
  // readout says that they do not apply.
  EXPECT_THAT(RealReadout().AllLabels(), testing::HasSubstr("  -- N/A--"));
}

TEST_F(Measuring, CursorsKeepTheirAbscissaThroughZoomPanAndUndo) {
  Show(SampleRaw::Transient(Ramp(0, 5e-3, 501)).Add("V(x)", [](double t) { return 1000 * t; }), {"V(x)"});
  Click(Window(), Label(0));
  PlaceCursor(0, 4e-3);
  ASSERT_EQ(RealReadout().Text("Horz:"), "4ms");
  const auto expectAtFourMilliseconds = [&](const char* after) {
    // Names the stage in the message of each failure, since this check runs after several
    // operations. An ASSERT here ends the check, not the test.
    SCOPED_TRACE(after);
    const PlotCursor& cursor = Pane().cursors[0];
    ASSERT_TRUE(cursor.attached);
    EXPECT_DOUBLE_EQ(cursor.abscissa, 4e-3);
    EXPECT_NEAR(cursor.value, 4, 1e-9);
    ASSERT_TRUE(Window().Pointing().Readout().Real()->Window().isVisible());
    EXPECT_EQ(RealReadout().Text("Horz:"), "4ms");
    EXPECT_EQ(RealReadout().Text("Vert:"), "4V");
  };

  // A zoom box that leaves the cursor out: it is measured where it was, and drawn nowhere.
  Drag(Window(), At(1e-3, 2), At(2e-3, 1));
  Window().FinishDrawing();
  ASSERT_LT(Pane().xAxis.maximum, 4e-3);
  expectAtFourMilliseconds("zoom box");
  // The screen position lies to the right of the plot while the cursor keeps its value: measuring
  // does not depend on what is visible.
  EXPECT_GT(Pane().cursors[0].screen.x, Pane().layout.plot.right);

  Execute(cmd::kZoomBack);
  Window().FinishDrawing();
  expectAtFourMilliseconds("zoom back");

  Execute(cmd::kPan);
  // The command arms panning and the click carries it out. The mode stays on until the Esc below.
  Click(Window(), At(1.5e-3, 1));
  Window().FinishDrawing();
  expectAtFourMilliseconds("pan");
  // The pan keeps the width and puts the limits on whole ticks, so that the labels read round values.
  const double tick = Pane().xAxis.tick;
  // The remainder by the tick is near zero when the limit is a whole multiple of it.
  EXPECT_NEAR(std::remainder(Pane().xAxis.minimum, tick), 0, 1e-9 * tick);
  PressKey("Esc");

  // Undo and redo rebuild the panes; the cursor stays on its trace.
  Execute(cmd::kUndo);
  Window().FinishDrawing();
  expectAtFourMilliseconds("undo");
  Execute(cmd::kRedo);
  Window().FinishDrawing();
  expectAtFourMilliseconds("redo");

  // When the trace is gone after an undo, so is the cursor, and its readout with it.
  Window().Pointing().DetachAllCursors();
  // Goes through ChangeTraces, so that the undo below takes the trace away again, together with
  // the cursor attached to it.
  Window().ChangeTraces(Pane(), false, [&] { Pane().AddTrace("V(x)*2"); });
  Window().FinishDrawing();
  Click(Window(), Label(1));
  ASSERT_TRUE(Pane().cursors[0].attached);
  ASSERT_TRUE(Window().Pointing().Readout().Real()->Window().isVisible());
  Execute(cmd::kUndo);
  Window().FinishDrawing();
  EXPECT_FALSE(AnyCursorAttached(Window().Stack()));
  EXPECT_FALSE(Window().Pointing().Readout().Real()->Window().isVisible());
}

TEST_F(Measuring, TheDeleteKeyArmsDeleteModeWithItsHint) {
  Show(RcStepResponse(), {"V(out)", "I(R1)"});
  MouseMove(Window(), Label(0));
  // The pointer rests on the label already, so the hint has to change with the key, without
  // another mouse move.
  PressKey("Del");
  EXPECT_EQ(Window().GetPointer(), Pointer::kScissors);
  EXPECT_EQ(GetStatusText(), "Left-Click to delete V(out),  Right-Click to edit.");
  Click(Window(), Label(0));
  EXPECT_THAT(Traces(), ElementsAre("I(R1)"));
}

TEST_F(Measuring, TheStatusBarShowsTheTextOfTheActiveWindowOnly) {
  Show(RcStepResponse(), {"V(out)"});
  MouseMove(Window(), Pane().layout.plot.Centre());
  ASSERT_THAT(GetStatusText(), testing::HasSubstr("x = "));
  // Opening another document makes its window the active one, and the text of the waveform window
  // must go.
  ASSERT_TRUE(Open(folder.Write("notes.cir", "* notes\n")));
  EXPECT_EQ(GetStatusText(), "");
}

TEST_F(Measuring, UpAndDownGoToTheNextTraceOrStep) {
  Show(RcStepResponse(), {"V(out)", "I(R1)"});
  Click(Window(), Label(0));
  const int first = Pane().cursors[0].trace;
  PressKey("Up");
  // With two traces, 1 - first is the other one, and a second press comes round to the start.
  EXPECT_EQ(Pane().cursors[0].trace, 1 - first);
  PressKey("Up");
  EXPECT_EQ(Pane().cursors[0].trace, first);

  CloseWindow();
  // Two labels for two steps; the right click below finds the text of the second.
  folder.Write("sample.log", ".step r=1\n.step r=2\n");
  Show(SampleRaw::Transient(Ramp(0, 1, 11), 2).Add("V(x)", SampleRaw::Formula([](double t, std::size_t step) {
                                                     return t * (step + 1.0);
                                                   })),
       {"V(x)"});
  Click(Window(), Label(0));
  PressKey("Up");
  // One trace over two steps: with no other trace to go to, Up leads to the same trace in the next
  // step.
  EXPECT_EQ(Pane().Data().Raw().StepIndexAt(Pane().cursors[0].point), 1u);
  // A click on the cursor itself, so the place is taken from the cursor after it has moved.
  const PixelPoint on = Pane().cursors[0].screen;
  MouseDown(Window(), on, {}, MouseButton::kRight);
  MouseUp(Window(), on, {}, MouseButton::kRight);
  EXPECT_THAT(messages, ElementsAre(testing::StartsWith("Cursor 1: R=2  (Run: 2/2)")));
  EXPECT_THAT(messageLooks, ElementsAre(std::pair<std::string, bool>("Cursor Step Information", true)));
}

TEST_F(Measuring, CursorsOnABodePlotReadDecibelsPhaseAndDelay) {
  Show(SampleRaw::Ac().Add("V(out)", RcLowPass), {"V(out)"});
  Click(Window(), Label(0));
  // The corner frequency of the RC low pass. The gain there is 1/√2, or -3.01 dB, the phase is -45
  // degrees, and the group delay is half the time constant. The expected texts are the leading
  // digits.
  PlaceCursor(0, 1 / (2 * std::numbers::pi * kRcSeconds));
  const DialogDriver readout = ComplexReadout();
  EXPECT_THAT(readout.AllLabels(), testing::HasSubstr("-3.0102"));
  EXPECT_THAT(readout.AllLabels(), testing::HasSubstr("-44.99"));
  EXPECT_THAT(readout.AllLabels(), testing::HasSubstr("500.0"));
  // Filled with its values, the readout still lies on the screen.
  ProcessEvents();
  const QWidget& window = readout.Window();
  EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()))
      << window.frameGeometry().x() << "+" << window.frameGeometry().width();

  // Both cursors on one point: the ratio is one, 0 dB and 0°, with no rounding left over.
  Click(Window(), Label(0));
  // Twenty-five frequencies a decade, from 10 Hz up to about 91 kHz. A ratio computed with
  // rounding might be off at some of them, so one frequency would prove little.
  for (int step = 0; step < 100; ++step) {
    const double f = 10 * std::pow(10.0, step / 25.0);
    PlaceCursor(0, f);
    PlaceCursor(1, f);
    const auto same = ReadComplexCursors(Window().Stack());
    // Compared as text with a formatted zero, so that a tiny remainder or a minus sign shows up.
    EXPECT_EQ(same.magnitude, FormatNumber(0.0, "dB")) << f;
    EXPECT_EQ(same.phase, FormatNumber(0.0, "°")) << f;
  }
  SaveShot(Window(), "cursor_on_bode");
  SaveShot(readout.Window(), "complex_cursor_readout");
}

TEST_F(Measuring, CursorsOnANyquistPlotFollowTheRealPart) {
  Show(SampleRaw::Ac().Add("V(out)", RcLowPass), {"V(out)"});
  ExpectDialog("Left Vertical Axis -- Magnitude", [](DialogDriver& dialog) {
    dialog.Find<QComboBox>().setCurrentIndex(1);  // Nyquist.
    dialog.Ok();
  });
  Click(Window(), {Pane().layout.plot.left - 8, Pane().layout.plot.Centre().y});
  ASSERT_TRUE(Pane().IsNyquist());
  // The axes have changed their meaning, and the label has to be laid out anew before it can be
  // clicked.
  Window().FinishDrawing();
  Click(Window(), Label(0));
  ASSERT_TRUE(Pane().cursors[0].attached);
  // Here the horizontal axis is the real part. The low pass is 1/(1 + i) = 0.5 - 0.5i at its
  // corner frequency, so real part 0.5 must lead to imaginary part -0.5 and to that frequency.
  MoveCursorToX(Pane(), 0, {Pane().layout.x.ToScreen(0.5), 0});
  Window().Pointing().CursorsChanged();
  EXPECT_NEAR(Pane().cursors[0].real, 0.5, 0.01);
  EXPECT_NEAR(Pane().cursors[0].imaginary, -0.5, 0.01);
  EXPECT_NEAR(Pane().cursors[0].abscissa, 1 / (2 * std::numbers::pi * kRcSeconds), 2);
  SaveShot(Window(), "cursor_on_nyquist");
}

TEST_F(Measuring, ControlClickOnALabelAverages) {
  const double period = 1e-3;
  // Ten whole periods with 200 intervals each, so the average is near 0 and the RMS value near
  // 0.7071.
  Show(SampleRaw::Transient(Ramp(0, 10 * period, 2001))
           .Add("V(x)", [&](double t) { return std::sin(2 * std::numbers::pi * t / period); }),
       {"V(x)"});
  ExpectDialog("Waveform: V(x)", [](DialogDriver& dialog) {
    // The average has the focus with the caret at its start and nothing selected.
    dialog.Window().activateWindow();  // As the window system does.
    ProcessEvents();
    const auto* average = qobject_cast<QLineEdit*>(dialog.Window().focusWidget());
    // An ASSERT, because the pointer is used in the lines that follow.
    ASSERT_EQ(average, &dialog.Control("Average:"));
    EXPECT_FALSE(average->hasSelectedText());
    EXPECT_EQ(average->cursorPosition(), 0);
    EXPECT_NEAR(ParseSiNumber(dialog.Text("RMS:")), std::sqrt(0.5), 1e-3);
    SaveShot(dialog.Window(), "interval_average");
  });
  Click(Window(), Label(0), kCtrl);

  CloseWindow();
  Show(SampleRaw::Transient(Ramp(0, 1, 11), 2).Add("V(x)", [](double t) { return t; }), {"V(x)"});
  Click(Window(), Label(0), kCtrl);
  // Steps have no single interval to average over, so the click gives a message in place of the
  // dialog.
  EXPECT_THAT(messages, ElementsAre(".step'ed data sets can't be integrated."));
}

TEST_F(Measuring, IntegralsOfPowerAndAveragesOfAZoomedRange) {
  Show(SampleRaw::Transient(Ramp(0, 1e-3, 101))
           .Add("V(p)", [](double) { return 2.0; })
           .Add("I(p)", [](double) { return 0.5; }),
       {"V(p)*I(p)"});
  ASSERT_EQ(Pane().axes[0].name, "W");
  // 2 V times 0.5 A is 1 W; over 1 ms that makes 1 mJ. The unit comes from multiplying watts by
  // seconds.
  ExpectDialog("Waveform: V(p)*I(p)", [](DialogDriver& dialog) { EXPECT_EQ(dialog.Text("Integral:"), "1mJ"); });
  Click(Window(), Label(0), kCtrl);

  CloseWindow();
  // Two points, at 0 and 1, and a view that starts between them at 0.5. The value there has to be
  // interpolated: the mean of t from 0.5 to 1 is 0.75, while the whole ramp would give 0.5.
  Show(SampleRaw::Transient({0, 1}).Add("V(x)", [](double t) { return t; }), {"V(x)"});
  Pane().xAxis.minimum = 0.5;
  Pane().xAxis.maximum = 1;
  const TraceMeasure measure = MeasureTrace(Pane(), 0, false);
  EXPECT_EQ(measure.average, "750mV");
}

TEST_F(Measuring, BandwidthAndTotalNoise) {
  const double corner = 1e3;
  Show(SampleRaw::Ac().Add("V(out)", [&](double f) { return 1.0 / std::complex(1.0, f / corner); }), {"V(out)"});
  const TraceMeasure bandwidth = MeasureTrace(Pane(), 0, false);
  EXPECT_EQ(bandwidth.kind, TraceMeasure::Kind::kBandwidth);
  // The integral of 1/(1 + (f/fc)²) is fc * atan(f/fc). Between 1 Hz and 100 kHz, with a corner at
  // 1 kHz, that makes about 1560 Hz.
  EXPECT_NEAR(ParseSiNumber(bandwidth.powerBandwidth), corner * (std::atan(100.0) - std::atan(1e-3)), 1);

  // The noise of a resistor across a capacitor adds up to sqrt(kT/C).
  constexpr double kBoltzmann = 1.380649e-23;
  const double kelvin = 300.15;
  const double r = 1e3;
  const double c = 1e-9;
  std::vector<double> frequencies = Ramp(0, 9, 9001);
  // Turns exponents into frequencies, 1 Hz to 1 GHz with a thousand points a decade. The corner
  // lies near 159 kHz, so almost all of the noise falls within the range.
  for (double& f : frequencies) f = std::pow(10.0, f);
  SampleRaw noise("Noise Spectral Density - (V/Hz½ or A/Hz½)", "real forward log", "frequency", frequencies);
  noise.Add("V(onoise)", [&](double f) {
    // The resistor's density, sqrt(4kTR), shaped by the RC low pass. In the total the resistance
    // cancels out, which leaves about 2.036 µV for 1 nF; one percent is allowed.
    return std::sqrt(4 * kBoltzmann * kelvin * r) / std::abs(std::complex(1.0, 2 * std::numbers::pi * f * r * c));
  });
  CloseWindow();
  Show(noise, {"V(onoise)"});
  const TraceMeasure total = MeasureTrace(Pane(), 0, false);
  ASSERT_TRUE(total.error.empty()) << total.error;
  EXPECT_NEAR(ParseSiNumber(total.average), std::sqrt(kBoltzmann * kelvin / c), 0.01 * 2.036e-6);
}

TEST_F(Measuring, DraggedLabelsMoveOrCopyTracesWithTheirCursors) {
  Show(RcStepResponse(), {"V(out)", "I(R1)"});
  Execute(wave_cmd::kAddPlotPane);
  Window().FinishDrawing();
  // Pane 0 keeps the traces and lies below; the pane just added is pane 1, above it and empty.
  CPlotPane& lower = Window().Stack().Panes()[0];
  AttachCursor(Window().Stack(), 0, 0, 0);
  Window().Pointing().CursorsChanged();
  // Looks the pane up by its index at each call, so that it reads the layout as it is now.
  const auto labelOf = [&](int pane, int trace) {
    const CPlotPane& owner = Window().Stack().Panes()[pane];
    const PixelPoint top = owner.layout.LegendPosition(trace);
    return PixelPoint{top.x, top.y + owner.layout.traceLabel.height / 2};
  };
  const PixelPoint upper = Window().Stack().Panes()[1].layout.plot.Centre();
  // Ctrl on the press would integrate; on the release it makes a copy.
  const PixelPoint from = labelOf(0, lower.FindTraceByText("I(R1)"));
  MouseMove(Window(), from);
  MouseDown(Window(), from);
  MouseMove(Window(), upper, kCtrl);
  MouseUp(Window(), upper, kCtrl);
  // After a copy the source still has both traces.
  EXPECT_EQ(Window().Stack().Panes()[0].traces.size(), 2u);
  EXPECT_EQ(Window().Stack().Panes()[1].traces.size(), 1u);

  // The new trace changes the layout of the upper pane, so the drawing is finished before label
  // positions are read again.
  Window().FinishDrawing();
  Drag(Window(), labelOf(0, Window().Stack().Panes()[0].FindTraceByText("V(out)")), upper);
  const CPlotPane& top = Window().Stack().Panes()[1];
  // Without Ctrl the trace moves: it is gone from the lower pane, and its cursor has gone with it.
  EXPECT_EQ(Window().Stack().Panes()[0].FindTraceByText("V(out)"), -1);
  ASSERT_TRUE(top.cursors[0].attached);
  EXPECT_EQ(top.traces[top.cursors[0].trace].text, "V(out)");
  EXPECT_FALSE(Window().Stack().Panes()[0].cursors[0].attached);
  // The status bar reads the point of the drop, not the label that was dragged.
  ProcessEvents();
  EXPECT_THAT(GetStatusText(), testing::StartsWith("x = "));
  SaveShot(Window(), "two_panes_with_mirror");
}

TEST_F(Measuring, DecibelLimitsAreStoredAsMagnitudes) {
  Show(SampleRaw::Ac().Add("V(out)", RcLowPass), {"V(out)"});
  const PixelRect& plot = Pane().layout.plot;
  ExpectDialog("Left Vertical Axis -- Magnitude", [](DialogDriver& dialog) {
    dialog.SetText("Top:", "20");
    dialog.SetText("Bottom:", "-40");
    SaveShot(dialog.Window(), "magnitude_axis");
    dialog.Ok();
  });
  Click(Window(), {plot.left - 8, plot.Centre().y});
  // A level in dB is kept as 10^(dB/20): -40 dB becomes 0.01 and 20 dB becomes 10.
  EXPECT_NEAR(Pane().axes[0].minimum, 0.01, 1e-9);
  EXPECT_NEAR(Pane().axes[0].maximum, 10, 1e-9);

  CloseWindow();
  Show(RcStepResponse(), {"V(out)"});
  ExpectDialog("Vertical Axis", [](DialogDriver& dialog) {
    dialog.SetChecked("Logarithmic", true);
    // Typed after the box is checked, since checking it refits the limits and would replace the
    // text.
    dialog.SetText("Bottom:", "0");
    dialog.Ok();
    EXPECT_TRUE(dialog.IsOpen());
    dialog.Cancel();
  });
  Click(Window(), {Pane().layout.plot.left - 8, Pane().layout.plot.Centre().y});
  EXPECT_THAT(messages,
              ElementsAre("Bad range entered for logarithmic plot: Range bottom, 0, must be greater than zero."));
}

// The fields show each "ohm" of a value as an omega, and give the value with its letters.
TEST_F(Measuring, AxisDialogsShowResistancesWithOmega) {
  Show(RcStepResponse(), {"V(out)/I(R1)"});
  // A copy, so that both clicks use the same rectangle although the axis may change in between.
  const PixelRect plot = Pane().layout.plot;
  ExpectTypingToReplace("Vertical Axis", {plot.left - 8, plot.Centre().y}, "Top:");
  ExpectDialog("Vertical Axis", [](DialogDriver& dialog) {
    for (const char* field : {"Top:", "Tick:", "Bottom:"}) {
      EXPECT_THAT(dialog.Text(field), HasSubstr("ohm")) << field;
      // Read from the control itself, because the driver's Text gives the value with its letters
      // and would hide what the user sees.
      const std::string shown = FromQt(static_cast<QLineEdit&>(dialog.Control(field)).text());
      EXPECT_THAT(shown, AllOf(HasSubstr("Ω"), Not(HasSubstr("ohm")))) << field;
    }
    dialog.SetText("Top:", "2Kohm");
    EXPECT_EQ(FromQt(static_cast<QLineEdit&>(dialog.Control("Top:")).text()), "2KΩ");
    SaveShot(dialog.Window(), "vertical_axis_ohm");
    dialog.Ok();
  });
  Click(Window(), {plot.left - 8, plot.Centre().y});
  // The omega in the field has to be read as a unit again: 2KΩ sets 2000.
  EXPECT_DOUBLE_EQ(Pane().axes[0].maximum, 2000);
}

TEST_F(Measuring, AxisDialogsRefitForLogarithmicAndKeepTheOtherAxes) {
  Show(RcStepResponse(), {"V(out)", "I(R1)"});
  ASSERT_EQ(Pane().axisCount, 2);
  // Copies of the other axes, to be compared once the dialog has applied its limits to the left
  // axis.
  const PlotAxisState current = Pane().axes[1];
  const PlotAxisState horizontal = Pane().xAxis;
  const PixelRect plot = Pane().layout.plot;
  ExpectDialog("Vertical Axis", [](DialogDriver& dialog) {
    dialog.SetText("Top:", "900m");
    dialog.SetText("Bottom:", "3m");
    // Checked after the limits are typed, because the refit works on the texts in the fields: 3m
    // goes down to 1m and 900m goes up to 1.
    dialog.SetChecked("Logarithmic", true);
    // Out to whole decades; beyond one and a half of them no tick applies.
    EXPECT_DOUBLE_EQ(ParseSiNumber(dialog.Text("Bottom:")), 1e-3);
    EXPECT_DOUBLE_EQ(ParseSiNumber(dialog.Text("Top:")), 1);
    EXPECT_EQ(dialog.Text("Tick:"), "  -- N/A--");
    EXPECT_FALSE(dialog.IsEnabled("Tick:"));
    // From 100m to 1 is a single decade, so the tick applies again and its field opens as soon as
    // the text changes.
    dialog.SetText("Bottom:", "100m");
    EXPECT_TRUE(dialog.IsEnabled("Tick:"));
    EXPECT_NE(dialog.Text("Tick:"), "  -- N/A--");
    SaveShot(dialog.Window(), "vertical_axis_logarithmic");
    dialog.Ok();
  });
  Click(Window(), {plot.left - 8, plot.Centre().y});
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Pane().axes[0].scale, AxisScale::kLog);
  EXPECT_DOUBLE_EQ(Pane().axes[0].minimum, 0.1);
  EXPECT_DOUBLE_EQ(Pane().axes[0].maximum, 1);
  EXPECT_EQ(Pane().axes[1].minimum, current.minimum);
  EXPECT_EQ(Pane().axes[1].maximum, current.maximum);
  EXPECT_EQ(Pane().xAxis.minimum, horizontal.minimum);
  EXPECT_EQ(Pane().xAxis.maximum, horizontal.maximum);

  // A horizontal limit beyond the data is refused with the dialog left open; one before its start is drawn back.
  const std::optional<XSpan> data = GetDataXRange(Pane());
  ASSERT_TRUE(data);
  ExpectDialog("Horizontal Axis", [&](DialogDriver& dialog) {
    // Far to the right of the data, so nothing could be drawn.
    dialog.SetText("Left:", "1");
    dialog.Ok();
    EXPECT_TRUE(dialog.IsOpen());
    dialog.SetText("Left:", "-1");
    dialog.SetText("Right:", FormatNumber(data->right / 2, "s"));
    dialog.Ok();
  });
  Click(Window(), {plot.Centre().x, plot.bottom + 4});
  // One message alone: drawing the left limit of -1 back to the start of the data is done
  // silently.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], Format("Left plot limit, 1, specified after the end of plot data, %g", data->right));
  EXPECT_DOUBLE_EQ(Pane().xAxis.minimum, data->left);
  EXPECT_NEAR(Pane().xAxis.maximum, data->right / 2, 1e-12);
}

TEST_F(Measuring, TheHorizontalAxisDialogPlotsAgainstAnotherQuantity) {
  Show(RcStepResponse(), {"I(R1)"});
  const PixelRect plot = Pane().layout.plot;
  // This first dialog is cancelled, so the click below opens a second one with the axis unchanged.
  ExpectTypingToReplace("Horizontal Axis", {plot.Centre().x, plot.bottom + 4}, "Quantity Plotted:");
  ExpectDialog("Horizontal Axis", [](DialogDriver& dialog) {
    // The missing bracket makes the expression unreadable. It is refused with a message, and the
    // dialog stays open for another try.
    dialog.SetText("Quantity Plotted:", "V(out");
    dialog.Ok();
    EXPECT_TRUE(dialog.IsOpen());
    dialog.SetText("Quantity Plotted:", "V(out)");
    SaveShot(dialog.Window(), "horizontal_axis");
    dialog.Ok();
  });
  Click(Window(), {plot.Centre().x, plot.bottom + 4});
  EXPECT_THAT(messages, ElementsAre("Error: unbalenced parentheses in: \"V(out\""));
  EXPECT_EQ(Pane().xExpression, "V(out)");
  EXPECT_TRUE(Pane().IsParametric());
}

TEST_F(Measuring, DetachedCursorsLeaveThePictureAsItWas) {
  Show(RcStepResponse(), {"V(out)"});
  const QImage before = Grab(Window()).Image();
  Click(Window(), Label(0));
  EXPECT_NE(Grab(Window()).Image(), before);
  Window().Pointing().DetachAllCursors();
  // Compared as whole images, so a leftover from a cursor line or a marker would be noticed.
  EXPECT_EQ(Grab(Window()).Image(), before);
}

TEST_F(Measuring, EyeDiagramPropertiesApplyToTheirPane) {
  // Half a period lasts 1 ns, so the data look like alternating bits at 1 GBd: 40 bits with 100
  // intervals each.
  SampleRaw bits = SampleRaw::Transient(Ramp(0, 40e-9, 4001)).Add("V(x)", [](double t) {
    return std::sin(std::numbers::pi * t / 1e-9);
  });
  bits.header.baudRate = 1e9;
  Show(bits, {"V(x)"});
  EXPECT_NEAR(Pane().xAxis.minimum, 0, 1e-18);
  // The eye starts out two bits wide, which is 2 ns at this rate.
  EXPECT_NEAR(Pane().xAxis.maximum, 2e-9, 1e-18);
  Click(Window(), Label(0));
  SaveShot(Window(), "cursor_on_eye_diagram");
  Execute(wave_cmd::kEyeDiagramProperties);
  // Fetched after the command and used while the window goes on working, unlike the dialogs that
  // need a handler in advance.
  const DialogDriver properties = OpenDialog("Eye Diagram Display Properties");
  for (int step = 0; step < 10; ++step) properties.Press("+");
  // Ten presses add up to 1 ns, one whole bit, and ten in the other direction must come back to
  // exactly 0 with no rounding left over.
  EXPECT_EQ(properties.Text("delay[s]:"), "1e-09");
  for (int step = 0; step < 10; ++step) properties.Press("-");
  EXPECT_EQ(properties.Text("delay[s]:"), "0");
  properties.SetText("No. of  eyes:", "3");
  SaveShot(properties.Window(), "eye_diagram_properties");
  properties.Press("Apply");
  // Three eyes of 1 ns each. The pane changes on Apply, while the dialog is still open.
  EXPECT_NEAR(Pane().xAxis.maximum, 3e-9, 1e-18);
  properties.Press("Quit");

  CloseWindow();
  Show(RcStepResponse(), {"V(out)"});
  // Data without a baud rate have no bit length to fold by, so both commands are off.
  EXPECT_FALSE(IsEnabled(wave_cmd::kEyeDiagram));
  EXPECT_FALSE(IsEnabled(wave_cmd::kEyeDiagramProperties));
}

TEST_F(Measuring, ExpressionEditorChangesTheTraceAndKeepsABadTextOpen) {
  Show(RcStepResponse(), {"V(out)", "I(R1)"});
  ExpectDialog("Expression Editor - F(V(out),...)", [](DialogDriver& dialog) {
    // The caret stands at the end of the expression, so that typing adds to it.
    dialog.Window().activateWindow();  // As the window system does.
    ProcessEvents();
    TypeText("+1");
    EXPECT_EQ(dialog.Text("Enter an algebraic expression to plot:"), "V(out)+1");
    dialog.SetText("Enter an algebraic expression to plot:", "V(out");
    // The text is checked for this button too: with an expression that cannot be read, the trace
    // stays and so does the dialog.
    dialog.Press("Delete this Trace");
    EXPECT_TRUE(dialog.IsOpen());
    dialog.SetText("Enter an algebraic expression to plot:", "2 * V(out)");
    dialog.Choose("Attached Cursor:", "1st");
    SaveShot(dialog.Window(), "expression_editor");
    dialog.Ok();
  });
  RightClick(Window(), Label(0));
  // The text as the user typed it, without the marks of the compiler.
  EXPECT_THAT(messages, ElementsAre("Error: unbalenced parentheses in: \"V(out\""));
  ASSERT_EQ(Traces().size(), 2u);
  // Finds the trace through the cursor that the dialog attached. The blanks of the typed text are
  // gone from the trace's own.
  EXPECT_EQ(Pane().traces[Pane().cursors[0].trace].text, "2*V(out)");
  EXPECT_TRUE(Pane().cursors[0].attached);
}

TEST_F(Measuring, ManualLimitsKeepWhatWasTypedAndFitTheTicks) {
  Show(RcStepResponse(), {"V(out)"});
  LimitTexts texts = ManualLimitTexts(Pane());
  texts.bottom[0] = "0";
  texts.top[0] = "5";
  // A tick of 0 is replaced by 0.5, which divides the range of 0 to 5 into ten. A tick of 10 is
  // wider than the range and is cut to 5.
  for (const auto& [typed, tick] : {std::pair{"0", 0.5}, {"10", 5.0}}) {
    texts.tick[0] = typed;
    ApplyManualLimits(Pane(), texts, false);
    EXPECT_DOUBLE_EQ(Pane().axes[0].tick, tick) << typed;
  }
  // Each of the two dialogs says it in its own words.
  LimitTexts upsideDown = texts;
  upsideDown.top[0] = "1";
  upsideDown.bottom[0] = "2";
  EXPECT_EQ(ManualLimitsProblem(Pane(), upsideDown, false),
            "Bad vertical range entered: Range top, 1, must be larger than the bottom, 2");
  // The second axis is in order, so the message must still quote the limits of the first, 1 and 2.
  upsideDown.top[1] = "3";
  upsideDown.bottom[1] = "1";
  EXPECT_EQ(ManualLimitsProblem(Pane(), upsideDown, true),
            "Bad range entered: Range top, 1, must be larger than the bottom, 2");
  // A horizontal axis may run backwards, unlike a vertical one. The tick then takes the sign of
  // the direction, so 2 becomes -2.
  texts.left = "10";
  texts.right = "0";
  texts.xTick = "2";
  ApplyManualLimits(Pane(), texts, false);
  EXPECT_DOUBLE_EQ(Pane().xAxis.tick, -2);

  ExpectDialog("Plot Limits", [](DialogDriver& dialog) {
    dialog.SetText("Top:", "2");
    dialog.SetText("Bottom:", "-1");
    SaveShot(dialog.Window(), "plot_limits");
    dialog.Ok();
  });
  Execute(wave_cmd::kManualLimits);
  EXPECT_DOUBLE_EQ(Pane().axes[0].minimum, -1);
  EXPECT_DOUBLE_EQ(Pane().axes[0].maximum, 2);

  // Limits that cannot be drawn as they stand still give a picture.
  for (const auto& [left, scale] : {std::pair{0.0, AxisScale::kLog}, {1e-3, AxisScale::kLinear}}) {
    Pane().xAxis.scale = scale;
    Pane().xAxis.minimum = left;
    Pane().xAxis.maximum = 1e-3;
    Window().Redraw();
    // The pixel count shows that the trace was drawn, not merely that drawing came to an end.
    EXPECT_GT(Grab(Window()).Count(WaveColor(2)), 100);
  }
}

}  // namespace
}  // namespace orvane
