#include "viewer/dialogs/axis_dialogs.h"

#include <cmath>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "plot/axis_limits.h"
#include "plot/plot_data.h"
#include "plot/ticks.h"
#include "viewer/cursor_readout.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {
namespace {

struct RangeTexts {
  std::string top;
  std::string tick;
  std::string bottom;
};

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

void AddRange(Form& form, RangeTexts& texts) {
  form.Text("Top:", &texts.top);
  form.Text("Tick:", &texts.tick);
  form.Text("Bottom:", &texts.bottom);
}

// The checks of a vertical range; false after the message.
bool CheckVertical(const RangeTexts& texts, bool logarithmic, double least = -HUGE_VAL) {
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
  if (!std::isfinite(bottom) || !std::isfinite(top) || !(top > bottom)) {
    MsgBoxF("Bad range entered: Range top, %s, must be larger than the bottom, %s", texts.top, texts.bottom);
    return false;
  }
  return true;
}

void ApplyRange(PlotAxisState& axis, const RangeTexts& texts) {
  axis.minimum = LimitValue(axis, texts.bottom);
  axis.maximum = LimitValue(axis, texts.top);
  const bool db = axis.scale == AxisScale::kDecibel;
  const double span = db ? ParseSiNumber(texts.top) - ParseSiNumber(texts.bottom) : axis.maximum - axis.minimum;
  axis.tick = TickFromText(texts.tick, span);
  if (axis.IsLinear()) axis.prefix = ChooseSiPrefix(axis.minimum, axis.maximum);
  axis.decimals = TickDecimals(axis);
}

}  // namespace

std::string LimitText(const PlotAxisState& axis, double value) {
  if (axis.scale == AxisScale::kDecibel) return FormatNumber(MagnitudeToDb(value), "dB");
  return FormatNumber(value, axis.name);
}

double LimitValue(const PlotAxisState& axis, const std::string& text) {
  const double value = ParseSiNumber(text);
  return axis.scale == AxisScale::kDecibel ? DbToMagnitude(value) : value;
}

double TickFromText(const std::string& text, double span) {
  double tick = std::abs(ParseSiNumber(text));
  span = std::abs(span);
  if (tick > span) tick = span;
  if (tick == 0) tick = 0.1 * span;
  return tick;
}

LimitTexts ManualLimitTexts(const CPlotPane& pane) {
  LimitTexts texts{.left = FormatNumber(pane.xAxis.minimum, pane.xAxis.name),
                   .xTick = FormatNumber(std::abs(pane.xAxis.tick), pane.xAxis.name),
                   .right = FormatNumber(pane.xAxis.maximum, pane.xAxis.name),
                   .xLog = !pane.xAxis.IsLinear()};
  for (int axis = 0; axis < 2 && axis < std::max(pane.axisCount, 1); ++axis) {
    const RangeTexts range = TextsOf(pane.axes[axis]);
    texts.top[axis] = range.top;
    texts.tick[axis] = range.tick;
    texts.bottom[axis] = range.bottom;
    texts.scale[axis] = static_cast<int>(pane.axes[axis].scale);
  }
  return texts;
}

std::optional<std::string> ManualLimitsProblem(const CPlotPane& pane, const LimitTexts& texts, bool twoAxes) {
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
  const int direction = pane.xAxis.maximum < pane.xAxis.minimum ? -1 : 1;
  if (!std::isfinite(left) || !std::isfinite(right) || (right > left ? 1 : -1) != direction || right == left) {
    return Format("Bad range set for horizontal axis.\n   %s", direction < 0
                                                                   ? "The left value must be greater than the right."
                                                                   : "The right value must be greater than the left.");
  }
  for (int axis = 0; axis < (twoAxes ? 2 : 1); ++axis) {
    const bool logarithmic = texts.scale[axis] == static_cast<int>(AxisScale::kLog);
    const double bottom = ParseSiNumber(texts.bottom[axis]);
    const double top = ParseSiNumber(texts.top[axis]);
    if (logarithmic && !(bottom > 0)) {
      return Format("Bad range entered for logarithmic plot: Range bottom, %s, must be greater than zero.",
                    texts.bottom[axis]);
    }
    if (logarithmic && !(top > 0)) {
      return Format("Bad range entered for logarithmic plot: Range top, %s, must be greater than zero.",
                    texts.top[axis]);
    }
    if (!std::isfinite(bottom) || !std::isfinite(top) || !(top > bottom)) {
      if (axis == 1) return "Bad range set for right vertical axis. The top value must be greater than the bottom.";
      return Format("Bad range entered: Range top, %s, must be larger than the bottom, %s", texts.top[axis],
                    texts.bottom[axis]);
    }
  }
  return std::nullopt;
}

void ApplyManualLimits(CPlotPane& pane, const LimitTexts& texts, bool twoAxes) {
  PlotAxisState& x = pane.xAxis;
  x.scale = texts.xLog ? AxisScale::kLog : AxisScale::kLinear;
  x.minimum = ParseSiNumber(texts.left);
  x.maximum = ParseSiNumber(texts.right);
  x.tick = std::copysign(TickFromText(texts.xTick, x.maximum - x.minimum), x.maximum - x.minimum);
  x.linearTicks = !x.IsLinear() && IsNarrowLogRange(x.minimum, x.maximum);
  x.prefix = ChooseSiPrefix(x.minimum, x.maximum);
  x.decimals = TickDecimals(x);
  for (int axis = 0; axis < (twoAxes ? 2 : 1) && axis < std::max(pane.axisCount, 1); ++axis) {
    PlotAxisState& state = pane.axes[axis];
    state.scale = static_cast<AxisScale>(texts.scale[axis]);
    ApplyRange(state, {.top = texts.top[axis], .tick = texts.tick[axis], .bottom = texts.bottom[axis]});
    state.linearTicks = state.scale != AxisScale::kLinear && IsNarrowLogRange(state.minimum, state.maximum);
  }
}

bool RunManualLimitsDialog(CPlotPane& pane, const std::function<void()>& before) {
  const bool complex = pane.IsComplex();
  const bool twoAxes = (complex && !pane.IsNyquist()) || pane.axisCount > 1;
  LimitTexts texts = ManualLimitTexts(pane);
  std::array<bool, 2> logarithmic = {texts.scale[0] == 1, texts.scale[1] == 1};
  FormDialog dialog("Plot Limits");
  for (int axis = 0; axis < (twoAxes ? 2 : 1); ++axis) {
    Form& group = dialog.Group(!twoAxes ? "Vertical Axis" : axis == 0 ? "Left Vertical Axis" : "Right Vertical Axis");
    group.Box().EnabledIf([&pane, complex, axis] { return !complex || pane.IsAxisShown(axis); });
    group.Text("Top:", &texts.top[axis]);
    group.Text("Tick:", &texts.tick[axis]);
    group.Text("Bottom:", &texts.bottom[axis]);
    if (complex && axis == 0) {
      group.Choice("", {"Linear", "Logarithmic", "Decibel"}, &texts.scale[0]);
    } else {
      group.Check("Logarithmic", &logarithmic[axis]).OnChange([&texts, &logarithmic, axis] {
        texts.scale[axis] = logarithmic[axis] ? 1 : 0;
      });
    }
  }
  Form& horizontal = dialog.Group("Horizontal Axis");
  horizontal.Text("Left:", &texts.left);
  horizontal.Text("Tick:", &texts.xTick);
  horizontal.Text("Right:", &texts.right);
  horizontal.Check("Logarithmic", &texts.xLog);
  dialog.OnOk([&] {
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
  AddRange(dialog.Group("Axis Limits"), texts);
  dialog.Check("Logarithmic", &logarithmic);
  dialog.OnOk([&] { return CheckVertical(texts, logarithmic); });
  if (!dialog.Run()) return false;
  before();
  const AxisScale scale = logarithmic ? AxisScale::kLog : AxisScale::kLinear;
  const bool rescaled = scale != axis.scale;
  axis.scale = scale;
  if (rescaled) pane.Autorange();
  ApplyRange(pane.axes[index], texts);
  return true;
}

bool EditHorizontalAxis(CPlotPane& pane, const std::function<void()>& before) {
  PlotAxisState& axis = pane.xAxis;
  const std::string defaultQuantity = pane.Data().Raw().Variables().front().name;
  std::string quantity = pane.xExpression.empty() ? defaultQuantity : pane.xExpression;
  const std::string opened = quantity;
  const bool mayChange = !pane.IsComplex() && !pane.eye.IsShown();
  RangeTexts texts{
      .top = FormatNumber(axis.maximum, axis.name),
      .tick = !axis.IsLinear() && axis.maximum / axis.minimum > 10 ? kNotAvailable : FormatNumber(axis.tick, axis.name),
      .bottom = FormatNumber(axis.minimum, axis.name)};
  bool logarithmic = !axis.IsLinear();
  const int direction = axis.maximum > axis.minimum ? 1 : axis.maximum < axis.minimum ? -1 : 0;
  const auto sameQuantity = [&] {
    return EqualsNoCase(TrimBlanks(quantity), defaultQuantity) || TrimBlanks(quantity).empty();
  };

  FormDialog dialog("Horizontal Axis");
  dialog.Text("Quantity Plotted:", &quantity).EnabledIf([&] { return mayChange; });
  Form& limits = dialog.Group("Axis Limits");
  limits.Box().EnabledIf(sameQuantity);
  limits.Text("Left:", &texts.bottom);
  limits.Text("Tick:", &texts.tick);
  limits.Text("Right:", &texts.top);
  dialog.Check("Logarithmic", &logarithmic).EnabledIf([&] { return direction == 1 && sameQuantity(); });
  dialog.OnOk([&] {
    if (!sameQuantity()) {
      const std::string error = RealWaveExpr().Compile(TrimBlanks(quantity), pane.Data().Raw());
      if (error.empty()) return true;
      MsgBoxF("%s", error);
      return false;
    }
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
  if (!EqualsNoCase(TrimBlanks(quantity), TrimBlanks(opened))) {
    pane.xExpression = mayChange && !sameQuantity() ? std::string(TrimBlanks(quantity)) : "";
    return true;
  }
  axis.minimum = ParseSiNumber(texts.bottom);
  axis.maximum = ParseSiNumber(texts.top);
  axis.scale = logarithmic ? AxisScale::kLog : AxisScale::kLinear;
  axis.tick = TickFromText(texts.tick, axis.maximum - axis.minimum);
  ChooseTicksKeepingLimits(axis);
  return true;
}

bool EditMagnitudeAxis(CPlotPane& pane, const std::function<void()>& before) {
  PlotAxisState& axis = pane.axes[0];
  RangeTexts texts = TextsOf(axis);
  int scale = static_cast<int>(axis.scale);
  const int openedScale = scale;
  int representation = static_cast<int>(pane.display.representation);
  const int opened = representation;
  bool hide = false;
  FormDialog dialog("Left Vertical Axis -- Magnitude");
  Form& range = dialog.Group("Range");
  range.Box().EnabledIf([&] { return representation == opened; });
  AddRange(range, texts);
  Form& shown = dialog.Group("Representation");
  shown.Choice("", {"Bode", "Nyquist", "Cartesian"}, &representation).OnChange([&] {
    if (representation != 0) scale = 0;
  });
  // A change of scale shows the limits in the new one.
  shown.Radios("", {"Linear", "Logarithmic", "Decibel"}, &scale)
      .EnabledIf([&] { return representation == 0; })
      .OnChange([&] {
        PlotAxisState was = axis;
        was.scale = static_cast<AxisScale>(openedScale);
        was.minimum = LimitValue(was, texts.bottom);
        was.maximum = LimitValue(was, texts.top);
        was.scale = static_cast<AxisScale>(scale);
        if (scale == 2) {
          was.minimum = std::max(was.minimum, 1e-25);
          was.maximum = std::max(was.maximum, 1e-25);
        }
        texts = TextsOf(was);
      });
  if (representation != 1) {
    dialog.AddButton(representation == 0 ? "Don't plot the magnitude." : "Don't plot the real component.", [&] {
      hide = true;
      dialog.Accept();
    });
  }
  dialog.OnOk([&] {
    if (representation != opened || hide) return true;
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
    if (axis.scale != static_cast<AxisScale>(openedScale)) {
      const RangeTexts kept = texts;
      pane.Autorange();
      ApplyRange(pane.axes[0], kept);
    }
    return true;
  }
  const bool fromNyquist = pane.display.representation == Representation::kNyquist;
  pane.display.representation = chosen;
  switch (chosen) {
    case Representation::kBode:
      pane.display.magnitude = !hide;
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
  pane.Autorange(XRange::kFit);
  return true;
}

bool EditPhaseAxis(CPlotPane& pane, bool groupDelayOffered, const std::function<void()>& before) {
  PlotAxisState& axis = pane.axes[1];
  RangeTexts texts = TextsOf(axis);
  const bool cartesian = pane.display.representation == Representation::kCartesian;
  int quantity = pane.display.groupDelay ? 1 : 0;
  const int opened = quantity;
  bool unravel = !pane.display.phaseWrapped;
  bool hide = false;
  FormDialog dialog("Right Vertical Axis");
  Form& range = dialog.Group("Range");
  range.Box().EnabledIf([&] { return quantity == opened; });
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
    if (hide || quantity != opened || ParseSiNumber(texts.bottom) < ParseSiNumber(texts.top)) return true;
    MsgBoxF("Bad range entered.\n   %s", "The top value must be greater than the bottom.");
    return false;
  });
  if (!dialog.Run()) return false;
  before();
  const bool wasWrapped = pane.display.phaseWrapped;
  pane.display.phaseWrapped = !unravel;
  if (quantity == opened && !hide) ApplyRange(axis, texts);
  if (cartesian) {
    const bool was = pane.display.imaginary;
    pane.display.imaginary = !hide;
    if (pane.display.imaginary && !was) pane.Autorange();
    return true;
  }
  if (hide) {
    pane.display.phase = pane.display.groupDelay = false;
    return true;
  }
  pane.display.groupDelay = quantity == 1;
  pane.display.phase = quantity == 0;
  if (quantity != opened || wasWrapped != pane.display.phaseWrapped) pane.Autorange();
  return true;
}

}  // namespace orvane
