// Turns the points of a curve, in data units, into lines on a canvas: cut at the frame of the plot, broken where a
// value is not finite, and thinned to what the pixels can show.
#pragma once

#include <vector>

#include "platform/canvas.h"
#include "plot/plot_pane.h"

namespace orvane {

// The time of an eye diagram: less the delay, and then less as many widths as bring it back to the right limit.
double EyeFold(const CPlotPane& pane, double time);

class TracePen {
 public:
  // Draws with the canvas's pen. A marker of radius 0 is a small square.
  TracePen(Canvas& canvas, const CPlotPane& pane, int axis, int markerRadius);

  // Continues the curve. Only a point of the data set gets a marker, and only in a pane that marks them.
  void Add(DataPoint point, bool isDataPoint);
  // Ends the curve, and draws what is left of it.
  void Lift();

  // Values up to this one lie on the bottom of a logarithmic axis, to which the curve drops and from which it rises
  // upright.
  void SetFloor(double value) { floor_ = value; }

 private:
  // The pixels of the curve in the current column.
  struct ColumnRun {
    int x = 0;
    int top = 0;
    int bottom = 0;
    int last = 0;
  };

  void AddFolded(DataPoint point);
  void Continue(DataPoint point);
  void MoveTo(DataPoint point);
  void LineTo(DataPoint point);
  CanvasPoint Place(DataPoint point) const { return {x_.ToPosition(point.x), y_.ToPosition(point.y)}; }
  bool IsInside(CanvasPoint place) const;
  void DrawClipped(DataPoint from, DataPoint to);
  void AddPixel(CanvasPoint place);
  void AddVertex(int x, int y);
  void FinishColumn();
  void FinishPolyline();
  void Mark(CanvasPoint place);

  Canvas& canvas_;
  const CPlotPane& pane_;
  const AxisMapping& x_;
  const AxisMapping& y_;
  const PixelRect& plot_;
  double bottomValue_;
  double floor_ = 0;
  bool folds_;
  int markerRadius_;

  bool down_ = false;
  bool previousLow_ = false;
  bool previousInside_ = false;
  DataPoint previous_;
  DataPoint previousSample_;  // Of an eye diagram: folded, and not yet put on the floor.
  std::vector<PixelPoint> polyline_;
  ColumnRun column_;
  std::vector<int> markedColumnOfRow_;
};

}  // namespace orvane
