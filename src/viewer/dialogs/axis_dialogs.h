// The dialogs that a click on an axis of a pane opens. Each edits the pane's settings, and gives true when the user
// confirmed, for the caller to record undo before and to redraw after.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "plot/plot_pane.h"

namespace orvane {

// The text of a limit as the axis dialogs show it: in decibels on a decibel axis.
std::string LimitText(const PlotAxisState& axis, double value);
// The reverse: a magnitude on a decibel axis.
double LimitValue(const PlotAxisState& axis, const std::string& text);
// A tick read back: its size, at most the span, and a tenth of the span for 0.
double TickFromText(const std::string& text, double span);

// The texts of the "Plot Limits" dialogs: the horizontal axis, and one or two vertical ones.
struct LimitTexts {
  std::string left, xTick, right;
  bool xLog = false;
  std::array<std::string, 2> top, tick, bottom;
  std::array<int, 2> scale{};  // AxisScale of each vertical axis.
};
LimitTexts ManualLimitTexts(const CPlotPane& pane);
// What the dialog refuses, or nothing.
std::optional<std::string> ManualLimitsProblem(const CPlotPane& pane, const LimitTexts& texts, bool twoAxes);
// The typed limits are kept as they are; ticks are made to fit their spans.
void ApplyManualLimits(CPlotPane& pane, const LimitTexts& texts, bool twoAxes);
// "Plot Limits" for the vertical axis, or the two of a frequency response or of a pane with several units.
bool RunManualLimitsDialog(CPlotPane& pane, const std::function<void()>& before);

// `before` is called once the user has confirmed, before anything changes.
bool EditVerticalAxis(CPlotPane& pane, int axis, const std::function<void()>& before);
bool EditHorizontalAxis(CPlotPane& pane, const std::function<void()>& before);
bool EditMagnitudeAxis(CPlotPane& pane, const std::function<void()>& before);
bool EditPhaseAxis(CPlotPane& pane, bool groupDelayOffered, const std::function<void()>& before);

}  // namespace orvane
