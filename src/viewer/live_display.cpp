#include "viewer/live_display.h"

#include <algorithm>

#include "foundation/clock.h"
#include "plot/data_ranges.h"
#include "plot/ticks.h"
#include "viewer/raw_view.h"

namespace orvane {
namespace {

constexpr int kUpdateMilliseconds = 50;

// After the first few, full redraws get no more than a sixth of the time.
constexpr int kFreeRedraws = 5;
constexpr double kPauseAfterRedraw = 5;

// The share of the data's span that an axis keeps free beyond each end of the data. An axis that the data have passed
// grows by what they need and this margin, and the autorange adds room ahead, so that it need not grow again at once.
constexpr double kRoomBeyondData = 0.1;

}  // namespace

void LiveDisplay::Start() {
  following_ = true;
  checkedPoints_ = 0;
  view_.IsUserZoomed() ? view_.Redraw() : Rescale();
}

void LiveDisplay::Restart(bool refit) {
  refitDue_ = refit;
  view_.Stack().Data().announcedEnd = 0;
  view_.SetUserZoomed(false);
  ResetRedrawTiming();
}

void LiveDisplay::Stop() {
  following_ = rescaleDue_ = refitDue_ = false;
  timer_.Stop();
  view_.Stack().Data().announcedEnd = 0;
  for (CPlotPane& pane : view_.Stack().Panes()) pane.ClearRescaleRequests();
}

void LiveDisplay::ResetRedrawTiming() {
  fullRedrawCount_ = 0;
  lastRescaleSeconds_ = lastRedrawSeconds_ = 0;
}

void LiveDisplay::OnNewPoints() {
  following_ = true;
  Schedule();
}

void LiveDisplay::Schedule() {
  if (!timer_.IsRunning()) timer_.StartOnce(kUpdateMilliseconds, [this] { Update(); });
}

void LiveDisplay::Update() {
  if (!view_.Doc().IsOpen()) return;
  // The run goes on and its points wait in the data set, while a zoom box is dragged over the picture.
  if (view_.Doc().IsLoading() || !view_.Renderer().IsFinished() || view_.Pointing().IsZooming()) return Schedule();
  PaneStack& stack = view_.Stack();
  const std::size_t count = stack.Data().PointCount();
  if (view_.IsUserZoomed()) {
    rescaleDue_ = false;
  } else if (count > checkedPoints_) {
    for (CPlotPane& pane : stack.Panes()) rescaleDue_ |= CheckRanges(pane);
  }
  checkedPoints_ = count;

  if (rescaleDue_ && MayRescale()) return Rescale();
  if (rescaleDue_) Schedule();
  view_.Renderer().QueueNewPoints();
  view_.ContinueDrawing();
}

bool LiveDisplay::CheckRanges(CPlotPane& pane) const {
  if (pane.IsParametric() || pane.IsComplex()) return true;
  const double newest = pane.Data().Abscissa(pane.Data().PointCount() - 1);
  if (!pane.eye.IsShown() && !IsWithinSpan(pane.xAxis.minimum, newest, pane.xAxis.maximum)) {
    pane.widenXRequested = true;
  }
  bool passed = pane.widenXRequested;
  const AxisExtents extents = ComputeTraceRanges(pane, checkedPoints_ > 0 ? checkedPoints_ - 1 : 0);
  for (int i = 0; i < pane.axisCount; ++i) {
    const PlotAxisState& axis = pane.axes[i];
    // No axis can show what lies at or below zero on a logarithmic scale.
    const bool below = extents[i].low < axis.minimum && (axis.IsLinear() || extents[i].low > 0);
    const bool above = extents[i].high > axis.maximum;
    RescaleRequest& request = pane.rescaleRequests[i];
    request.below = std::max(request.below, kRoomBeyondData);
    request.above = std::max(request.above, kRoomBeyondData);
    passed = passed || below || above;
  }
  return passed;
}

bool LiveDisplay::MayRescale() const {
  const double pause = kPauseAfterRedraw * (lastRescaleSeconds_ + lastRedrawSeconds_);
  return fullRedrawCount_ <= kFreeRedraws || ElapsedSeconds() - lastRescaleEnd_ >= pause;
}

void LiveDisplay::Rescale() {
  const double start = ElapsedSeconds();
  PaneStack& stack = view_.Stack();
  const bool widenAll = stack.syncHorizontalAxes && std::ranges::any_of(stack.Panes(), &CPlotPane::widenXRequested);
  for (CPlotPane& pane : stack.Panes()) {
    pane.widenXRequested |= widenAll;
    pane.Autorange(refitDue_ || pane.IsParametric() || pane.eye.IsShown() ? XRange::kFit : XRange::kGrow);
  }
  rescaleDue_ = false;
  refitDue_ = refitDue_ && stack.Data().PointCount() == 0;
  ++fullRedrawCount_;
  view_.Redraw();
  lastRescaleEnd_ = ElapsedSeconds();
  lastRescaleSeconds_ = lastRescaleEnd_ - start;
}

}  // namespace orvane
