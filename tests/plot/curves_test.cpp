/*
 * Compares the polylines the renderer draws with the functions the sample data was made from. Plot
 * loads a sample and ranges the pane, tests may then change axes, steps or representation, and
 * Draw records the strokes into curves for checking through the pane's layout. The live drawing
 * test goes another way: it feeds one renderer piece by piece and compares pixels. Since ranges
 * aren't refreshed by a display change, tests that alter what is shown call Autorange before Draw
 * or set the axes by hand.
 */
#include <QImage>

#include "platform/picture.h"
#include "plot/plot_test.h"
#include "plot/trace_pen.h"

namespace orvane {
namespace {

using testing::ElementsAre;

constexpr double kDegrees = 180 / std::numbers::pi;

using Curves = PlotTest;

TEST_F(Curves, FollowVariablesAndExpressions) {
  Plot(RcStepResponse(), {"V(out)", "I(R1)", "V(out)*I(R1)"});
  Draw();
  const auto decay = [](double t) { return std::exp(-t / kRcSeconds); };
  ASSERT_EQ(curves.size(), 3u);
  // The curves aren't recorded in the order the traces were added: the product comes first, then
  // the voltage, then the current. Each is checked on the axis of its own unit, 2, 0 and 1.
  ExpectOnGraph(curves[0], 2, [&](double t) { return 1e-3 * decay(t) * (1 - decay(t)); });
  ExpectOnGraph(curves[1], 0, [&](double t) { return 1 - decay(t); });
  ExpectOnGraph(curves[2], 1, [&](double t) { return 1e-3 * decay(t); });
  EXPECT_EQ(curves[1].points.back().x, Pane().layout.plot.right);
}

TEST_F(Curves, BendThroughTheMiddleOfAParabola) {
  Plot(SampleRaw::Transient({0, -1, 2}).Add("V(a)", [](double t) { return t * t; }), {"V(a)"});
  Pane().markDataPoints = true;
  Draw();
  ASSERT_EQ(curves.size(), 1u);
  // The negative time marks the middle of a parabola, which is drawn as 20 short chords, hence 21
  // vertices. Only the 3 stored points get markers.
  EXPECT_EQ(curves[0].points.size(), 21u);
  EXPECT_EQ(markers, 3);
  ExpectOnGraph(curves[0], 0, [](double t) { return t * t; });
}

TEST_F(Curves, AreRangedAndCutAtTheWindow) {
  Plot(SampleRaw::Transient({0, 10}).Add("V(a)", [](double t) { return t; }), {"V(a)"});
  // Neither sample lies in the window from 4 to 6, so both the y range and the curve must come
  // from interpolation between 0 and 10.
  Pane().xAxis.minimum = 4;
  Pane().xAxis.maximum = 6;
  Pane().Autorange();
  Draw();
  EXPECT_DOUBLE_EQ(Pane().axes[0].minimum, 4);
  EXPECT_DOUBLE_EQ(Pane().axes[0].maximum, 6);
  const PixelRect plot = Pane().layout.plot;
  ASSERT_EQ(curves.size(), 1u);
  // Pixel y grows downwards, so the rising line runs from the bottom left corner to the top right
  // one, cut exactly at the edges.
  EXPECT_THAT(curves[0].points, ElementsAre(CanvasPoint(plot.left, plot.bottom), CanvasPoint(plot.right, plot.top)));
}

TEST_F(Curves, KeepASpikeAndAGapAmongAMillionPoints) {
  // Samples are one second apart, so exactly one point has the value 5, and the points strictly
  // between 200000 and 210000 are missing.
  const auto spiky = [](double t) { return t == 654321 ? 5 : t > 200000 && t < 210000 ? NAN : std::sin(t); };
  Plot(SampleRaw::Transient(Ramp(0, 1 << 20, (1 << 20) + 1)).Add("V(a)", spiky), {"V(a)"});
  // A plain variable and an expression of the same value must both keep the spike and the gap.
  for (const char* text : {"V(a)", "V(a)*1"}) {
    Pane().traces = {*Pane().Data().ResolveTrace(text)};
    Pane().Autorange();
    // The raised minimum cuts off the lower half of the sine, so the check below also covers
    // clipping at the bottom.
    Pane().axes[0].minimum = -0.5;
    Draw();
    ExpectCurvesWithinPlot();
    const PaneLayout& layout = Pane().layout;
    std::vector<CanvasPoint> all;
    for (const auto& line : curves) {
      all.insert(all.end(), line.points.begin(), line.points.end());
      const int gap = layout.x.ToScreen(205000);
      // A polyline that starts before the middle of the gap and ends after it would have bridged
      // the missing points.
      EXPECT_FALSE(line.points.front().x <= gap && line.points.back().x >= gap);
    }
    EXPECT_THAT(all, testing::Contains(CanvasPoint(layout.ToScreen({654321, 5}, 0))));
    // Over a million points must shrink to fewer than ten vertices per pixel column, without
    // losing the spike checked above.
    EXPECT_LT(all.size(), 10u * layout.plot.Width());
  }
}

TEST_F(Curves, DropToTheBottomOfALogarithmicAxis) {
  const std::array values = {1.0, 0.0, -1.0, 2.0};
  // The time serves as the index into values, so the times must stay 0 to 3.
  Plot(SampleRaw::Transient({0, 1, 2, 3}).Add("V(a)", [&](double t) { return values[t]; }), {"V(a)"});
  Pane().axes[0] = {.scale = AxisScale::kLog, .minimum = 0.01, .maximum = 10};
  Draw();
  const auto at = [&](double x, double y) { return CanvasPoint(Pane().layout.ToScreen({x, y}, 0)); };
  ASSERT_EQ(curves.size(), 2u);
  // Zero and negative values have no logarithm. The curve falls straight down to the axis minimum
  // at the last positive point and rises again at the next one, with nothing drawn in between.
  EXPECT_THAT(curves[0].points, ElementsAre(at(0, 1), at(0, 0.01)));
  EXPECT_THAT(curves[1].points, ElementsAre(at(3, 0.01), at(3, 2)));
}

TEST_F(Curves, OfShownStepsHaveTheirOwnColours) {
  const SampleRaw sample = SampleRaw::Transient(Ramp(0, 1, 11), 3).Add("V(a)", [](double t, std::size_t step) {
    return t * std::array{1, 100, 2}[step];
  });
  Plot(sample, {"V(a)"});
  Pane().stepVisibility = {true, false, true};
  Pane().Autorange();
  Draw();
  // The hidden step reaches 100, so a maximum of 2 shows that ranging leaves it out.
  EXPECT_DOUBLE_EQ(Pane().axes[0].maximum, 2);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].pen.color, WaveColor(2));
  // Colours follow the step number, not the count of shown steps: step 0 has colour 2, and step 2
  // keeps colour 4 while step 1 is hidden.
  EXPECT_EQ(curves[1].pen.color, WaveColor(4));
  ExpectOnGraph(curves[1], 0, [](double t) { return 2 * t; });

  Pane().stepVisibility = {true, true, false};
  Pane().xExpression = "2*V(a)";
  Pane().Autorange(XRange::kFit);
  Draw();
  ASSERT_EQ(curves.size(), 2u);
  // With x = 2*V(a) and y = V(a), both shown steps lie on y = x/2 whatever their gain.
  for (const auto& line : curves) ExpectOnGraph(line, 0, [](double x) { return x / 2; });
  EXPECT_THAT(TextsEndingIn("*V(a)"), ElementsAre("2*V(a)"));
}

TEST_F(Curves, OfABodePlotAreSolidAndDotted) {
  Plot(SampleRaw::Ac().Add("V(out)", RcLowPass), {"V(out)"});
  Draw();
  EXPECT_THAT(TextsEndingIn("Hz"), ElementsAre("1Hz", "10Hz", "100Hz", "1KHz", "10KHz", "100KHz"));
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].pen.style, PenStyle::kSolid);
  EXPECT_EQ(curves[1].pen.style, PenStyle::kDot);
  ExpectOnGraph(curves[0], 0, [](double f) { return std::abs(RcLowPass(f)); });
  ExpectOnGraph(curves[1], 1, [](double f) { return std::arg(RcLowPass(f)) * kDegrees; });

  Pane().display.groupDelay = true;
  Pane().Autorange();
  Draw();
  // The delay of a first-order low pass is RC / (1 + (ωRC)²), which is RC times the squared
  // magnitude that std::norm returns.
  ExpectOnGraph(curves.at(1), 1, [](double f) { return kRcSeconds * std::norm(RcLowPass(f)); });
}

TEST_F(Curves, OfNyquistAndCartesianPlots) {
  Plot(SampleRaw::Ac().Add("V(out)", RcLowPass), {"V(out)*1"});
  Pane().display.representation = Representation::kCartesian;
  Pane().Autorange();
  Draw();
  ExpectOnGraph(curves.at(0), 0, [](double f) { return RcLowPass(f).real(); });
  ExpectOnGraph(curves.at(1), 1, [](double f) { return RcLowPass(f).imag(); });

  Pane().display.representation = Representation::kNyquist;
  Pane().Autorange();
  Draw();
  ASSERT_EQ(curves.size(), 1u);
  for (const CanvasPoint point : curves[0].points) {
    // The response 1/(1+jωRC) traces a circle of radius 0.5 around the real value 0.5, with the
    // real part on x and the imaginary part on y.
    EXPECT_NEAR(std::hypot(Pane().layout.x.ToValue(point.x) - 0.5, Pane().layout.y[0].ToValue(point.y)), 0.5, 0.002);
  }
}

TEST_F(Curves, OfPhaseRunOnPastHalfATurnInEveryStep) {
  // The cube of the low pass turns by up to -270 degrees, beyond the half turn that std::arg can
  // return for a single value.
  Plot(SampleRaw::Ac(10).Add("V(out)", [](double f) { return std::pow(RcLowPass(f), 3); }), {"V(out)"});
  // The second round repeats the checks after another Autorange, so ranging again must neither
  // lose the unwrapping nor widen the axis.
  for (int round = 0; round < 2; ++round) {
    EXPECT_DOUBLE_EQ(Pane().axes[1].minimum, -270);
    EXPECT_DOUBLE_EQ(Pane().axes[1].maximum, 0);
    Draw();
    for (const auto& line : curves) {
      if (line.pen.style != PenStyle::kDot) continue;
      ExpectOnGraph(line, 1, [](double f) { return 3 * std::arg(RcLowPass(f)) * kDegrees; });
    }
    Pane().Autorange();
  }
}

TEST_F(Curves, OfAnEyeDiagramNeverRunBack) {
  SampleRaw sample = SampleRaw::Transient(Ramp(0, 9.9e-6, 34)).Add("V(a)", [](double t) { return std::sin(3e6 * t); });
  sample.header.baudRate = 1e6;
  Plot(sample, {"V(a)"});
  Draw();
  EXPECT_NEAR(EyeFold(Pane(), 4.5e-6), 0.5e-6, 1e-15);
  // A whole multiple of the 2e-6 width belongs to the end of its fold, not to the start of the
  // next, which would make the line run back to the left.
  EXPECT_NEAR(EyeFold(Pane(), 4e-6), 2e-6, 1e-15);
  // 9.9e-6 of data in folds of 2e-6 makes four full curves and a shorter fifth.
  EXPECT_EQ(curves.size(), 5u);
  for (const auto& line : curves) EXPECT_TRUE(std::ranges::is_sorted(line.points, {}, &CanvasPoint::x));
}

TEST_F(Curves, DrawnInLiveBlocksGiveThePictureOfOneRedraw) {
  std::vector<double> marked = Ramp(0, 1, 301);
  // Every fourth point from the second on becomes the middle of a parabola, so some blocks of
  // seven end inside a curved piece.
  for (std::size_t i = 1; i < marked.size(); i += 4) marked[i] = -marked[i];
  for (SampleRaw sample : {SampleRaw::Transient(marked), SampleRaw::Transient(Ramp(0, 1, 100), 3)}) {
    sample.Add("V(a)", [](double t, std::size_t step) { return 0.5 * std::sin(9 * t) + 2 * step; });
    // The file starts with no points and is opened as growing, so that AppendPoints can add them.
    const std::shared_ptr<CRawData> raw = CRawData::Open(folder.Write("live.raw", sample.Bytes(0)), {.growing = true});
    stack = std::make_unique<PaneStack>(raw);
    Pane().AddTrace("V(a)");
    Pane().stepVisibility = {true, false, true};
    // The ranges are set by hand because both pictures must share one scale, whatever data has
    // arrived.
    Pane().xAxis = {.minimum = 0, .maximum = 1};
    Pane().axes[0] = {.minimum = -1, .maximum = 5};
    ASSERT_TRUE(stack->LoadNeededTraces());

    PlotRenderer renderer(*stack);
    const auto begin = [&](Canvas& canvas) { renderer.Begin(canvas, canvas.Bounds(), 2, true); };
    const auto finish = [&](Canvas& canvas) { renderer.Finish(canvas); };
    Picture live({600, 400});
    live.Draw(begin);
    for (std::size_t point = 0; point < sample.header.pointCount; point += 7) {
      const std::string records = sample.Records(point, std::min(point + 7, sample.header.pointCount));
      raw->AppendPoints(std::as_bytes(std::span(records)));
      // The renderer is told of each block after it is appended, and Finish then draws onto the
      // same picture.
      renderer.QueueNewPoints();
      live.Draw(finish);
    }
    Picture whole({600, 400});
    whole.Draw(begin);
    whole.Draw(finish);
    // Guards against a match between two pictures that are both empty.
    EXPECT_GT(whole.Count(WaveColor(2)), 500);
    EXPECT_TRUE(live.Image() == whole.Image());
  }
}

TEST_F(Curves, HaveAnnotationsOnTopUnlessTheyArePicked) {
  Plot(RcStepResponse(), {"I(R1)", "V(out)"});
  Pane().shapes = {{.kind = ShapeKind::kArrow, .colour = 5, .first = {1e-3, 5e-4}, .second = {2e-3, 5e-4}, .axis = "A"},
                   {.second = {1e-3, 1}, .axis = "V", .secondPicked = true}};
  Draw();
  // Two traces, the arrow's shaft and its two barbs make five lines. The annotation with a picked
  // end adds none.
  ASSERT_EQ(curves.size(), 5u);
  const CanvasPoint tip = Pane().layout.ToScreen({2e-3, 5e-4}, 1);
  EXPECT_EQ(curves[2].points.back(), tip);
  EXPECT_EQ(curves[2].pen.color, WaveColor(5));
  EXPECT_LT(curves[3].points.back().x, tip.x);
  // The arrow is horizontal, so its barbs end equally far above and below the tip.
  EXPECT_EQ(curves[3].points.back().y - tip.y, tip.y - curves[4].points.back().y);
}

}  // namespace
}  // namespace orvane
