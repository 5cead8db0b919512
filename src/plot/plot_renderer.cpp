/*
 * Draws axes and legends at once and the traces bit by bit. Begin lays out the panes and fills a
 * queue with one curve for each trace and axis to be drawn; DrawSlice works through it in
 * stretches until its time is up, then adds the annotations. While a simulation runs,
 * QueueNewPoints refills the queue with just the points beyond pointsTaken_, so the earlier ones
 * need not be drawn again.
 */
#include "plot/plot_renderer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "foundation/clock.h"
#include "plot/annotation_drawing.h"
#include "plot/axes_drawing.h"
#include "plot/curves.h"
#include "plot/trace_colours.h"

namespace orvane {
namespace {

// The points of one stretch, each a few milliseconds of work at most.
constexpr std::size_t kThinnedStretch = 1 << 17;
constexpr std::size_t kFollowedStretch = 1 << 12;
// Every sweep costs a line of its own, however few points it has.
constexpr std::size_t kMostSweepsInStretch = 8;

}  // namespace

void PlotRenderer::Begin(Canvas& canvas, const PixelRect& area, int margin, bool followingRun) {
  const PlotStyle style(canvas);
  stack_.PrepareForDrawing(followingRun);
  layout_ = LayOutPanes(stack_, style, area, margin);
  // Abandon also clears annotationsDue_, so that flag must be set after it. With pointsTaken_ at
  // zero, QueueNewPoints below takes the whole of the data.
  Abandon();
  pointsTaken_ = 0;
  annotationsDue_ = layout_.roomForTraces;
  if (!layout_.roomForAxes) return;

  canvas.SetSmooth(false);
  for (const CPlotPane& pane : stack_.Panes()) {
    DrawAxes(canvas, pane, style, layout_.labelHalfHeight, &pane == &stack_.ActivePane());
    if (!pane.layout.compactLegend) DrawLegend(canvas, pane, style);
  }
  QueueNewPoints();
}

// Leaves pointsTaken_ as it is: the points of dropped curves still count as taken, and only Begin
// brings them back.
void PlotRenderer::Abandon() {
  curves_.clear();
  next_ = 0;
  annotationsDue_ = false;
}

void PlotRenderer::DrawLegend(Canvas& canvas, const CPlotPane& pane, const PlotStyle& style) const {
  for (int i = 0; i < static_cast<int>(pane.traces.size()); ++i) {
    canvas.SetTextColor(style.TraceColor(ColourOf(pane, pane.traces[i], 0)));
    DrawTraceLabel(canvas, pane.layout.LegendPosition(i), pane.traces[i].text);
  }
}

void PlotRenderer::QueueNewPoints() {
  const std::size_t count = stack_.Data().PointCount();
  if (count <= pointsTaken_) return;
  // The first new point is joined to the last old one.
  const PointRange points{pointsTaken_ > 0 ? pointsTaken_ - 1 : 0, count - 1};
  pointsTaken_ = count;
  curves_.clear();
  next_ = 0;
  for (int pane = 0; pane < stack_.PaneCount(); ++pane) {
    const int traceCount = static_cast<int>(stack_.Panes()[pane].traces.size());
    for (int trace = 0; trace < traceCount; ++trace) QueueCurves(pane, trace, points);
  }
}

void PlotRenderer::QueueTrace(int pane, int trace) {
  // Stops at the points already taken, since later ones come with QueueNewPoints. Without the
  // test, zero points would make the unsigned subtraction wrap.
  if (pointsTaken_ > 0) QueueCurves(pane, trace, {0, pointsTaken_ - 1});
}

void PlotRenderer::QueueCurves(int paneIndex, int trace, PointRange points) {
  const CPlotPane& pane = stack_.Panes()[paneIndex];
  if (!layout_.roomForTraces) return;
  for (int axis = 0; axis < pane.axisCount; ++axis) {
    if (pane.IsComplex() ? pane.IsAxisShown(axis) : axis == pane.traces[trace].axis) {
      curves_.push_back({paneIndex, trace, axis, points, {}});
    }
  }
}

bool PlotRenderer::DrawSlice(Canvas& canvas, double seconds) {
  const PlotStyle style(canvas);
  const double deadline = ElapsedSeconds() + seconds;
  canvas.SetSmooth(false);
  while (!IsFinished()) {
    if (!DrawStretch(canvas, curves_[next_], style)) ++next_;
    // The clock is read only after a stretch, so each call makes progress however little time it
    // is given, and may overrun by one stretch.
    if (!IsFinished() && ElapsedSeconds() >= deadline) return true;
  }
  // Annotations lie over the curves, so they wait for the end of the queue. They are drawn once
  // for each Begin, not again after slices that only add points.
  if (std::exchange(annotationsDue_, false)) {
    for (const CPlotPane& pane : stack_.Panes()) DrawAnnotations(canvas, pane, style, layout_.labelHalfHeight);
  }
  return false;
}

void PlotRenderer::Finish(Canvas& canvas) { DrawSlice(canvas, std::numeric_limits<double>::infinity()); }

int PlotRenderer::ColourOf(const CPlotPane& pane, const PlotTrace& trace, std::size_t step) const {
  // Steps get colours of their own only where a pane has a single trace; with several, the colour
  // has to tell the traces apart.
  if (!stack_.Data().IsStepped() || pane.traces.size() > 1) return trace.style.colour;
  return NextTraceColour(stack_.SharesStepColours() ? kFirstTraceColour : trace.style.colour, step);
}

bool PlotRenderer::DrawStretch(Canvas& canvas, Curve& curve, const PlotStyle& style) const {
  const PlotData& data = stack_.Data();
  const CPlotPane& pane = stack_.Panes()[curve.pane];
  const PlotTrace& trace = pane.traces[curve.trace];
  const std::size_t length = IsThinnedByColumn(pane) ? kThinnedStretch : kFollowedStretch;
  std::vector<Sweep> sweeps =
      data.SweepsWithin({curve.left.first, std::min(curve.left.first + length, curve.left.last)});
  // Sweeps beyond the limit are left for the next stretch, which starts where the last one kept
  // ends.
  sweeps.resize(std::min(sweeps.size(), kMostSweepsInStretch));

  TracePen pen(canvas, pane, curve.axis, style.MarkerRadius(layout_.labelHalfHeight));
  for (const Sweep& sweep : sweeps) {
    const bool continued = &sweep == &sweeps.front();
    // Only the first sweep can carry on from the previous stretch. The others start afresh, so the
    // phase must not be unwrapped against the sweep before.
    if (!continued) curve.phase = {};
    if (!pane.IsStepShown(sweep.step)) continue;
    const int colour = ColourOf(pane, trace, sweep.step);
    canvas.SetPen(pane.IsComplex() && curve.axis == 1 ? style.DottedTracePen(colour) : style.TracePen(colour));
    if (pane.IsComplex()) {
      const ComplexCurve values(data, trace, pane.display, curve.axis);
      // The first points of a sweep may have no value, as group delay needs the point before. In
      // later stretches the maximum leaves the start alone.
      const std::size_t first = std::max(sweep.points.first, sweep.start + values.LeadingPoints());
      DrawComplexCurve(pen, pane, values, {first, sweep.points.last}, curve.phase);
    } else {
      DrawRealCurve(pen, pane, trace, sweep.points);
    }
    pen.Lift();
  }
  // The next stretch begins on the point where this one ended, so the line has no gap. A followed
  // curve over points 0 to 10000 takes three stretches: 0 to 4096, 4096 to 8192 and 8192 to 10000.
  curve.left.first = sweeps.back().points.last;
  return curve.left.first < curve.left.last;
}

}  // namespace orvane
