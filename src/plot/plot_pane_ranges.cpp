/*
 * Fits the limits of a pane's axes to its data and rounds them to ticks. Autorange takes the full
 * path: it settles the horizontal limits, assigns the axes, computes the vertical limits from the
 * traces, rounds them and saves the result. The other methods do parts of this for new data, a
 * window moved by hand or axes left without a usable range. A horizontal axis may run backwards,
 * with its minimum above its maximum, so code that needs ordered ends must sort them first.
 */
#include <algorithm>
#include <cmath>

#include "foundation/numbers.h"
#include "plot/axis_limits.h"
#include "plot/data_ranges.h"
#include "plot/pane_stack.h"
#include "plot/plot_data.h"
#include "plot/plot_pane.h"
#include "plot/ticks.h"

namespace orvane {
namespace {

// Shares of the span that a growing axis adds beyond the data, so that it need not grow again at once.
constexpr double kRoomAhead = 0.25;
constexpr double kRoomAround = 0.3;

void SeparateXLimits(PlotAxisState& x) {
  if (x.minimum == x.maximum) x.maximum = x.maximum == 0 ? 1e-6 : x.maximum * 1.000001;
  const double size = std::max(std::abs(x.minimum), std::abs(x.maximum));
  if (std::abs(x.maximum - x.minimum) < 1e-7 * size) {
    const double margin = std::copysign(5e-8 * size, x.maximum - x.minimum);
    x.minimum -= margin;
    x.maximum += margin;
  }
}

void SetLimits(PlotAxisState& axis, const Extent& extent) {
  axis.minimum = extent.low;
  axis.maximum = extent.high;
}

// The requested shares are of the span before widening: 0 to 10 with 0.1 below and 0.2 above
// becomes -1 to 12.
Extent Widened(Extent extent, const RescaleRequest& request) {
  if (extent.IsEmpty()) return extent;
  const double span = extent.high - extent.low;
  return {extent.low - request.below * span, extent.high + request.above * span};
}

bool IsDegenerate(const PlotAxisState& axis) {
  return axis.minimum == axis.maximum || !std::isfinite(axis.minimum) || !std::isfinite(axis.maximum);
}

}  // namespace

void CPlotPane::InitFromDataSet() {
  const PlotData& data = Data();
  const bool complex = data.IsComplex();
  display.magnitude = complex;
  // An FFT opens with its magnitude alone; if its phase is turned on later, it is wrapped.
  display.phaseWrapped = data.IsFft();
  display.phase = complex && !data.IsFft();
  display.groupDelay = false;
  xAxis.scale = data.PrefersLogX() ? AxisScale::kLog : AxisScale::kLinear;
  xAxis.name = data.AbscissaUnit();
  axes[0].scale = complex ? AxisScale::kDecibel : AxisScale::kLinear;
  axes[1].scale = AxisScale::kLinear;
  eye.available = data.EyePeriod() > 0;
  if (eye.available) {
    eye.period = data.EyePeriod();
    eye.delay = data.EyeDelay();
  }
  FitXToData();
  ComputeHorizontalTicks(true);
}

void CPlotPane::FitXToData() {
  const std::optional<XSpan> span = GetDataXRange(*this);
  if (!span) return;
  xAxis.minimum = span->left;
  xAxis.maximum = span->right;
}

void CPlotPane::ClampXToData(bool roundedOut) {
  // The horizontal axis of a Nyquist plot holds real parts, so the span of the abscissa says
  // nothing about it.
  const std::optional<XSpan> span = IsNyquist() ? std::nullopt : GetDataXRange(*this);
  if (!span || span->left == span->right) return;
  const double first = std::min(span->left, span->right);
  const double last = std::max(span->left, span->right);
  double low = first;
  double high = last;
  // The ends of the data as an autorange rounds them, so that round limits beyond the last point may stand.
  if (roundedOut) {
    double tick = 0;
    if (xAxis.IsLinear()) {
      NiceLinearRange(low, high, tick);
    } else {
      NiceLogRange(low, high, tick, false);
    }
    // The clamping below needs ordered bounds, so a rounding that gives none is dropped for the
    // plain ends of the data.
    if (!std::isfinite(low) || !std::isfinite(high) || low >= high) low = first, high = last;
  }
  xAxis.minimum = std::clamp(xAxis.minimum, low, high);
  xAxis.maximum = std::clamp(xAxis.maximum, low, high);
  // With data from 0 to 1, a window from 2 to 3 is clamped to 1 at both ends.
  if (xAxis.minimum != xAxis.maximum) return;
  // The window lay wholly beside the data.
  FitXToData();
  // Passing true would lead back into this method.
  ComputeHorizontalTicks(false);
}

void CPlotPane::GrowX() {
  const std::optional<XSpan> span = GetDataXRange(*this);
  if (!span) return;
  xAxis.minimum = span->left;
  const double direction = Data().IsAscending() || !xExpression.empty() ? 1 : -1;
  // Grows only once the data have passed the limit: with a window from 0 to 1 and data up to 1.2,
  // the new end is 1.2 + 0.25 * 1.2 = 1.5, which then holds until the data pass it. For descending
  // data the sign turns the comparison round.
  if (direction * (span->right - xAxis.maximum) > 0) {
    xAxis.maximum = span->right + kRoomAhead * (span->right - xAxis.minimum);
  }
  if (widenXRequested) xAxis.maximum += xAxis.maximum - xAxis.minimum;
  ComputeHorizontalTicks(false);
}

void CPlotPane::ComputeHorizontalTicks(bool clamp) {
  if (clamp) ClampXToData();
  const double end = xExpression.empty() ? Data().announcedEnd : 0;
  // Takes back room that reaches past the announced end. An end at or below the minimum is
  // ignored, as it would empty or reverse the axis.
  if (end > 0 && end > xAxis.minimum) xAxis.maximum = std::min(xAxis.maximum, end);
  SeparateXLimits(xAxis);

  const bool reversed = xAxis.minimum > xAxis.maximum;
  // References, so that the rounded values land in the right limits and the axis keeps its
  // direction.
  double& low = reversed ? xAxis.maximum : xAxis.minimum;
  double& high = reversed ? xAxis.minimum : xAxis.maximum;
  if (xAxis.IsLinear()) {
    NiceLinearRange(low, high, xAxis.tick);
  } else {
    xAxis.tick = 0;
    xAxis.linearTicks = NiceLogRange(low, high, xAxis.tick, false);
  }
  xAxis.prefix = ChooseSiPrefix(low, high);
  xAxis.decimals = TickDecimals(xAxis);
}

void CPlotPane::ComputeVerticalTicks() {
  const bool align = grid && axisCount >= 2 && IsAxisShown(0) && IsAxisShown(1);
  std::array<int, kMaxAxes> intervals{};
  for (int i = 0; i < axisCount; ++i) intervals[i] = RoundVerticalAxis(axes[i], align && IsComplex());
  if (align) AlignAxes(axes[0], intervals[0], axes[1], intervals[1]);
  for (int i = 0; i < axisCount; ++i) axes[i].decimals = TickDecimals(axes[i]);
}

void CPlotPane::FitAxesToTraces(bool leaveRoom) {
  const AxisExtents extents = ComputeTraceRanges(*this);
  for (int i = 0; i < axisCount; ++i) {
    PlotAxisState& axis = axes[i];
    // Room is a matter of differences, which would push a logarithmic axis below zero.
    Extent extent = axis.IsLinear() ? Widened(extents[i], rescaleRequests[i]) : extents[i];
    if (leaveRoom && axis.IsLinear()) {
      // Measured on the old limits, so this must come before SetLimits. If the axis ran from 0 to
      // 10 and the data now reach 10.5, the new maximum is 13.5 before rounding. A side that the
      // data have not passed takes their extent as it is.
      const double room = kRoomAround * (axis.maximum - axis.minimum);
      if (extent.low < axis.minimum) extent.low -= room;
      if (extent.high > axis.maximum) extent.high += room;
    }
    SetLimits(axis, extent);
    CleanUpDataLimits(axis, Data().IsNoise());
  }
}

void CPlotPane::Autorange(XRange xRange) {
  if (!owner_->LoadNeededTraces()) return;
  ConformToRepresentation();
  if (IsNyquist()) xRange = XRange::kFit;
  if (xRange == XRange::kFit) FitXToData();
  if (xRange == XRange::kGrow) GrowX();
  AssignTraceAxes();
  FitAxesToTraces(xRange == XRange::kGrow);
  if (xRange == XRange::kFit) ComputeHorizontalTicks(false);
  ComputeVerticalTicks();
  SaveAxisStates();
  // Cleared only here, after GrowX and FitAxesToTraces have read the requests. If the traces
  // cannot be loaded, the requests stay pending.
  ClearRescaleRequests();
}

void CPlotPane::RepairDegenerateAxes() {
  if (!IsComplex() && axes[0].scale == AxisScale::kDecibel) {
    axes[0].scale = AxisScale::kLinear;
    // Decibels do not apply to real data. Making the limits equal marks the axis as degenerate, so
    // that the loop below fits it anew on the linear scale; axes with usable limits are left
    // alone.
    axes[0].maximum = axes[0].minimum;
  }
  if (std::none_of(axes.begin(), axes.begin() + axisCount, IsDegenerate) || !owner_->LoadNeededTraces()) return;
  const AxisExtents extents = ComputeTraceRanges(*this);
  for (int i = 0; i < axisCount; ++i) {
    if (!IsDegenerate(axes[i])) continue;
    SetLimits(axes[i], extents[i]);
    CleanUpDataLimits(axes[i], Data().IsNoise());
    RoundVerticalAxis(axes[i], false);
    axes[i].decimals = TickDecimals(axes[i]);
  }
}

void CPlotPane::ClearRescaleRequests() {
  widenXRequested = false;
  rescaleRequests.fill({});
}

}  // namespace orvane
