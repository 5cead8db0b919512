// Follows a running simulation in a waveform window. The run only hands its points over; they are drawn some tens of
// times a second, alone where they fit the axes and else by a full redraw with wider ones.
#pragma once

#include <cstddef>

#include "platform/event_loop.h"

namespace orvane {

class CPlotPane;
class CRawView;

class LiveDisplay {
 public:
  explicit LiveDisplay(CRawView& view) : view_(view) {}

  // While it does, the horizontal axes may reach beyond the data.
  bool IsFollowing() const { return following_; }
  // The data set has been read anew, or emptied.
  void Start();
  void Stop();
  // The run is about to begin its plot anew. With `refit`, the horizontal axes will not keep the room that they have.
  void Restart(bool refit);
  void OnNewPoints();
  // Shows the points that have come, without waiting for the timer.
  void Update();

  void NoteRedraw(double seconds) { lastRedrawSeconds_ = seconds; }
  void ResetRedrawTiming();

 private:
  void Schedule();
  // Leaves in the pane what its axes need for the new points. True when they need anything.
  bool CheckRanges(CPlotPane& pane) const;
  bool MayRescale() const;
  void Rescale();

  CRawView& view_;
  Timer timer_;
  bool following_ = false;
  bool rescaleDue_ = false;
  bool refitDue_ = false;
  std::size_t checkedPoints_ = 0;
  int fullRedrawCount_ = 0;
  double lastRescaleEnd_ = 0;
  double lastRescaleSeconds_ = 0;
  double lastRedrawSeconds_ = 0;
};

}  // namespace orvane
