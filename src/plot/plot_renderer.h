// Draws the panes of a window on any canvas. The traces are drawn in slices, so that a window can go on handling events
// in between, and the points that a running simulation adds can be drawn without the rest.
#pragma once

#include <cstddef>
#include <vector>

#include "plot/series.h"
#include "plot/stack_layout.h"

namespace orvane {

// Whoever changes the panes or replaces the data must call Begin or Abandon before the next slice.
class PlotRenderer {
 public:
  explicit PlotRenderer(PaneStack& stack) : stack_(stack) {}

  // Lays the panes out in the area, with `margin` above each plot, and draws all but traces and annotations.
  void Begin(Canvas& canvas, const PixelRect& area, int margin, bool followingRun = false);
  // Draws for about so long. True while there is more.
  bool DrawSlice(Canvas& canvas, double seconds);
  void Finish(Canvas& canvas);
  // Drops what is left to draw.
  void Abandon();
  // A drawing that Begin started is under way.
  bool IsFullRedraw() const { return annotationsDue_; }
  bool IsFinished() const { return next_ == curves_.size(); }

  // Once finished: leaves the points that the data have gained since for the next slices to draw.
  void QueueNewPoints();
  // Once finished: leaves one trace to be drawn again, over the others.
  void QueueTrace(int pane, int trace);

  // All points up to this count have been drawn or queued.
  std::size_t PointsTaken() const { return pointsTaken_; }
  const StackLayout& Layout() const { return layout_; }

 private:
  // One trace on one axis; a complex trace can have two.
  struct Curve {
    int pane;
    int trace;
    int axis;
    PointRange left;  // What is still to be drawn.
    PhaseUnwrapper phase;
  };

  void DrawLegend(Canvas& canvas, const CPlotPane& pane, const PlotStyle& style) const;
  void QueueCurves(int pane, int trace, PointRange points);
  // False when that was the curve's last.
  bool DrawStretch(Canvas& canvas, Curve& curve, const PlotStyle& style) const;
  int ColourOf(const CPlotPane& pane, const PlotTrace& trace, std::size_t step) const;

  PaneStack& stack_;
  StackLayout layout_;
  std::vector<Curve> curves_;
  std::size_t next_ = 0;
  std::size_t pointsTaken_ = 0;
  bool annotationsDue_ = false;
};

}  // namespace orvane
