/*
 * Checks how a plot cursor reads, moves along and is hit on traces, with expected values worked
 * out from an RC circuit and simple polynomials. Each test opens a sample through Plot, sets
 * cursor fields directly or calls a cursor function, then compares the result and the fields left
 * in the cursor. Tests that turn values into pixels call Draw first, because they rely on the
 * layout of the drawn pane. Each Plot builds a new stack, so nothing set on an earlier pane
 * carries over.
 */
#include "plot/cursors.h"

#include "plot/axis_areas.h"

#include <numbers>

#include "foundation/numbers.h"
#include "plot/trace_pen.h"
#include "plot_test.h"

namespace orvane {
namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

class Cursors : public PlotTest {
 protected:
  // Attaches cursor c to the trace and reads it at x.
  double ReadAt(double x, int c = 0, int trace = 0) {
    PlotCursor& cursor = Pane().cursors[c];
    cursor.attached = true;
    cursor.trace = trace;
    cursor.abscissa = x;
    // Besides returning a number, the read leaves phase, groupDelay and imaginary in the cursor
    // for complex data, and the tests look at them afterwards.
    return CursorValueAt(Pane(), c, x);
  }
  // The reference points into the active pane, so it must be fetched again after another Plot.
  PlotCursor& Cursor(int c = 0) const { return Pane().cursors[c]; }
};

TEST_F(Cursors, InterpolateTransientsAndStopAtTheEnd) {
  Plot(RcStepResponse(), {"V(out)"});
  Draw();
  EXPECT_NEAR(ReadAt(1e-3), 1 - std::exp(-1.0), 1e-4);
  EXPECT_NEAR(ReadAt(2e-3), 1 - std::exp(-2.0), 1e-4);
  // Dragged beyond the last point.
  PlaceCursorAtScreenX(Pane(), 0, Pane().layout.plot.right + 50);
  // The trace ends at 5 ms, so a position 50 pixels past the plot is held at that time.
  EXPECT_DOUBLE_EQ(Cursor().abscissa, 5e-3);
  EXPECT_TRUE(Cursor().attached);

  // A negative stored time is the middle of a parabola.
  Plot(SampleRaw::Transient({0, -1, 2}).Add("V(x)", [](double t) { return t * t; }), {"V(x)"});
  // The parabola gives 1.5² = 2.25, where a straight line from (1, 1) to (2, 4) would give 2.5.
  EXPECT_NEAR(ReadAt(1.5), 2.25, 1e-9);
}

TEST_F(Cursors, ReadMagnitudePhaseAndGroupDelay) {
  Plot(SampleRaw::Ac().Add("V(out)", RcLowPass), {"V(out)"});
  Draw();
  const double corner = 1 / (2 * std::numbers::pi * kRcSeconds);
  // At the corner the gain is 1/(1+j): a magnitude of 1/√2 or -3.01 dB, a phase of -45 degrees and
  // a delay of half the time constant.
  EXPECT_NEAR(MagnitudeToDb(ReadAt(corner)), -3.0103, 0.01);
  EXPECT_NEAR(Cursor().phase * kDegrees, -45, 0.1);
  EXPECT_NEAR(Cursor().groupDelay, 0.5e-3, 0.005e-3);
  Cursor().primary = false;
  // With primary off the same call returns the phase, already in degrees, while the phase field is
  // in radians.
  EXPECT_NEAR(CursorValueAt(Pane(), 0, corner), -45, 0.1);

  Pane().display.representation = Representation::kCartesian;
  Cursor().primary = true;
  // 1/(1+j) equals 0.5 - 0.5j, so the value is the real part and the imaginary field holds the
  // other half.
  EXPECT_NEAR(CursorValueAt(Pane(), 0, corner), 0.5, 1e-3);
  EXPECT_NEAR(Cursor().imaginary, -0.5, 1e-3);
}

TEST_F(Cursors, UnwrapPhaseOnlyWhenAsked) {
  const std::vector<double> phases = {170, -170, -150};
  SampleRaw data("AC Analysis", "complex forward log", "frequency", {1, 2, 3});
  data.Add("V(x)", [&](double f) { return std::polar(1.0, phases[static_cast<int>(f) - 1] / kDegrees); });
  Plot(data, {"V(x)"});
  ReadAt(2);
  // The step from 170 to -170 is taken as +20 degrees rather than -340, which gives 190.
  EXPECT_NEAR(Cursor().phase * kDegrees, 190, 1e-9);
  Pane().display.phaseWrapped = true;
  // The phase kept from the first read was unwrapped, so it is marked stale before reading in the
  // other mode.
  Cursor().phaseValid = false;
  ReadAt(2);
  EXPECT_NEAR(Cursor().phase * kDegrees, -170, 1e-9);
}

TEST_F(Cursors, GroupDelayStaysInsideItsStep) {
  SampleRaw data = SampleRaw::Ac(2);
  data.Add("V(out)", SampleRaw::Formula([](double f, std::size_t step) {
             return 1.0 / std::complex(1.0, 2 * std::numbers::pi * f * kRcSeconds * (step + 1.0));
           }));
  Plot(data, {"V(out)"});
  // Point 501 belongs to the second step, whose time constant is doubled, so the delay at 1 Hz is
  // 2 ms. A slope taken across the step border would mix two circuits.
  Cursor().point = 501;
  Cursor().phaseValid = false;
  ReadAt(1);
  EXPECT_EQ(Pane().Data().Raw().StepIndexAt(Cursor().point), 1u);
  EXPECT_NEAR(Cursor().groupDelay, 2e-3, 0.01e-3);
}

TEST_F(Cursors, KeysWalkStepsThatShow) {
  Plot(SampleRaw::Transient(Ramp(0, 1, 11), 3).Add("V(x)", SampleRaw::Formula([](double t, std::size_t step) {
                                                     return t * (step + 1.0);
                                                   })),
       {"V(x)"});
  Draw();
  Pane().stepVisibility = {true, false, true};
  ReadAt(0.5);
  RefreshCursorScreenPosition(Pane(), 0);
  // Step 1 is hidden, so one move from step 0 lands on step 2, where the value at 0.5 is 0.5 * 3 =
  // 1.5.
  MoveCursorToAdjacentStep(Pane(), 0, 1);
  EXPECT_EQ(Pane().Data().Raw().StepIndexAt(Cursor().point), 2u);
  UpdateCursorPositions(Pane());
  EXPECT_NEAR(Cursor().abscissa, 0.5, 0.01);
  EXPECT_NEAR(Cursor().value, 1.5, 0.03);
  const std::size_t point = Cursor().point;
  // No shown step follows the last one, so the cursor keeps its point.
  MoveCursorToAdjacentStep(Pane(), 0, 1);
  EXPECT_EQ(Cursor().point, point);

  // At the last point of the first step, Right stays.
  ReadAt(1);
  // With 11 points in a step, point 10 ends step 0 and point 11 would already belong to step 1.
  Cursor().point = 10;
  MoveCursorByPoints(Pane(), 0, 1);
  EXPECT_EQ(Cursor().point, 10u);
  MoveCursorByPoints(Pane(), 0, -4);
  EXPECT_EQ(Cursor().point, 6u);
}

TEST_F(Cursors, SearchAParametricPaneAndSnapBeyondIt) {
  Plot(SampleRaw::Transient(Ramp(0, 1, 101))
           .Add("V(a)", [](double t) { return 2 * t; })
           .Add("V(b)", [](double t) { return t * t; }),
       {"V(b)"});
  Pane().xExpression = "V(a)";
  Pane().Autorange(XRange::kFit);
  Draw();
  Cursor().attached = true;
  Cursor().trace = 0;
  // The x axis shows V(a) = 2t, so x = 1 is reached at t = 0.5. The abscissa keeps the time, not
  // the value of the expression.
  MoveCursorToX(Pane(), 0, {Pane().layout.x.ToScreen(1.0), 0});
  EXPECT_NEAR(Cursor().abscissa, 0.5, 0.01);
  EXPECT_NEAR(Cursor().value, 0.25, 0.01);
  // Beyond the reach of the expression, the cursor stops at the nearer end.
  Pane().layout.x =
      AxisMapping(PlotAxisState{.minimum = 0, .maximum = 10}, Pane().layout.plot.left, Pane().layout.plot.right);
  // V(a) ends at 2, so x = 8 is out of reach and the cursor takes the last time, 1.
  MoveCursorToX(Pane(), 0, {Pane().layout.x.ToScreen(8.0), 0});
  EXPECT_DOUBLE_EQ(Cursor().abscissa, 1);
}

TEST_F(Cursors, FoldIntoTheEye) {
  SampleRaw data = SampleRaw::Transient(Ramp(0, 10e-6, 1001)).Add("V(x)", [](double t) { return t; });
  data.header.baudRate = 1e6;
  Plot(data, {"V(x)"});
  Pane().eye = {.available = true, .periods = 2, .period = 1e-6};
  Pane().xAxis.minimum = 0;
  Pane().xAxis.maximum = 2e-6;
  Draw();
  // The eye is two periods or 2e-6 wide. 4.5e-6 folds to 0.5e-6, but 2e-6 stays at the right edge
  // instead of going back to 0.
  for (const auto& [time, folded] : {std::pair{4.5e-6, 0.5e-6}, {2e-6, 2e-6}, {2.1e-6, 0.1e-6}}) {
    EXPECT_NEAR(EyeFold(Pane(), time), folded, 1e-12) << time;
  }
  ReadAt(3.2e-6);
  // The cursor at 3.2e-6 is in the fold from 2e-6 to 4e-6 and stays in it, so 0.5e-6 on screen
  // means 2.5e-6.
  PlaceCursorAtScreenX(Pane(), 0, Pane().layout.x.ToScreen(0.5e-6));
  EXPECT_NEAR(Cursor().abscissa, 2.5e-6, 0.01e-6);

  data.header.baudRate = -1;
  Plot(data, {"V(x)"});
  EXPECT_EQ(Pane().Data().EyePeriod(), 0);
}

TEST_F(Cursors, MirrorInOtherPanesAndHitWithinThreePixels) {
  Plot(RcStepResponse(), {"V(out)"});
  stack->AddPlotPane().AddTrace("I(R1)");
  Draw();
  AttachCursor(*stack, 0, 0, 0);
  const PlotCursor& cursor = stack->Panes()[0].cursors[0];
  EXPECT_TRUE(cursor.attached && cursor.active);
  EXPECT_EQ(MirrorLineX(*stack, 1, 0), stack->Panes()[1].layout.x.ToScreen(cursor.abscissa));
  // The line is hit 3 pixels to the side and 40 below the cursor point. The answer 1 stands for
  // cursor 0.
  EXPECT_EQ(CursorAt(*stack, 0, PixelPoint{cursor.screen.x + 3, cursor.screen.y + 40}, false), 1);
  EXPECT_EQ(CursorAt(*stack, 1, {*MirrorLineX(*stack, 1, 0) - 2, stack->Panes()[1].layout.plot.Centre().y}, false), 1);
  // Attaching the cursor in the second pane takes it away from the first.
  AttachCursor(*stack, 1, 0, 0);
  EXPECT_FALSE(stack->Panes()[0].cursors[0].attached);
}

TEST_F(Cursors, AxisBandsLieBesideThePlot) {
  Plot(RcStepResponse(), {"V(out)"});
  Draw();
  const PixelRect& plot = Pane().layout.plot;
  const int middle = plot.Centre().y;
  EXPECT_FALSE(IsInLeftAxisArea(Pane(), {plot.left, middle}));
  // The band starts one pixel outside the plot, as the edge pixel still counts as plot, and it
  // leaves out the row at plot.top.
  EXPECT_TRUE(IsInLeftAxisArea(Pane(), {plot.left - 1, middle}));
  EXPECT_FALSE(IsInLeftAxisArea(Pane(), {plot.left - 1, plot.top}));
  // One unit of real data has no axis on the right.
  EXPECT_FALSE(IsInRightAxisArea(Pane(), {plot.right + 5, middle}));
  EXPECT_EQ(RightAxisAtX(Pane(), plot.right + 5), 0);
  EXPECT_EQ(LeftAxisAtX(Pane(), 0), 0);

  Plot(SampleRaw::Ac().Add("V(out)", RcLowPass), {"V(out)"});
  Draw();
  // Plot has replaced the stack, so the layout is fetched anew here instead of through the earlier
  // reference. Complex data puts a second axis on the right until the Nyquist form removes it.
  EXPECT_TRUE(IsInRightAxisArea(Pane(), {Pane().layout.plot.right + 5, Pane().layout.plot.Centre().y}));
  Pane().display.representation = Representation::kNyquist;
  EXPECT_FALSE(IsInRightAxisArea(Pane(), {Pane().layout.plot.right + 5, Pane().layout.plot.Centre().y}));
}

}  // namespace
}  // namespace orvane
