/*
 * Checks how a plot chooses its axes, limits, ticks, units, colours and labels. The first tests
 * call the rounding, sorting and colouring functions directly. The others load sampled data into a
 * pane, draw it, and examine the label boxes and curves which that drawing recorded, so a Draw
 * must come before texts or curves are read. Some of them change the live settings that the plot
 * code reads.
 */
#include "foundation/format.h"
#include "plot/axis_limits.h"
#include "plot/plot_style.h"
#include "plot/plot_test.h"
#include "plot/ticks.h"
#include "plot/trace_colours.h"
#include "plot/units.h"
#include "settings/settings.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(Ticks, RoundTheLimitsOutward) {
  using enum AxisScale;
  // Each row gives the data's range, then the rounded limits, the tick and the prefix. In the
  // first, a tick of 0.03 takes 0.13 down to 4 ticks, 0.12, and 0.47 up to 16 ticks, 0.48. Equal
  // limits are spread by a hundred-thousandth of their value, so 5 becomes 4.99995 to 5.00005.
  // Decibel limits are stored as ratios: 0.0016 is about -56 dB and goes down to -60 dB, which is
  // 0.001.
  const struct {
    AxisScale scale;
    double from, to, minimum, maximum, tick;
    char prefix;
  } cases[] = {
      {kLinear, 0.13, 0.47, 0.12, 0.48, 0.03, 'm'},
      {kLinear, 0, 7.5, 0, 8, 0.8, ' '},
      {kLinear, 0, 9.6, 0, 10, 1, ' '},
      {kLinear, 0, 0.005, 0, 0.005, 0.0005, 'm'},
      {kLinear, -2000, 2000, -2000, 2000, 400, 'K'},
      {kLinear, 0, 5e15, 0, 5e15, 5e14, 0},
      {kLinear, 5, 5, 4.99995, 5.00005, 1e-5, ' '},
      {kLog, 1, 20, 0.2, 20, 2, ' '},
      {kLog, 1, 100, 1, 100, 0, 0},
      {kLog, 0, 10, 1e-15, 10, 0, 0},
      {kDecibel, 0.0016, 0.99, 0.001, 1, 6, ' '},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(Format("%g..%g", expected.from, expected.to));
    PlotAxisState axis{.scale = expected.scale, .minimum = expected.from, .maximum = expected.to};
    RoundVerticalAxis(axis, false);
    // The tolerance is relative, so an expected zero has to be met exactly.
    EXPECT_NEAR(axis.minimum, expected.minimum, 1e-9 * std::abs(expected.minimum));
    EXPECT_NEAR(axis.maximum, expected.maximum, 1e-9 * expected.maximum);
    EXPECT_NEAR(axis.tick, expected.tick, 1e-9 * expected.tick);
    EXPECT_EQ(axis.prefix, expected.prefix);
  }
}

TEST(Units, SortByRankThenLength) {
  std::vector<std::string> units = {"??", "Hz", "ohm", "uA", "s", "mV", "A", "V/Hz½", "V"};
  // CompareUnits gives a signed result, and testing for below zero turns it into the strict order
  // that sort requires.
  std::ranges::sort(units, [](const auto& a, const auto& b) { return CompareUnits(a, b) < 0; });
  EXPECT_THAT(units, ElementsAre("V", "A", "ohm", "V/Hz½", "s", "Hz", "mV", "uA", "??"));
}

TEST(TraceColours, AreUsedInTurnAndAFixedOneStays) {
  std::vector<PlotTrace> traces(14);
  std::vector<PlotTrace*> pointers;
  // The vector already has its full size, so the pointers collected here stay valid.
  for (PlotTrace& trace : traces) {
    trace.text = std::to_string(pointers.size());
    pointers.push_back(&trace);
  }
  AssignTraceColours(std::span(pointers).first(13));
  // Colours run from 2 to 13, so the twelfth trace gets 13 and the thirteenth starts again at 2.
  EXPECT_EQ(traces[11].style.colour, 13);
  EXPECT_EQ(traces[12].style.colour, 2);

  // Trace 0 now holds colour 2 for good, so trace 12, which had shared it, moves on to 3.
  traces[0].style.fixed = true;
  traces[13].style.colour = 2;
  AssignTraceColours(pointers);
  EXPECT_EQ(traces[0].style.colour, 2);
  EXPECT_EQ(traces[12].style.colour, 3);
}

TEST(TraceColours, EveryDefaultOneAndTheCursorsReadWellOnTheDefaultBackground) {
  const Settings defaults;
  const Color background = Color::FromValue(defaults.waveColors[kBackgroundColour]);
  // Black on white gives the greatest possible ratio, (1 + 0.05) / (0 + 0.05) = 21, which checks
  // the formula before the other colours are judged by it.
  EXPECT_NEAR(ContrastRatio(Color{0, 0, 0}, Color{255, 255, 255}), 21, 1e-9);
  for (int index = kAxisColour; index < kWaveColorCount; ++index) {
    SCOPED_TRACE(index);
    EXPECT_GE(ContrastRatio(Color::FromValue(defaults.waveColors[index]), background), 4.5);
  }
  // The cursors' lines stand out against the grid as well as against the background.
  const Color cursor = CursorLineColor();
  EXPECT_GE(ContrastRatio(cursor, WaveColor(kBackgroundColour)), 4.5);
  EXPECT_GE(ContrastRatio(cursor, Color::FromValue(LiveSettings().gridColor)), 3);
  // And on a light background too.
  LiveSettings().waveColors[kBackgroundColour] = 0xFFFFFF;
  EXPECT_EQ(CursorLineColor(), (Color{0, 0, 0}));
  // The live settings outlast this test, so the background is put back for the tests that follow.
  LiveSettings().waveColors[kBackgroundColour] = defaults.waveColors[kBackgroundColour];
}

using Axes = PlotTest;

TEST_F(Axes, OneForEachUnitWithRoundLabels) {
  Plot(RcStepResponse(), {"I(R1)", "v(OUT)", "(V(out)-V(out))*I(R1)"});
  Draw();
  const CPlotPane& pane = Pane();
  // The axes are ordered by unit, not by the order in which the traces were added, while the
  // traces keep theirs: V(out) is still second, now spelt as in the data.
  EXPECT_THAT((std::array{pane.axes[0].name, pane.axes[1].name, pane.axes[2].name}), ElementsAre("V", "A", "W"));
  EXPECT_EQ(pane.traces[1].text, "V(out)");
  EXPECT_THAT(TextsEndingIn("V"),
              ElementsAre("0.0V", "0.1V", "0.2V", "0.3V", "0.4V", "0.5V", "0.6V", "0.7V", "0.8V", "0.9V", "1.0V"));
  EXPECT_EQ(TextsEndingIn("ms").back(), "5.0ms");
  // The power is zero throughout, and a range without height is opened to 0.001 either side.
  EXPECT_NEAR(pane.axes[2].minimum, -0.001, 1e-12);
  EXPECT_NEAR(pane.axes[2].maximum, 0.001, 1e-12);
  for (const auto& label : texts) {
    if (label.text.ends_with('V')) {
      EXPECT_LT(label.box.right, pane.layout.plot.left);
    }
    if (label.text.ends_with('A')) {
      EXPECT_GT(label.box.left, pane.layout.plot.right);
    }
  }
}

TEST_F(Axes, BeyondSixteenUnitsShareTheLast) {
  std::vector<std::string> powers;
  // Each expression is one more power of V(out), so all 18 have different units.
  for (std::string text = "V(out)"; powers.size() < 18; text += "*V(out)") powers.push_back(text);
  Plot(RcStepResponse(), powers);
  Draw();
  EXPECT_EQ(Pane().axisCount, kMaxAxes);
  EXPECT_EQ(Pane().axes.back().name, "??");
  // Fifteen traces have an axis of their own; the 16th, 17th and 18th share the last one, whose
  // unit is shown as unknown.
  EXPECT_EQ(std::ranges::count(Pane().traces, kMaxAxes - 1, &PlotTrace::axis), 3);
}

TEST_F(Axes, CursorsFollowTheirTracesThroughSortingAndRemoval) {
  Plot(RcStepResponse(), {"I(R1)", "2*I(R1)"});
  // A cursor refers to its trace by index, so sorting or removing traces has to renumber it. The
  // first cursor sits on 2*I(R1) and must stay there; the second sits on I(R1) and must let go
  // when that trace is removed.
  Pane().cursors = {PlotCursor{.attached = true, .trace = 1}, PlotCursor{.attached = true, .active = true, .trace = 0}};
  Pane().AddTrace("V(out)");
  Pane().AssignTraceAxes();
  Pane().RemoveTrace(Pane().FindTraceByText("i(r1)"));
  EXPECT_EQ(Pane().traces[Pane().cursors[0].trace].text, "2*I(R1)");
  EXPECT_FALSE(Pane().cursors[1].attached || Pane().cursors[1].active);
}

TEST_F(Axes, ShareTheirGridLines) {
  LiveSettings().plotGrid = true;
  Plot(SampleRaw::Ac().Add("V(out)", [](double f) { return 3.0 * std::pow(RcLowPass(f), 3); }), {"V(out)"});
  // One AC trace uses two axes here. Both need the same number of ticks, or their grid lines would
  // not coincide.
  EXPECT_EQ(TickValues(Pane().axes[0], Pane().axes[0].tick).size(),
            TickValues(Pane().axes[1], Pane().axes[1].tick).size());
}

TEST_F(Axes, LabelsNeverOverlapOrLeaveTheWindow) {
  for (const SampleRaw& sample : {RcStepResponse(), SampleRaw::Ac().Add("V(out)", RcLowPass).Add("I(R1)", RcLowPass)}) {
    Plot(sample, {"V(out)", "I(R1)", "V(out)*I(R1)"});
    stack->AddPlotPane().AddTrace("V(out)/I(R1)");
    Pane().axes[0].scale = AxisScale::kLog;
    Pane().Autorange();
    for (const PixelSize size : {PixelSize{1200, 800}, {500, 400}, {420, 170}}) {
      Draw(size);
      for (auto a = texts.begin(); a != texts.end(); ++a) {
        EXPECT_TRUE(a->box.left >= 0 && a->box.right <= size.width && a->box.top >= 0) << a->text;
        // Stopping at a compares each pair of labels once and never a label with itself.
        for (auto b = texts.begin(); b != a; ++b) {
          // Two boxes overlap when their horizontal and vertical spans both do; boxes that merely
          // touch pass.
          EXPECT_FALSE(a->box.left < b->box.right && b->box.left < a->box.right && a->box.top < b->box.bottom &&
                       b->box.top < a->box.bottom)
              << a->text << " and " << b->text << " at a height of " << size.height;
        }
      }
    }
  }
}

TEST_F(Axes, AnyLimitsAndAnyWindowSizeCanBeDrawn) {
  Plot(RcStepResponse(), {"V(out)"});
  // These limits are equal, zero, reversed, not finite or extremely small. The span from -1e308 to
  // 1e308 is itself too large for a double, so subtracting the limits gives infinity.
  const std::pair<double, double> limits[] = {{1, 1},          {0, 0},    {-5, 0},       {0, 5},     {5, -5},
                                              {-1e308, 1e308}, {kNan, 1}, {0, INFINITY}, {0, 1e-320}};
  for (const AxisScale scale : {AxisScale::kLinear, AxisScale::kLog}) {
    for (const auto& [minimum, maximum] : limits) {
      SCOPED_TRACE(Format("%g..%g", minimum, maximum));
      Pane().xAxis = Pane().axes[0] = {.scale = scale, .minimum = minimum, .maximum = maximum, .tick = 0};
      // An empty and a tiny window need only be drawn without harm; the checks below look at the
      // draw in the usual size.
      Draw({0, 0});
      Draw({60, 40});
      Draw();
      ExpectCurvesWithinPlot();
      EXPECT_GE(texts.size(), 5u);
    }
  }
}

TEST_F(Axes, ConstantAndMissingValuesGetALimitedRange) {
  Plot(SampleRaw::Transient({0, 1}).Add("V(a)", [](double) { return 2.5; }).Add("I(b)", [](double) { return kNan; }),
       {"V(a)", "I(b)"});
  // A constant 2.5 is widened by a thousandth of itself, 0.0025, to start at 2.4975. A trace of
  // nothing but NaN gets the range used for zero, up to 0.001.
  EXPECT_NEAR(Pane().axes[0].minimum, 2.4975, 1e-9);
  EXPECT_NEAR(Pane().axes[1].maximum, 0.001, 1e-9);
}

TEST_F(Axes, ConstantTracesGetLabelsThatReadPlainly) {
  Plot(SampleRaw::Transient({0, 1e-3}).Add("V(a)", [](double) { return 0.0; }), {"V(a)"});
  Draw();
  EXPECT_THAT(TextsEndingIn("V"), testing::Contains("0.0V"));
  // The range around a constant zero is so small that a milli prefix would suggest itself, yet
  // zero must read as 0.0V.
  EXPECT_THAT(TextsEndingIn("V"), testing::Not(testing::Contains(testing::StartsWith("0.0m"))));

  // A flat response on a decibel axis: a decibel either side, and no prefix on the labels.
  Plot(SampleRaw::Ac().Add("V(out)", [](double) { return std::complex<double>(1, 0); }), {"V(out)"});
  Draw();
  const std::vector<std::string> decibels = TextsEndingIn("dB");
  EXPECT_THAT(decibels, IsSupersetOf({"-1.0dB", "0.0dB", "1.0dB"}));
  for (const std::string& text : decibels) EXPECT_EQ(text.find("mdB"), std::string::npos) << text;
}

TEST(ProbeClicks, IsolateOnlyOnTheSameClickTwiceWithinOneDataSet) {
  // This test has no fixture to start Qt for it.
  StartQt();
  ScratchFolder folder;
  const SampleRaw sample = SampleRaw::Transient({0, 1}).Add("V(a)", [](double t) { return t; }).Add("V(b)", [](double) {
    return 1.0;
  });
  PaneStack stack(CRawData::Open(folder.Write("first.raw", sample.Bytes())));
  CPlotPane& pane = stack.ActivePane();
  const auto click = [&](const std::string& text) {
    // Probe returns the change to carry out, or an empty function when the click changes nothing.
    if (const std::function<void()> change = pane.Probe(text, false)) change();
  };
  click("V(a)");
  click("V(b)");
  click("V(a)");  // Already shown: only remembered.
  EXPECT_EQ(pane.traces.size(), 2u);
  // A new run: the click before it is forgotten.
  stack.ReplaceData(CRawData::Open(folder.Write("second.raw", sample.Bytes())));
  // V(a) was also the last click before the data was replaced. Were that still remembered, this
  // click would count as the second and remove V(b).
  click("V(a)");
  EXPECT_EQ(pane.traces.size(), 2u);
  click("V(a)");
  ASSERT_EQ(pane.traces.size(), 1u);
  EXPECT_EQ(pane.traces[0].text, "V(a)");
}

TEST_F(Axes, AFallingSweepRunsFromLeftToRight) {
  Plot(SampleRaw("DC transfer characteristic", "real", "voltage", Ramp(5, -5, 101))
           .Add("I(a)", [](double v) { return v; }),
       {"I(a)"});
  Draw();
  // The minimum is the value at the left edge, so a sweep falling from 5 to -5 has a minimum above
  // its maximum.
  EXPECT_EQ(Pane().xAxis.minimum, 5);
  EXPECT_THAT(TextsEndingIn("V"), IsSupersetOf({"5V", "0V", "-5V"}));
  ASSERT_EQ(curves.size(), 1u);
  ExpectOnGraph(curves[0], 0, [](double v) { return v; });
}

}  // namespace
}  // namespace orvane
