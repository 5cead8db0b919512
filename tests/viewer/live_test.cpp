/*
 * Plays a simulation that writes its waveform file while a window shows it, and checks that
 * picture, axes and zoom keep up. Starting a run opens a file without points and links the
 * document to the run; each delivery then rewrites the file and hands over the new records.
 * Drawing lags behind delivery, so the tests wait for the renderer before they look at pixels or
 * axes. A run must be started before anything is delivered.
 */
#include "viewer/viewer_test.h"

namespace orvane {
namespace {

// Plays the part of a run.
class LiveWindow : public ViewerTest {
 protected:
  void StartRun() {
    // Passed as the prepare step of Open, so that the link to the run is made as part of opening
    // the document.
    const auto link = [](Document& document) { dynamic_cast<WaveformRole&>(document).LinkToRun({}, true, {}); };
    TheWorkspace().Open(DocumentKind::kWaveform, folder.Write("sample.raw", sample.Bytes(0)),
                        {.reason = OpenReason::kRun, .traces = {"V(a)"}, .prepare = link});
    Window().Doc().SetLiveTimeRange(1);
  }

  void Deliver(std::size_t count) {
    folder.Write("sample.raw", sample.Bytes(count));
    // The document's own count decides where the new records start. `count` must not be below it,
    // since the unsigned difference would wrap.
    const std::size_t first = Window().Doc().PointCount();
    const std::string records = sample.Records(first, count);
    ASSERT_TRUE(Window().Doc().OnNewPoints(std::as_bytes(std::span(records)), count - first));
    Window().Live().ResetRedrawTiming();
  }
  void ComputeUpTo(std::size_t count) {
    Deliver(count);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(WaitFor([&] { return Window().Renderer().PointsTaken() == count; }));
  }

  int TracePixels(int colour = kFirstTraceColour) const { return Grab(Window()).Count(WaveColor(colour)); }

  // V(a) swings wider with time, so its axis has to grow again and again during a run.
  SampleRaw sample = SampleRaw::Transient(Ramp(0, 1, 1000))
                         .Add("V(a)", [](double t) { return 10 * t * std::sin(40 * t); })
                         .Add("I(b)", [](double t) { return t; });
};

TEST_F(LiveWindow, MarchesAndEndsWithThePictureOfTheFile) {
  StartRun();
  for (const std::size_t count : {1, 100, 110, 600, 1000}) {
    ComputeUpTo(count);
    // A trace added in mid-run has to be drawn from the first point, too.
    if (count == 110) Window().Probe("I(b)", false);
    // The last of 600 points lies at 599/999; dividing by 1000 gives a bound just below it.
    EXPECT_GE(Pane().xAxis.maximum, (count - 1) / 1000.0);
    EXPECT_LE(Pane().xAxis.maximum, 1);
    // A single point makes no line, so its pixels are not counted.
    if (count > 1) {
      EXPECT_GT(TracePixels(), 200);
    }
  }
  EXPECT_GT(Pane().axes[0].maximum, 9);
  EXPECT_GT(TracePixels(3), 500);
  Window().Doc().LinkToRun({}, false, {});
  Window().Doc().RefreshViews();
  const Picture atEnd = Grab(Window());

  CloseWindow();
  Show(sample, {"V(a)", "I(b)"});
  // The picture at the end of the run must equal, pixel for pixel, that of the finished file
  // opened afresh.
  EXPECT_TRUE(Grab(Window()).Image() == atEnd.Image());
}

TEST_F(LiveWindow, AnAxisThatTheDataPassGrowsByWhatTheyNeed) {
  StartRun();
  double low = 0, high = 0;
  for (std::size_t count = 50; count <= 950; count += 50) {
    ComputeUpTo(count);
    for (std::size_t i = 0; i < count; ++i) {
      const double t = i / 999.0;
      low = std::min(low, 10 * t * std::sin(40 * t));
      high = std::max(high, 10 * t * std::sin(40 * t));
    }
    const PlotAxisState& axis = Pane().axes[0];
    // The axis may still be catching up when the renderer has taken the points.
    ASSERT_TRUE(WaitFor([&] { return axis.minimum <= low && axis.maximum >= high; })) << count;
    // Room ahead, but never a second span of the data on top.
    EXPECT_LT(axis.maximum - axis.minimum, 2 * (high - low)) << count;
  }
}

TEST_F(LiveWindow, KeepsTheUsersZoom) {
  StartRun();
  ComputeUpTo(100);
  Window().SetUserZoomed();
  const PlotAxisState zoom = Pane().xAxis;
  ComputeUpTo(1000);
  EXPECT_EQ(Pane().xAxis.maximum, zoom.maximum);
}

TEST_F(LiveWindow, AZoomBoxKeepsThePictureUnderItWhileTheRunGoesOn) {
  StartRun();
  ComputeUpTo(100);
  // The renderer may hold the points before the pane is laid out for them.
  ASSERT_TRUE(WaitFor([&] {
    return std::abs(Pane().layout.x.ToPosition(Pane().xAxis.maximum) - Pane().layout.plot.right) <= 2;
  }));
  const PlotAxisState before = Pane().xAxis;
  const PixelPoint from = Pane().layout.plot.Centre();
  const PixelPoint to{from.x + 40, from.y + 30};
  // Read before the button goes down, because the zoom changes the scales.
  const double x1 = Pane().layout.x.ToValue(from.x);
  const double x2 = Pane().layout.x.ToValue(to.x);
  MouseDown(Window(), from);
  MouseMove(Window(), to, {});
  Deliver(1000);  // Far beyond the axis.
  // Expected to time out: while the box is open the renderer takes no new points, although the
  // document does.
  EXPECT_FALSE(WaitFor([&] { return Window().Renderer().PointsTaken() > 100; }, 300));
  EXPECT_EQ(Pane().xAxis.maximum, before.maximum);
  EXPECT_EQ(Window().Doc().PointCount(), 1000u);
  MouseUp(Window(), to);
  EXPECT_NEAR(Pane().xAxis.minimum, x1, 1e-9);
  EXPECT_NEAR(Pane().xAxis.maximum, x2, 1e-9);
  ASSERT_TRUE(WaitFor([&] { return Window().Renderer().PointsTaken() == 1000; }));

  // A picture that is replaced ends the box, which has lost its meaning.
  MouseDown(Window(), from);
  MouseMove(Window(), to, {});
  Window().Doc().RefreshViews();
  MouseUp(Window(), to);
  EXPECT_NEAR(Pane().xAxis.maximum, 1, 1e-9);
  EXPECT_FALSE(Window().Pointing().IsZooming());
}

TEST_F(LiveWindow, GoesOnAfterPrintingAndAfterARestart) {
  StartRun();
  ComputeUpTo(500);
  Picture({1000, 800}).Draw([&](Canvas& page) { Window().PrintPage(page, 0); }, Surface::kPrinter);
  Execute(cmd::kWriteMetafile);
  EXPECT_THAT(messages, testing::ElementsAre(testing::HasSubstr("isn't supported during a simulation")));
  ComputeUpTo(510);
  // Printing and the refused metafile must not stop the live drawing, so the ten points delivered
  // since have to arrive.
  const int drawn = TracePixels();

  Window().Doc().OnPlotRestart(true, true);
  EXPECT_LT(TracePixels(), 200);
  ASSERT_TRUE(Window().Doc().OnRawHeaderWritten(folder.Write("sample.raw", sample.Bytes(200))));
  // Delivers just the points that the document does not yet hold after the restart.
  ComputeUpTo(510);
  EXPECT_GT(TracePixels(), drawn / 4);
  EXPECT_THAT(Traces(), testing::ElementsAre("V(a)"));
}

TEST_F(LiveWindow, AnotherKindOfPlotKeepsTheTracesAndChangesTheScales) {
  Show(sample, {"V(a)", "I(b)"});
  ASSERT_TRUE(Window().Doc().ReopenRawFile(folder.Write("sample.raw", SampleRaw::Ac().Add("V(a)", RcLowPass).Bytes())));
  // The new file has no I(b), so that trace goes.
  EXPECT_THAT(Traces(), testing::ElementsAre("V(a)"));
  EXPECT_EQ(Pane().axes[0].name, "dB");
  EXPECT_DOUBLE_EQ(Pane().xAxis.maximum, 1e5);
}

}  // namespace
}  // namespace orvane
