/*
 * Runs the forms that edit the scale, limits and ticks of a pane's axes. Each form works on texts:
 * the axis is written into fields, change handlers refit them as a scale or limit changes, the OK
 * handler checks them, and they are parsed back into the pane after Run gives true. Until then the
 * pane is read and not written, so a cancelled form leaves nothing to restore. The handlers refer
 * to locals of the function that runs the form, which must therefore outlive it. When a frequency
 * response changes its representation, the typed range is dropped and the pane is ranged anew.
 */
#include "viewer/dialogs/axis_dialogs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "plot/axis_limits.h"
#include "plot/data_ranges.h"
#include "plot/plot_data.h"
#include "plot/ticks.h"
#include "viewer/cursor_readout.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {
namespace {

// A range as typed, so that an unfinished entry survives until it is checked. For a horizontal
// axis, `bottom` holds the left limit and `top` the right one, which lets the same helpers serve
// both directions.
struct RangeTexts {
  std::string top;
  std::string tick;
  std::string bottom;
};

// The limits of a decibel axis are stored as magnitudes and converted for the fields, while its
// tick is already in decibels and is written as it is. On a logarithmic scale a wide range gets
// kNotAvailable for its tick, a marker that the helpers below compare against.
RangeTexts TextsOf(const PlotAxisState& axis) {
  const bool db = axis.scale == AxisScale::kDecibel;
  RangeTexts texts;
  if (axis.scale == AxisScale::kLog) {
    std::tie(texts.bottom, texts.top) = FormatPairEqualDigits(axis.minimum, axis.maximum);
    texts.tick = IsNarrowLogRange(axis.minimum, axis.maximum) ? FormatNumber(axis.tick, axis.name) : kNotAvailable;
  } else {
    texts.top = LimitText(axis, axis.maximum);
    texts.bottom = LimitText(axis, axis.minimum);
    texts.tick = FormatNumber(axis.tick, db ? "dB" : axis.name);
  }
  return texts;
}

// The texts of limits written on the scale `from`, fitted anew to the scale `to`: rounded outward to decades on a
// logarithmic scale, to round values with a round tick on the others. Limits that the new scale cannot show stay as
// they were typed, for the check on OK to name.
RangeTexts Refitted(PlotAxisState axis, AxisScale from, AxisScale to, const RangeTexts& texts) {
  // The texts must be read under the old scale, since LimitValue converts by `axis.scale`: "0"
  // becomes the magnitude 1 on a decibel scale and stays 0 on a linear one. `axis` is a copy, so
  // the pane keeps its own scale and limits.
  axis.scale = from;
  axis.minimum = LimitValue(axis, texts.bottom);
  axis.maximum = LimitValue(axis, texts.top);
  axis.scale = to;
  // Zero and negative limits have no finite decibel value, so they are raised to a tiny positive
  // one: 0 to 1 becomes 1e-25 to 1 before rounding. If both were zero or less they end up equal,
  // and the next test gives the old texts back.
  if (to == AxisScale::kDecibel) {
    axis.minimum = std::max(axis.minimum, 1e-25);
    axis.maximum = std::max(axis.maximum, 1e-25);
  }
  if (!std::isfinite(axis.minimum) || !std::isfinite(axis.maximum) || axis.minimum == axis.maximum) return texts;
  if (to == AxisScale::kLog && !(axis.minimum > 0 && axis.maximum > 0)) return texts;
  // A horizontal axis may run from high to low. Its limits are put in ascending order for the
  // rounding, and the finished texts are swapped back.
  const bool reversed = axis.minimum > axis.maximum;
  if (reversed) std::swap(axis.minimum, axis.maximum);
  RoundVerticalAxis(axis, false);
  RangeTexts fitted = TextsOf(axis);
  if (reversed) std::swap(fitted.top, fitted.bottom);
  return fitted;
}

// On a logarithmic scale a tick applies below one and a half decades only; elsewhere it reads "not available".
void FollowLogTickRule(RangeTexts& texts, bool logarithmic, const std::string& unit) {
  // Off the logarithmic scale the placeholder is cleared to make room for a tick; one that was
  // typed is left alone.
  if (!logarithmic) {
    if (texts.tick == kNotAvailable) texts.tick = "";
    return;
  }
  const double bottom = ParseSiNumber(texts.bottom);
  const double top = ParseSiNumber(texts.top);
  // Written as a negation so that a limit that is not a number fails it too, before the range
  // reaches IsNarrowLogRange.
  if (!(bottom > 0 && top > 0) || !IsNarrowLogRange(bottom, top)) {
    texts.tick = kNotAvailable;
  } else if (texts.tick == kNotAvailable) {
    // Reached when the range has just become narrow. A round tick is worked out on a scratch axis,
    // from sorted limits because a horizontal range may be reversed; the typed limits themselves
    // are not rounded.
    PlotAxisState axis;
    axis.scale = AxisScale::kLog;
    std::tie(axis.minimum, axis.maximum) = std::minmax(bottom, top);
    RoundVerticalAxis(axis, false);
    texts.tick = FormatNumber(axis.tick, unit);
  }
}

// Enables the tick field by the same narrow-range rule that FollowLogTickRule uses to fill it.
bool TickApplies(const RangeTexts& texts, bool logarithmic) {
  return !logarithmic || IsNarrowLogRange(ParseSiNumber(texts.bottom), ParseSiNumber(texts.top));
}

// The three fields of a range; with `logarithmic`, the tick follows the rule of logarithmic scales as they are edited.
void AddRange(Form& form, RangeTexts& texts, const bool* logarithmic = nullptr, std::string unit = {}) {
  // `logarithmic` is a pointer because the scale can change while the form is open and each edit
  // has to see its present value; null turns the rule off. Both it and `texts` must outlive the
  // form.
  const auto follow = [&texts, logarithmic, unit] {
    if (logarithmic) FollowLogTickRule(texts, *logarithmic, unit);
  };
  form.OmegaText("Top:", &texts.top).OnChange(follow);
  form.OmegaText("Tick:", &texts.tick).EnabledIf([&texts, logarithmic] {
    return !logarithmic || TickApplies(texts, *logarithmic);
  });
  form.OmegaText("Bottom:", &texts.bottom).OnChange(follow);
}

// The checks of a vertical range; false after the message.
bool CheckVertical(const RangeTexts& texts, bool logarithmic, double least = -HUGE_VAL) {
  // The numbers are compared as typed, decibels included, since more decibels mean a larger
  // magnitude: -80 to 0 passes with the default `least`. The magnitude axis gives 0 for `least` on
  // its linear Bode scale.
  const double bottom = ParseSiNumber(texts.bottom);
  const double top = ParseSiNumber(texts.top);
  if (logarithmic && !(bottom > 0)) {
    MsgBoxF("Bad range entered for logarithmic plot: Range bottom, %s, must be greater than zero.", texts.bottom);
    return false;
  }
  if (logarithmic && !(top > 0)) {
    MsgBoxF("Bad range entered for logarithmic plot: Range top, %s, must be greater than zero.", texts.top);
    return false;
  }
  if (!(bottom >= least)) {
    MsgBoxF("Bad range entered for magnitude: Range bottom, %s, must be greater than or equal to zero.", texts.bottom);
    return false;
  }
  // Equal limits are refused as well; TickFromText would give a tick of zero for them.
  if (!std::isfinite(bottom) || !std::isfinite(top) || !(top > bottom)) {
    MsgBoxF("Bad range entered: Range top, %s, must be larger than the bottom, %s", texts.top, texts.bottom);
    return false;
  }
  return true;
}

// `axis.scale` must be set before the call, as both the limits and the span are read by it.
void ApplyRange(PlotAxisState& axis, const RangeTexts& texts) {
  axis.minimum = LimitValue(axis, texts.bottom);
  axis.maximum = LimitValue(axis, texts.top);
  const bool db = axis.scale == AxisScale::kDecibel;
  // A decibel axis has its tick in decibels but its limits as magnitudes, so the span comes from
  // the texts: "-60" to "0" spans 60, a tick of 0 becomes 6 and one of 100 is cut to 60.
  const double span = db ? ParseSiNumber(texts.top) - ParseSiNumber(texts.bottom) : axis.maximum - axis.minimum;
  axis.tick = TickFromText(texts.tick, span);
  if (axis.IsLinear()) axis.prefix = ChooseSiPrefix(axis.minimum, axis.maximum);
  // TickDecimals takes the whole axis, so it follows the limits, tick and prefix.
  axis.decimals = TickDecimals(axis);
}

// The data's horizontal extent, lowest first; none where the horizontal axis does not show the abscissa.
std::optional<std::pair<double, double>> HorizontalDataExtent(const CPlotPane& pane) {
  if (pane.IsNyquist() || pane.eye.IsShown() || !pane.xExpression.empty()) return std::nullopt;
  const std::optional<XSpan> span = GetDataXRange(pane);
  if (!span || !std::isfinite(span->left) || !std::isfinite(span->right)) return std::nullopt;
  // The data may run from high to low, so its ends are sorted here; the callers take the direction
  // from the axis instead.
  return std::minmax(span->left, span->right);
}

// A limit beyond the data on the side where the axis starts is refused; none when the limits may stand.
std::optional<std::string> HorizontalLimitsBeyondData(const CPlotPane& pane, const std::string& leftText,
                                                      const std::string& rightText, int direction) {
  const auto extent = HorizontalDataExtent(pane);
  if (!extent || direction == 0) return std::nullopt;
  const auto [low, high] = *extent;
  const double left = ParseSiNumber(leftText);
  const double right = ParseSiNumber(rightText);
  const double end = direction > 0 ? high : low;
  const double start = direction > 0 ? low : high;
  // With data from 0 to 1 on an ascending axis, a left limit of 2 lies past the end and is
  // refused. A left limit of -1 passes, and ClampHorizontalLimits draws it back to 0.
  if (direction > 0 ? left > end : left < end) {
    return Format("Left plot limit, %g, specified after the end of plot data, %g", left, end);
  }
  if (direction > 0 ? right < start : right > start) {
    return Format("Right plot limit, %g, specified before the beginning of plot data, %g", right, start);
  }
  return std::nullopt;
}

// Limits beyond the data are drawn back to its ends.
void ClampHorizontalLimits(const CPlotPane& pane, std::string& leftText, std::string& rightText) {
  const auto extent = HorizontalDataExtent(pane);
  const int direction = pane.xAxis.maximum < pane.xAxis.minimum ? -1 : 1;
  if (!extent) return;
  const auto [low, high] = *extent;
  const double left = ParseSiNumber(leftText);
  const double right = ParseSiNumber(rightText);
  const std::string& unit = pane.xAxis.name;
  // A limit inside the data keeps the text that was typed. With data from 0 to 1 on an ascending
  // axis, "-1" and "2" are replaced by the texts of 0 and 1, while "0.5" stays.
  if (direction > 0) {
    if (left < low) leftText = FormatNumber(low, unit);
    if (right > high) rightText = FormatNumber(high, unit);
  } else {
    if (left > high) leftText = FormatNumber(high, unit);
    if (right < low) rightText = FormatNumber(low, unit);
  }
}

}  // namespace

// `value` is a stored limit, hence a magnitude on a decibel axis: 1 is shown there as 0 dB.
std::string LimitText(const PlotAxisState& axis, double value) {
  if (axis.scale == AxisScale::kDecibel) return FormatNumber(MagnitudeToDb(value), "dB");
  return FormatNumber(value, axis.name);
}

// `axis.scale` has to be the scale in which `text` was written, not one that is being switched to.
double LimitValue(const PlotAxisState& axis, const std::string& text) {
  const double value = ParseSiNumber(text);
  return axis.scale == AxisScale::kDecibel ? DbToMagnitude(value) : value;
}

// With a span of 2, "5" gives 2, "-0.5" gives 0.5 and "0" gives 0.2. The span may be negative,
// from a horizontal axis that runs from high to low.
double TickFromText(const std::string& text, double span) {
  double tick = std::abs(ParseSiNumber(text));
  span = std::abs(span);
  if (tick > span) tick = span;
  if (tick == 0) tick = 0.1 * span;
  return tick;
}

// The horizontal tick carries the direction of the axis as its sign. The field leaves the sign
// out, and ApplyManualLimits derives it again from the limits.
LimitTexts ManualLimitTexts(const CPlotPane& pane) {
  LimitTexts texts{.left = FormatNumber(pane.xAxis.minimum, pane.xAxis.name),
                   .xTick = FormatNumber(std::abs(pane.xAxis.tick), pane.xAxis.name),
                   .right = FormatNumber(pane.xAxis.maximum, pane.xAxis.name),
                   .xLog = !pane.xAxis.IsLinear()};
  // Axis 0 is filled even when the pane counts no axes; an axis beyond the count keeps empty texts
  // and scale 0.
  for (int axis = 0; axis < 2 && axis < std::max(pane.axisCount, 1); ++axis) {
    const RangeTexts range = TextsOf(pane.axes[axis]);
    texts.top[axis] = range.top;
    texts.tick[axis] = range.tick;
    texts.bottom[axis] = range.bottom;
    texts.scale[axis] = static_cast<int>(pane.axes[axis].scale);
  }
  return texts;
}

// The one-axis dialog checks the vertical axis first and says which axis it means; the two-axis dialog checks the
// horizontal limits first.
std::optional<std::string> ManualLimitsProblem(const CPlotPane& pane, const LimitTexts& texts, bool twoAxes) {
  const auto horizontalProblem = [&]() -> std::optional<std::string> {
    const double left = ParseSiNumber(texts.left);
    const double right = ParseSiNumber(texts.right);
    if (texts.xLog && !(left > 0)) {
      return Format("Bad horizontal range entered for logarithmic plot: Range left, %s, must be greater than zero.",
                    texts.left);
    }
    if (texts.xLog && !(right > 0)) {
      return Format("Bad horizontal range entered for logarithmic plot: Range bottom, %s, must be greater than zero.",
                    texts.right);
    }
    // The direction comes from the pane and not from the fields, so a range cannot be turned round
    // here: on a pane that runs from 0 to 1, limits of 5 and 2 are refused. Equal pane limits
    // count as ascending.
    const int direction = pane.xAxis.maximum < pane.xAxis.minimum ? -1 : 1;
    if (!std::isfinite(left) || !std::isfinite(right) || (right > left ? 1 : -1) != direction || right == left) {
      return Format("Bad range set for horizontal axis.\n   %s",
                    direction < 0 ? "The left value must be greater than the right."
                                  : "The right value must be greater than the left.");
    }
    return std::nullopt;
  };
  const auto verticalProblem = [&](int axis) -> std::optional<std::string> {
    const bool logarithmic = texts.scale[axis] == static_cast<int>(AxisScale::kLog);
    const double bottom = ParseSiNumber(texts.bottom[axis]);
    const double top = ParseSiNumber(texts.top[axis]);
    const char* range = twoAxes ? "range" : "vertical range";
    if (logarithmic && !(bottom > 0)) {
      return Format("Bad %s entered for logarithmic plot: Range bottom, %s, must be greater than zero.", range,
                    texts.bottom[axis]);
    }
    if (logarithmic && !(top > 0)) {
      return Format("Bad %s entered for logarithmic plot: Range top, %s, must be greater than zero.", range,
                    texts.top[axis]);
    }
    if (!std::isfinite(bottom) || !std::isfinite(top) || !(top > bottom)) {
      // Axis 1 is checked for the two-axis dialog alone, so the message can name the right axis
      // outright.
      if (axis == 1) return "Bad range set for right vertical axis. The top value must be greater than the bottom.";
      return Format("Bad %s entered: Range top, %s, must be larger than the bottom, %s", range, texts.top[axis],
                    texts.bottom[axis]);
    }
    return std::nullopt;
  };
  if (twoAxes) {
    if (auto problem = horizontalProblem()) return problem;
    for (int axis = 0; axis < 2; ++axis) {
      if (auto problem = verticalProblem(axis)) return problem;
    }
    return std::nullopt;
  }
  if (auto problem = verticalProblem(0)) return problem;
  return horizontalProblem();
}

// Expects texts that ManualLimitsProblem has accepted, and does not check them again.
void ApplyManualLimits(CPlotPane& pane, const LimitTexts& texts, bool twoAxes) {
  PlotAxisState& x = pane.xAxis;
  x.scale = texts.xLog ? AxisScale::kLog : AxisScale::kLinear;
  x.minimum = ParseSiNumber(texts.left);
  x.maximum = ParseSiNumber(texts.right);
  // The tick takes the sign of the span, so that it steps from left to right: limits of 10 and 0
  // with a tick of "2" store -2.
  x.tick = std::copysign(TickFromText(texts.xTick, x.maximum - x.minimum), x.maximum - x.minimum);
  x.linearTicks = !x.IsLinear() && IsNarrowLogRange(x.minimum, x.maximum);
  x.prefix = ChooseSiPrefix(x.minimum, x.maximum);
  x.decimals = TickDecimals(x);
  for (int axis = 0; axis < (twoAxes ? 2 : 1) && axis < std::max(pane.axisCount, 1); ++axis) {
    PlotAxisState& state = pane.axes[axis];
    // The scale goes in first because ApplyRange reads the texts by it; the narrow-range test
    // comes after, as it needs the new limits.
    state.scale = static_cast<AxisScale>(texts.scale[axis]);
    ApplyRange(state, {.top = texts.top[axis], .tick = texts.tick[axis], .bottom = texts.bottom[axis]});
    state.linearTicks = state.scale != AxisScale::kLinear && IsNarrowLogRange(state.minimum, state.maximum);
  }
}

bool RunManualLimitsDialog(CPlotPane& pane, const std::function<void()>& before) {
  const bool complex = pane.IsComplex();
  // A frequency response has two vertical axes here unless it is a Nyquist plot; otherwise the
  // pane's axis count decides.
  const bool twoAxes = (complex && !pane.IsNyquist()) || pane.axisCount > 1;
  LimitTexts texts = ManualLimitTexts(pane);
  // A check box writes a bool while `texts.scale` holds the number of a scale, so the boxes get
  // storage of their own. It stands outside the loop because the handlers refer to it.
  std::array<bool, 2> logarithmic = {texts.scale[0] == 1, texts.scale[1] == 1};
  FormDialog dialog("Plot Limits");
  for (int axis = 0; axis < (twoAxes ? 2 : 1); ++axis) {
    Form& group = dialog.Group(!twoAxes ? "Vertical Axis" : axis == 0 ? "Left Vertical Axis" : "Right Vertical Axis");
    group.Box().EnabledIf([&pane, complex, axis] { return !complex || pane.IsAxisShown(axis); });
    // The fields of one vertical axis as a range, and back.
    const auto range = [&texts, axis] {
      return RangeTexts{.top = texts.top[axis], .tick = texts.tick[axis], .bottom = texts.bottom[axis]};
    };
    const auto store = [&texts, axis](const RangeTexts& fitted) {
      texts.top[axis] = fitted.top;
      texts.tick[axis] = fitted.tick;
      texts.bottom[axis] = fitted.bottom;
    };
    const std::string unit = pane.axes[axis].name;
    // FollowLogTickRule works on one RangeTexts, so the three fields are gathered, adjusted and
    // written back after each edit.
    const auto follow = [&texts, range, store, unit, axis] {
      RangeTexts edited = range();
      FollowLogTickRule(edited, texts.scale[axis] == static_cast<int>(AxisScale::kLog), unit);
      store(edited);
    };
    group.OmegaText("Top:", &texts.top[axis]).OnChange(follow);
    group.OmegaText("Tick:", &texts.tick[axis]).EnabledIf([&texts, range, axis] {
      return TickApplies(range(), texts.scale[axis] == static_cast<int>(AxisScale::kLog));
    });
    group.OmegaText("Bottom:", &texts.bottom[axis]).OnChange(follow);
    // When this runs, `texts.scale` already holds the new scale but the fields are still written
    // in the old one, so the handler has to pass that one in `from`.
    const auto rescale = [&pane, &texts, range, store, axis](int from) {
      const PlotAxisState& state = pane.axes[axis];
      store(Refitted(state, static_cast<AxisScale>(from), static_cast<AxisScale>(texts.scale[axis]), range()));
    };
    if (complex && axis == 0) {
      // Remembers the scale that the fields are in, and is shared because the handler outlives
      // this pass of the loop. On a change from Linear to Decibel, the exchange passes 0 on as
      // `from` and keeps 2 for the next change.
      auto shownScale = std::make_shared<int>(texts.scale[0]);
      // The position of a name in the list is cast to AxisScale, so the names must keep the order
      // of the enumerators.
      group.Choice("", {"Linear", "Logarithmic", "Decibel"}, &texts.scale[0]).OnChange([&texts, rescale, shownScale] {
        rescale(std::exchange(*shownScale, texts.scale[0]));
      });
    } else {
      group.Check("Logarithmic", &logarithmic[axis]).OnChange([&texts, &logarithmic, rescale, axis] {
        // Read before the next line overwrites it; otherwise the fields would be parsed on the
        // wrong scale.
        const int from = texts.scale[axis];
        texts.scale[axis] = logarithmic[axis] ? 1 : 0;
        rescale(from);
      });
    }
  }
  Form& horizontal = dialog.Group("Horizontal Axis");
  const auto xRange = [&texts] { return RangeTexts{.top = texts.right, .tick = texts.xTick, .bottom = texts.left}; };
  const auto xStore = [&texts](const RangeTexts& fitted) {
    texts.right = fitted.top;
    texts.xTick = fitted.tick;
    texts.left = fitted.bottom;
  };
  const auto xFollow = [&texts, &pane, xRange, xStore] {
    RangeTexts edited = xRange();
    FollowLogTickRule(edited, texts.xLog, pane.xAxis.name);
    xStore(edited);
  };
  const int direction = pane.xAxis.maximum < pane.xAxis.minimum ? -1 : 1;
  horizontal.OmegaText("Left:", &texts.left).OnChange(xFollow);
  horizontal.OmegaText("Tick:", &texts.xTick).EnabledIf([&texts, xRange] { return TickApplies(xRange(), texts.xLog); });
  horizontal.OmegaText("Right:", &texts.right).OnChange(xFollow);
  horizontal.Check("Logarithmic", &texts.xLog)
      .EnabledIf([direction] { return direction == 1; })
      .OnChange([&texts, &pane, xRange, xStore] {
        // The box has already changed, so the scale that the fields are in is the opposite of what
        // it shows.
        const AxisScale to = texts.xLog ? AxisScale::kLog : AxisScale::kLinear;
        xStore(Refitted(pane.xAxis, texts.xLog ? AxisScale::kLinear : AxisScale::kLog, to, xRange()));
      });
  dialog.OnOk([&] {
    // Clamping comes first, so that the limits checked are those that will be applied. With data
    // from 0 to 1 on an ascending axis, fields of 2 and 3 become 2 and 1, which the check refuses.
    ClampHorizontalLimits(pane, texts.left, texts.right);
    if (const auto problem = ManualLimitsProblem(pane, texts, twoAxes)) {
      MsgBoxF("%s", *problem);
      return false;
    }
    return true;
  });
  if (!dialog.Run()) return false;
  before();
  ApplyManualLimits(pane, texts, twoAxes);
  return true;
}

bool EditVerticalAxis(CPlotPane& pane, int index, const std::function<void()>& before) {
  PlotAxisState& axis = pane.axes[index];
  RangeTexts texts = TextsOf(axis);
  bool logarithmic = axis.scale == AxisScale::kLog;
  FormDialog dialog("Vertical Axis");
  AddRange(dialog.Group("Axis Limits"), texts, &logarithmic, axis.name);
  // The box and the tick rule of AddRange share `logarithmic`, which has its new value by the time
  // this handler runs.
  dialog.Check("Logarithmic", &logarithmic).OnChange([&] {
    texts = Refitted(axis, logarithmic ? AxisScale::kLinear : AxisScale::kLog,
                     logarithmic ? AxisScale::kLog : AxisScale::kLinear, texts);
  });
  dialog.OnOk([&] { return CheckVertical(texts, logarithmic); });
  if (!dialog.Run()) return false;
  before();
  // Only this axis takes the new scale and the limits that the dialog shows; the others keep theirs.
  axis.scale = logarithmic ? AxisScale::kLog : AxisScale::kLinear;
  // Parses the texts on the scale just set, and stores the limits that the narrow-range test below
  // looks at.
  ApplyRange(axis, texts);
  axis.linearTicks = !axis.IsLinear() && IsNarrowLogRange(axis.minimum, axis.maximum);
  return true;
}

bool EditHorizontalAxis(CPlotPane& pane, const std::function<void()>& before) {
  PlotAxisState& axis = pane.xAxis;
  // The first variable of the data is the default abscissa, for which an empty `xExpression`
  // stands. The data must have at least one variable.
  const std::string defaultQuantity = pane.Data().Raw().Variables().front().name;
  std::string quantity = pane.xExpression.empty() ? defaultQuantity : pane.xExpression;
  const std::string opened = quantity;
  const bool mayChange = !pane.IsComplex() && !pane.eye.IsShown();
  RangeTexts texts{
      .top = FormatNumber(axis.maximum, axis.name),
      .tick = !axis.IsLinear() && axis.maximum / axis.minimum > 10 ? kNotAvailable : FormatNumber(axis.tick, axis.name),
      .bottom = FormatNumber(axis.minimum, axis.name)};
  bool logarithmic = !axis.IsLinear();
  // Fixed at opening: the limits accepted on OK must run the same way.
  const int direction = axis.maximum > axis.minimum ? 1 : axis.maximum < axis.minimum ? -1 : 0;
  // True for the name of the default abscissa in any case, with or without blanks around it, and
  // for an empty field.
  const auto sameQuantity = [&] {
    return EqualsNoCase(TrimBlanks(quantity), defaultQuantity) || TrimBlanks(quantity).empty();
  };

  FormDialog dialog("Horizontal Axis");
  dialog.Text("Quantity Plotted:", &quantity).EnabledIf([&] { return mayChange; });
  Form& limits = dialog.Group("Axis Limits");
  // The limits go with the default abscissa. For another quantity they are disabled, and OK asks
  // just that the expression compiles.
  limits.Box().EnabledIf(sameQuantity);
  const auto follow = [&] { FollowLogTickRule(texts, logarithmic, axis.name); };
  limits.OmegaText("Left:", &texts.bottom).OnChange(follow);
  limits.OmegaText("Tick:", &texts.tick).EnabledIf([&] { return TickApplies(texts, logarithmic); });
  limits.OmegaText("Right:", &texts.top).OnChange(follow);
  dialog.Check("Logarithmic", &logarithmic)
      .EnabledIf([&] { return direction == 1 && sameQuantity(); })
      .OnChange([&] {
        texts = Refitted(axis, logarithmic ? AxisScale::kLinear : AxisScale::kLog,
                         logarithmic ? AxisScale::kLog : AxisScale::kLinear, texts);
      });
  dialog.OnOk([&] {
    if (!sameQuantity()) {
      const std::string error = RealWaveExpr().Compile(TrimBlanks(quantity), pane.Data().Raw());
      if (error.empty()) return true;
      MsgBoxF("%s", ShownExpressionError(error));
      return false;
    }
    // Comes before the clamping, which would spoil the message: with data from 0 to 1, fields of 2
    // and 3 would become 2 and 1 and be refused as a wrong order. Here the user is told that 2
    // lies after the end of the data, 1.
    if (const auto beyond = HorizontalLimitsBeyondData(pane, texts.bottom, texts.top, direction)) {
      MsgBoxF("%s", *beyond);
      return false;
    }
    ClampHorizontalLimits(pane, texts.bottom, texts.top);
    const double left = ParseSiNumber(texts.bottom);
    const double right = ParseSiNumber(texts.top);
    if (logarithmic && !(left > 0 && right > 0 && right > left)) {
      MsgBoxF("Bad range entered for logarithmic plot.");
      return false;
    }
    const int now = right > left ? 1 : right < left ? -1 : 0;
    if (!std::isfinite(left) || !std::isfinite(right) || now != direction || now == 0) {
      MsgBoxF("Bad range set for horizontal axis.\n   %s", direction < 0
                                                               ? "The left value must be greater than the right."
                                                               : "The right value must be greater than the left.");
      return false;
    }
    return true;
  });
  if (!dialog.Run()) return false;
  before();
  // A changed quantity leaves the limits and scale of the axis alone, since the fields describe
  // the old quantity. An empty field or the default name is stored as an empty expression, which
  // brings back the default abscissa.
  if (!EqualsNoCase(TrimBlanks(quantity), TrimBlanks(opened))) {
    pane.xExpression = mayChange && !sameQuantity() ? std::string(TrimBlanks(quantity)) : "";
    return true;
  }
  axis.minimum = ParseSiNumber(texts.bottom);
  axis.maximum = ParseSiNumber(texts.top);
  axis.scale = logarithmic ? AxisScale::kLog : AxisScale::kLinear;
  axis.tick = TickFromText(texts.tick, axis.maximum - axis.minimum);
  // Called last, when the limits, scale and tick are in place.
  ChooseTicksKeepingLimits(axis);
  return true;
}

// An unchanged representation takes the typed range. A new one ignores it, sets the scales and the
// components shown to suit itself, and autoranges.
bool EditMagnitudeAxis(CPlotPane& pane, const std::function<void()>& before) {
  PlotAxisState& axis = pane.axes[0];
  RangeTexts texts = TextsOf(axis);
  int scale = static_cast<int>(axis.scale);
  int shownScale = scale;  // The scale in which the fields are written.
  bool logarithmic = scale == static_cast<int>(AxisScale::kLog);
  int representation = static_cast<int>(pane.display.representation);
  const int opened = representation;
  bool hide = false;
  FormDialog dialog("Left Vertical Axis -- Magnitude");
  Form& range = dialog.Group("Range");
  range.Box().EnabledIf([&] { return representation == opened; });
  AddRange(range, texts, &logarithmic, axis.name);
  Form& shown = dialog.Group("Representation");
  // The position in this list is cast to Representation, and the tests against 0 and 1 below mean
  // Bode and Nyquist.
  shown.Choice("", {"Bode", "Nyquist", "Cartesian"}, &representation).OnChange([&] {
    if (representation != 0) scale = 0;
    logarithmic = scale == static_cast<int>(AxisScale::kLog);
  });
  // A change of scale shows the limits in the new one.
  shown.Radios("", {"Linear", "Logarithmic", "Decibel"}, &scale)
      .EnabledIf([&] { return representation == 0; })
      .OnChange([&] {
        // `scale` is already the new one, so `shownScale` tells how to read the texts and moves on
        // afterwards. Going from Linear to Logarithmic to Decibel refits from 0 to 1, then from 1
        // to 2.
        texts = Refitted(axis, static_cast<AxisScale>(shownScale), static_cast<AxisScale>(scale), texts);
        shownScale = scale;
        logarithmic = scale == static_cast<int>(AxisScale::kLog);
      });
  // Decided once, by the representation at opening; a Nyquist plot gets no button to hide its
  // axis.
  if (representation != 1) {
    dialog.AddButton(representation == 0 ? "Don't plot the magnitude." : "Don't plot the real component.", [&] {
      hide = true;
      dialog.Accept();
    });
  }
  dialog.OnOk([&] {
    // The fields go unchecked here because they will not be applied: hiding skips ApplyRange, and
    // a new representation finds its own range.
    if (representation != opened || hide) return true;
    // A magnitude on a linear scale cannot be below 0, but a real part can, and so can a level in
    // decibels.
    return CheckVertical(texts, scale == 1, scale == 0 && representation == 0 ? 0 : -HUGE_VAL);
  });
  if (!dialog.Run()) return false;
  before();
  const Representation chosen = static_cast<Representation>(representation);
  if (chosen == pane.display.representation) {
    axis.scale = static_cast<AxisScale>(scale);
    if (!hide) ApplyRange(axis, texts);
    if (chosen == Representation::kCartesian) {
      pane.display.real = !hide;
    } else {
      pane.display.magnitude = !hide;
    }
    axis.linearTicks = axis.scale != AxisScale::kLinear && IsNarrowLogRange(axis.minimum, axis.maximum);
    return true;
  }
  // Noted before the representation is overwritten; the cases below need it to restore the
  // logarithmic horizontal scale that Nyquist replaces with a linear one.
  const bool fromNyquist = pane.display.representation == Representation::kNyquist;
  pane.display.representation = chosen;
  switch (chosen) {
    case Representation::kBode:
      pane.display.magnitude = !hide;
      // Keeps a right-hand quantity on show: the phase is turned on if neither it nor the group
      // delay is.
      if (!pane.display.phase && !pane.display.groupDelay) pane.display.phase = true;
      pane.axes[0].scale = AxisScale::kDecibel;
      if (fromNyquist) pane.xAxis.scale = AxisScale::kLog;
      break;
    case Representation::kNyquist:
      pane.display.magnitude = true;
      pane.display.phase = pane.display.groupDelay = false;
      pane.xAxis.scale = pane.axes[0].scale = pane.axes[1].scale = AxisScale::kLinear;
      break;
    case Representation::kCartesian:
      pane.display.real = !hide;
      pane.display.imaginary = true;
      pane.axes[0].scale = pane.axes[1].scale = AxisScale::kLinear;
      if (fromNyquist) pane.xAxis.scale = AxisScale::kLog;
      break;
  }
  pane.ConformToRepresentation();
  pane.AssignTraceAxes();
  // Comes after the scales, the components shown and the trace axes are settled, so that the range
  // is found for the new arrangement.
  pane.Autorange(XRange::kFit);
  return true;
}

bool EditPhaseAxis(CPlotPane& pane, bool groupDelayOffered, const std::function<void()>& before) {
  PlotAxisState& axis = pane.axes[1];
  RangeTexts texts = TextsOf(axis);
  const bool cartesian = pane.display.representation == Representation::kCartesian;
  int quantity = pane.display.groupDelay ? 1 : 0;
  const int opened = quantity;
  // The box shows the opposite of the stored flag.
  bool unravel = !pane.display.phaseWrapped;
  bool hide = false;
  FormDialog dialog("Right Vertical Axis");
  Form& range = dialog.Group("Range");
  range.Box().EnabledIf([&] { return quantity == opened; });
  // Without a scale pointer the tick field stays enabled and the logarithmic rule is off.
  AddRange(range, texts);
  if (!cartesian) {
    Form& shown = dialog.Group("Representation");
    shown.Radios(
        "", groupDelayOffered ? std::vector<std::string>{"Phase", "Group Delay"} : std::vector<std::string>{"Phase"},
        &quantity);
    shown.Check("Unravel Branch Wrap", &unravel).EnabledIf([&] { return quantity == 0; });
  }
  dialog.AddButton(cartesian ? "Don't plot imaginary component." : "Don't plot phase or group delay.", [&] {
    hide = true;
    dialog.Accept();
  });
  dialog.OnOk([&] {
    // A range that will not be applied is not checked. One that is must ascend, and limits that
    // are equal or not numbers fail the comparison.
    if (hide || quantity != opened || ParseSiNumber(texts.bottom) < ParseSiNumber(texts.top)) return true;
    MsgBoxF("Bad range entered.\n   %s", "The top value must be greater than the bottom.");
    return false;
  });
  if (!dialog.Run()) return false;
  before();
  // Kept for the comparison at the end, as the next line overwrites the flag.
  const bool wasWrapped = pane.display.phaseWrapped;
  pane.display.phaseWrapped = !unravel;
  if (quantity == opened && !hide) ApplyRange(axis, texts);
  if (cartesian) {
    const bool was = pane.display.imaginary;
    pane.display.imaginary = !hide;
    // A component that was hidden until now gets a fresh range, in place of the one just typed.
    if (pane.display.imaginary && !was) pane.Autorange();
    return true;
  }
  if (hide) {
    pane.display.phase = pane.display.groupDelay = false;
    return true;
  }
  pane.display.groupDelay = quantity == 1;
  pane.display.phase = quantity == 0;
  // Phase and group delay differ in unit, and unwrapping can carry the phase far outside its old
  // limits, so either change calls for a new range.
  if (quantity != opened || wasWrapped != pane.display.phaseWrapped) pane.Autorange();
  return true;
}

}  // namespace orvane
