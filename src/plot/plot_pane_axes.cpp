/*
 * Gives a pane its vertical axes, names them and puts its traces on them. AssignTraceAxes is the
 * way in: for complex data the representation fixes the axes, for real data the distinct units do,
 * up to kMaxAxes. With real data the name of an axis is also the key under which SaveAxisStates
 * and RestoreAxisStates carry its limits and scale over a regrouping, so the names must be
 * assigned before the states are restored.
 */
#include <algorithm>
#include <numeric>

#include "foundation/text.h"
#include "plot/plot_data.h"
#include "plot/plot_pane.h"
#include "plot/ticks.h"
#include "plot/units.h"

namespace orvane {
namespace {

// Empty when the traces differ in their units.
std::string CommonTraceUnit(const std::vector<PlotTrace>& traces) {
  const auto likeFirst = [&](const PlotTrace& trace) { return EqualsNoCase(trace.unit, traces.front().unit); };
  return !traces.empty() && std::ranges::all_of(traces, likeFirst) ? traces.front().unit : "";
}

// The distinct units in the order of their axes. Those that find no axis share the last one.
std::vector<std::string> AxisUnits(const std::vector<PlotTrace>& traces) {
  std::vector<std::string> units;
  for (const PlotTrace& trace : traces) {
    if (std::ranges::find(units, trace.unit) == units.end()) units.push_back(trace.unit);
  }
  if (units.size() > kMaxAxes) {
    // The unknown unit is taken out before the cut, or it could end up in the list twice. The
    // units are distinct, so at least kMaxAxes remain and the resize only shortens; the last one
    // kept then gives up its place.
    std::erase(units, kUnknownUnit);
    units.resize(kMaxAxes);
    units.back() = kUnknownUnit;
  }
  std::ranges::sort(units, [](const auto& a, const auto& b) { return CompareUnits(a, b) < 0; });
  return units;
}

}  // namespace

void CPlotPane::AssignTraceAxes() {
  if (IsComplex()) {
    NameComplexAxes();
  } else {
    AssignRealAxes();
  }
  const auto setTickMode = [](PlotAxisState& axis) {
    axis.linearTicks = !axis.IsLinear() && IsNarrowLogRange(axis.minimum, axis.maximum);
  };
  std::for_each_n(axes.begin(), axisCount, setTickMode);
  setTickMode(xAxis);
}

void CPlotPane::NameComplexAxes() {
  const std::string unit = CommonTraceUnit(traces);
  axisCount = traces.empty() ? 0 : IsNyquist() ? 1 : 2;
  xAxis.name = IsNyquist() ? unit : Data().AbscissaUnit();
  // A complex trace is drawn on each axis that is shown, so this number does not choose where it
  // goes.
  for (PlotTrace& trace : traces) trace.axis = 0;
  switch (display.representation) {
    case Representation::kBode:
      axes[0].name = axes[0].scale == AxisScale::kDecibel ? "dB" : axes[0].IsLinear() ? unit : "";
      axes[1].name = display.groupDelay ? "s " : "° ";
      break;
    case Representation::kNyquist:
      axes[0].name = "i" + unit;
      axes[1].name = "";
      break;
    case Representation::kCartesian:
      axes[0].name = unit.empty() ? "r" : unit;
      axes[1].name = "i" + unit;
      break;
  }
}

void CPlotPane::AssignRealAxes() {
  const std::vector<std::string> units = AxisUnits(traces);
  axisCount = static_cast<int>(units.size());
  for (int i = 0; i < kMaxAxes; ++i) axes[i].name = i < axisCount ? units[i] : "";
  for (PlotTrace& trace : traces) {
    // A unit that was cut from the list is not found and yields the index axisCount, which is
    // lowered to the last axis: with four axes, 4 becomes 3. For that to be the axis of
    // kUnknownUnit, CompareUnits must sort it last.
    trace.axis = std::min(static_cast<int>(std::ranges::find(units, trace.unit) - units.begin()), axisCount - 1);
  }
  xAxis.name = xExpression.empty() ? Data().AbscissaUnit() : Data().UnitOf(xExpression);
  SortTracesByAxis();
}

// The order lists old indices by new position, so the new trace of a cursor is the place where its
// old index stands: with the order 2, 0, 1 a cursor on trace 0 moves to 1. The stable sort keeps
// the traces of one axis in their sequence.
void CPlotPane::SortTracesByAxis() {
  std::vector<int> order(traces.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, {}, [&](int i) { return AxisScreenPosition(traces[i].axis, axisCount); });
  std::vector<PlotTrace> sorted;
  for (const int i : order) sorted.push_back(std::move(traces[i]));
  traces = std::move(sorted);
  for (PlotCursor& cursor : cursors) {
    if (cursor.attached) cursor.trace = static_cast<int>(std::ranges::find(order, cursor.trace) - order.begin());
  }
}

bool CPlotPane::IsAxisShown(int axis) const {
  if (!IsComplex()) return true;
  if (axis > 1) return false;
  switch (display.representation) {
    case Representation::kBode: return axis == 0 ? display.magnitude : display.phase || display.groupDelay;
    case Representation::kNyquist: return axis == 0;
    case Representation::kCartesian: return axis == 0 ? display.real : display.imaginary;
  }
  return false;
}

// Falls back to the first axis when no name fits, so DefaultAxisName has an element to refer to
// even when axisCount is 0.
int CPlotPane::AxisIndexByName(std::string_view name) const {
  for (int i = 0; i < axisCount; ++i) {
    if (axes[i].name == name) return i;
  }
  return 0;
}

const std::string& CPlotPane::DefaultAxisName() const { return axes[AxisIndexByName(currentAxisName)].name; }

void CPlotPane::SaveAxisStates() {
  if (IsComplex()) return;
  // Cleared first, so that the states of units that have left the pane do not linger.
  axisStates.fill({});
  std::copy_n(axes.begin(), axisCount, axisStates.begin());
}

void CPlotPane::RestoreAxisStates() {
  if (IsComplex()) return;
  for (int i = 0; i < axisCount; ++i) {
    const PlotAxisState* saved = FindAxisState(axes[i].name);
    std::string name = axes[i].name;
    if (saved) axes[i] = *saved;
    axes[i].name = std::move(name);
  }
}

void CPlotPane::RegroupAxes() {
  // The unit at an index can change with the traces. Blank axes keep a new unit from taking over
  // the limits of the one that stood there before.
  if (!IsComplex()) axes.fill(PlotAxisState::Blank());
  AssignTraceAxes();
  RestoreAxisStates();
}

void CPlotPane::ConformToRepresentation() {
  if (!IsComplex() || display.representation == Representation::kBode) return;
  // Real and imaginary parts can be negative, which a logarithmic scale cannot show.
  axes[0].scale = axes[1].scale = AxisScale::kLinear;
  axes[0].linearTicks = axes[1].linearTicks = false;
  if (!IsNyquist()) return;
  display.magnitude = true;
  display.phase = display.groupDelay = false;
  xAxis.scale = AxisScale::kLinear;
  xAxis.linearTicks = false;
}

bool CPlotPane::HorizontalAxisDiffers(const CPlotPane& other) const {
  return xAxis.minimum != other.xAxis.minimum || xAxis.maximum != other.xAxis.maximum ||
         xAxis.scale != other.xAxis.scale || !EqualsNoCase(xExpression, other.xExpression);
}

}  // namespace orvane
