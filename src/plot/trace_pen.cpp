/*
 * Feeds curve points through folding, flooring, clipping and thinning to the canvas. Add passes a
 * finite point to Continue, which chooses between MoveTo and LineTo; these hand pixels to
 * AddPixel, which condenses each column. Pixels wait in a buffer until the polyline is finished,
 * so a curve has to end with Lift or its last stretch is not drawn. The pen holds references to
 * the canvas, the pane and its layout, which must outlive it.
 */
#include "plot/trace_pen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {
namespace {

// Pixels by which rounding may put a point on the frame outside it.
constexpr double kEdgeTolerance = 1e-3;

// The part of a segment, as shares of its length, that lies between two limits in each of its coordinates.
struct ClipInterval {
  double enter = 0;
  double leave = 1;

  bool IsEmpty() const { return !(enter <= leave); }

  void Restrict(double from, double to, double limit1, double limit2) {
    // A segment constant in this coordinate would divide by zero below. It lies wholly inside,
    // which changes nothing, or wholly outside, and then -1 empties the interval for good because
    // leave never grows.
    if (from == to) {
      if (from < std::min(limit1, limit2) || from > std::max(limit1, limit2)) leave = -1;
      return;
    }
    // From 0 to 10 with limits 2 and 20 the shares are 0.2 and 2, which leaves 0.2 to 1. The
    // limits may come in either order.
    const double share1 = (limit1 - from) / (to - from);
    const double share2 = (limit2 - from) / (to - from);
    enter = std::max(enter, std::min(share1, share2));
    leave = std::min(leave, std::max(share1, share2));
  }
};

int NearestPixel(double position, int low, int high) {
  // Comparing before casting keeps positions far outside the int range out of the cast.
  return position >= high ? high : position > low ? static_cast<int>(position + 0.5) : low;
}

}  // namespace

double EyeFold(const CPlotPane& pane, double time) {
  const double x = std::abs(time) - pane.eye.delay;
  const double right = std::max(pane.xAxis.minimum, pane.xAxis.maximum);
  const double width = pane.eye.Width();
  // With a right limit of 10 and a width of 4, 17 is 7 too far, so two widths come off and leave
  // 9. The 1e-9 keeps a point that passes the limit by rounding alone from jumping a whole width.
  return x > right ? x - std::ceil((x - right) / width - 1e-9) * width : x;
}

TracePen::TracePen(Canvas& canvas, const CPlotPane& pane, int axis, int markerRadius)
    : canvas_(canvas),
      pane_(pane),
      x_(pane.layout.x),
      y_(pane.layout.y[axis]),
      plot_(pane.layout.plot),
      bottomValue_(std::min(pane.axes[axis].minimum, pane.axes[axis].maximum)),
      folds_(pane.eye.IsShown()),
      markerRadius_(markerRadius) {}

void TracePen::Add(DataPoint point, bool isDataPoint) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return Lift();
  if (folds_) {
    point.x = EyeFold(pane_, point.x);
    AddFolded(point);
  } else {
    Continue(point);
  }
  // Continue has just updated previousLow_, so a point dropped to the floor gets no marker.
  if (isDataPoint && pane_.markDataPoints && !previousLow_) Mark(Place(point));
}

// A segment that wraps around is drawn twice: leaving at the right and entering at the left.
void TracePen::AddFolded(DataPoint point) {
  // A smaller abscissa means a wrap. With right limit 10 and width 4, going from 9 to 7 first
  // draws from 9 to 11 and then from 5 to 7; clipping removes what lies outside the frame.
  if (down_ && point.x < previousSample_.x) {
    const double width = pane_.eye.Width();
    Continue({point.x + width, point.y});
    Lift();
    // previous_ would not do here: it has moved on, and its ordinate may have been replaced by the
    // bottom value.
    Continue({previousSample_.x - width, previousSample_.y});
  }
  Continue(point);
  previousSample_ = point;
}

void TracePen::Continue(DataPoint point) {
  // The point is skipped without lifting the pen, so the next one connects to the point before it.
  if (x_.IsLog() && point.x < 0) return;
  const bool low = y_.IsLog() && point.y <= floor_;
  if (low) point.y = bottomValue_;
  if (!down_) {
    MoveTo(point);
  } else if (low) {
    // Only the first of a run of low points draws, an upright drop at the abscissa before it. The
    // next higher point starts from the bottom at its own abscissa, so no line runs along the
    // bottom.
    if (!previousLow_) LineTo({previous_.x, bottomValue_});
  } else {
    if (previousLow_) MoveTo({point.x, bottomValue_});
    LineTo(point);
  }
  previousLow_ = low;
}

void TracePen::Lift() {
  FinishPolyline();
  down_ = false;
}

bool TracePen::IsInside(CanvasPoint place) const {
  return place.x >= plot_.left - kEdgeTolerance && place.x <= plot_.right + kEdgeTolerance &&
         place.y >= plot_.top - kEdgeTolerance && place.y <= plot_.bottom + kEdgeTolerance;
}

void TracePen::MoveTo(DataPoint point) {
  FinishPolyline();
  const CanvasPoint place = Place(point);
  down_ = true;
  previous_ = point;
  previousInside_ = IsInside(place);
  // A start outside adds no pixel; the clipped segment supplies the point of entry later.
  if (previousInside_) AddPixel(place);
}

void TracePen::LineTo(DataPoint point) {
  const CanvasPoint place = Place(point);
  const bool inside = IsInside(place);
  // Needed even with both ends outside, since the segment may still cross the plot. It comes
  // before the end point is added, so that the vertices stay in drawing order, and an end outside
  // closes the polyline at the frame.
  if (!inside || !previousInside_) DrawClipped(previous_, point);
  inside ? AddPixel(place) : FinishPolyline();
  previous_ = point;
  previousInside_ = inside;
}

// The segment is straight in the abscissa, also on a logarithmic axis, and in the vertical pixels.
void TracePen::DrawClipped(DataPoint from, DataPoint to) {
  const double fromY = y_.ToPosition(from.y);
  const double toY = y_.ToPosition(to.y);
  if (!std::isfinite(toY - fromY)) return;
  ClipInterval part;
  part.Restrict(from.x, to.x, pane_.xAxis.minimum, pane_.xAxis.maximum);
  part.Restrict(fromY, toY, plot_.top - kEdgeTolerance, plot_.bottom + kEdgeTolerance);
  if (part.IsEmpty()) return;
  for (const double share : {part.enter, part.leave}) {
    AddPixel({x_.ToPosition(std::lerp(from.x, to.x, share)), std::lerp(fromY, toY, share)});
  }
}

// However many points share a column, it takes no more than four vertices: the first, the extremes and the last.
void TracePen::AddPixel(CanvasPoint place) {
  const int x = NearestPixel(place.x, plot_.left, plot_.right);
  const int y = NearestPixel(place.y, plot_.top, plot_.bottom);
  // Within a column only the extremes and the last row are updated; their vertices are written
  // when the column is finished.
  if (!polyline_.empty() && x == column_.x) {
    column_ = {x, std::min(column_.top, y), std::max(column_.bottom, y), y};
    return;
  }
  FinishColumn();
  polyline_.push_back({x, y});
  column_ = {x, y, y, y};
}

void TracePen::AddVertex(int x, int y) {
  if (polyline_.back() != PixelPoint{x, y}) polyline_.push_back({x, y});
}

void TracePen::FinishColumn() {
  if (polyline_.empty()) return;
  // The back of the polyline is still the first pixel of this column. Rows 5, 9, 2, 6 become the
  // vertices 5, 2, 9, 6, which cover the same pixels.
  const int first = polyline_.back().y;
  if (column_.top < std::min(first, column_.last)) AddVertex(column_.x, column_.top);
  if (column_.bottom > std::max(first, column_.last)) AddVertex(column_.x, column_.bottom);
  AddVertex(column_.x, column_.last);
}

void TracePen::FinishPolyline() {
  FinishColumn();
  // A single vertex makes no line and is dropped.
  if (polyline_.size() > 1) canvas_.DrawPolyline(polyline_);
  polyline_.clear();
}

void TracePen::Mark(CanvasPoint place) {
  if (!IsInside(place)) return;
  const PixelPoint at{NearestPixel(place.x, plot_.left, plot_.right), NearestPixel(place.y, plot_.top, plot_.bottom)};
  // One entry more than the height, because the bottom row counts too. Entries already set are
  // kept.
  markedColumnOfRow_.resize(plot_.Height() + 1, -1);
  // Skips a marker that repeats the last one drawn in its row.
  if (std::exchange(markedColumnOfRow_[at.y - plot_.top], at.x) == at.x) return;
  const Color color = canvas_.GetPen().color;
  const PixelPoint corner{markerRadius_, markerRadius_};
  if (markerRadius_ > 0) canvas_.FillEllipse(at - corner, at + corner, color);
  canvas_.FillRect({at.x - 1, at.y - 1, at.x + 2, at.y + 2}, color);
}

}  // namespace orvane
