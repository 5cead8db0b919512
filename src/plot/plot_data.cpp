/*
 * Divides the points into sweeps where the abscissa turns back, and resolves trace texts into
 * variables or compiled expressions with a unit and a kind. The sweep index grows on demand:
 * SweepsWithin first extends it over the points that have arrived since the last call, and
 * PointsAround narrows one sweep to a window by binary search. Compiled expressions are cached by
 * text, apart for real and complex data, until ForgetExpressions clears both caches. Const methods
 * fill the index and the caches, so threads that share an object need a lock.
 */
#include "plot/plot_data.h"

#include <ranges>

#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// The kind flags that a plot settings file stores with each trace.
constexpr std::uint32_t kVoltageKind = 0x80000;
constexpr std::uint32_t kCurrentKind = 0x100000;
constexpr std::uint32_t kDeviceKind = 0x2000000;
constexpr std::uint32_t kSubcircuitKind = 0x4000000;

std::uint32_t KindOfQuantity(Quantity quantity) {
  switch (quantity) {
    case Quantity::kTime: return 0x40000;
    case Quantity::kVoltage: return kVoltageKind;
    case Quantity::kCurrent: return kCurrentKind;
    case Quantity::kFrequency: return 0x200000;
    case Quantity::kTemperature: return 0x400000;
    case Quantity::kImpedance: return 0x800000;
    case Quantity::kTransfer: return 0x1000000;
    case Quantity::kNetworkParameter: return 0x20000000;
    case Quantity::kConductance: return 0x40000000;
    case Quantity::kOther: break;
  }
  return 0;
}

std::uint32_t KindOfVariable(const RawVariable& variable) {
  return KindOfQuantity(variable.quantity) | (variable.owner == VariableOwner::kDevice ? kDeviceKind : 0) |
         (variable.owner == VariableOwner::kSubcircuit ? kSubcircuitKind : 0);
}

}  // namespace

bool PlotData::IsFft() const { return IsComplex() && EqualsNoCase(raw_->PlotName(), kFftPlotName); }

// The linear flag outranks both reasons for a logarithmic axis.
bool PlotData::PrefersLogX() const { return (IsComplex() || raw_->Flags().log) && !raw_->Flags().linear; }

std::string PlotData::AbscissaUnit() const { return std::string(UnitOfQuantity(raw_->Variables().front().type)); }

double PlotData::EyePeriod() const {
  const double period = 1 / raw_->Header().baudRate;
  // A baud rate of 0 makes the period infinite, which fails the test and gives 0.
  return !IsComplex() && !IsNoise() && period > 0 && std::isfinite(period) ? period : 0;
}

std::size_t PlotData::PointCount() const {
  const std::span<const double> x = raw_->Abscissa();
  // With marked points, a negative abscissa at the end leaves the last point out, unless it is the
  // only one.
  return x.size() > 1 && raw_->HasMarkedPoints() && x.back() < 0 ? x.size() - 1 : x.size();
}

// The data set knows the steps of stepped data only, but a curve is broken wherever the abscissa turns back.
void PlotData::IndexSweeps() const {
  const std::span<const double> x = raw_->Abscissa();
  // Fewer points than were indexed mean that the old starts no longer hold, so the index begins
  // again.
  if (sweepStarts_.empty() || x.size() < indexedPoints_) {
    sweepStarts_ = {0};
    indexedPoints_ = 1;
  }
  // Such data remain a single sweep that starts at point 0.
  if (raw_->HasMarkedPoints()) return;
  const bool ascending = IsAscending();
  for (std::size_t i = indexedPoints_; i < x.size(); ++i) {
    // Equal neighbours do not break a sweep. Ascending values 0, 1, 2, 0, 1 give the starts 0 and
    // 3.
    if (ascending ? x[i] < x[i - 1] : x[i] > x[i - 1]) sweepStarts_.push_back(i);
  }
  indexedPoints_ = std::max(indexedPoints_, x.size());
}

std::vector<Sweep> PlotData::SweepsWithin(PointRange range) const {
  IndexSweeps();
  std::vector<Sweep> sweeps;
  // The last start that is not after range.first. The first entry is 0, so there is always one.
  // With starts 0, 100 and 200, the range 150 to 220 begins in step 1 and gives 150 to 199 and 200
  // to 220.
  std::size_t step = std::ranges::upper_bound(sweepStarts_, range.first) - sweepStarts_.begin() - 1;
  for (; step < sweepStarts_.size() && sweepStarts_[step] <= range.last; ++step) {
    const std::size_t last = step + 1 < sweepStarts_.size() ? sweepStarts_[step + 1] - 1 : range.last;
    sweeps.push_back(
        {step, sweepStarts_[step], {std::max(sweepStarts_[step], range.first), std::min(last, range.last)}});
  }
  return sweeps;
}

PointRange PlotData::PointsAround(PointRange sweep, const Extent& window) const {
  // Taken from the sweep's own ends; the binary search below relies on the abscissa running one
  // way between them.
  const bool ascending = Abscissa(sweep.first) <= Abscissa(sweep.last);
  const auto points = std::views::iota(sweep.first, sweep.last + 1);
  const auto countWhile = [&](auto holds) -> std::size_t {
    return std::ranges::partition_point(points, holds, [&](std::size_t i) { return Abscissa(i); }) - points.begin();
  };
  const std::size_t before = countWhile([&](double x) { return ascending ? x < window.low : x > window.high; });
  const std::size_t notBeyond = countWhile([&](double x) { return ascending ? x <= window.high : x >= window.low; });
  // For abscissae 0 to 4 in steps of 1 and a window from 1.5 to 2.5, `before` is 2 and `notBeyond`
  // is 3, so points 1 to 3 are returned. The clamp keeps the extra point inside the sweep when the
  // window reaches past its end.
  const std::size_t first = sweep.first + (before > 0 ? before - 1 : 0);
  return {first, std::clamp(sweep.first + notBeyond, first, sweep.last)};
}

int PlotData::FindVariable(std::string_view name) const {
  return static_cast<int>(raw_->FindVariable(name).value_or(0));
}

std::optional<std::string> PlotData::CompiledUnit(std::string_view text) const {
  const auto unitOf = [](const auto& compiled) {
    // No value means that the text does not compile, whereas an empty unit belongs to a valid
    // expression; ResolveTrace depends on the difference.
    return compiled.ok ? std::optional(compiled.expression.UnitText()) : std::nullopt;
  };
  return IsComplex() ? unitOf(Compile(complexExpressions_, text)) : unitOf(Compile(realExpressions_, text));
}

std::string PlotData::UnitOf(std::string_view expression) const { return CompiledUnit(expression).value_or(""); }

std::optional<PlotTrace> PlotData::ResolveTrace(std::string_view text) const {
  if (IsBlank(text)) return std::nullopt;
  const std::optional<std::string> unit = CompiledUnit(text);
  PlotTrace trace;
  trace.variable = FindVariable(text);
  if (trace.variable != 0) {
    const RawVariable& variable = raw_->Variables()[trace.variable];
    // The data set's own spelling replaces the one that was asked for.
    trace.text = variable.name;
    trace.kind = KindOfVariable(variable);
    // A variable whose name does not compile as an expression still gets the unit stored with it.
    trace.unit = unit.value_or(std::string(variable.unit));
    return trace;
  }
  if (!unit) return std::nullopt;
  trace.text = text;
  trace.unit = *unit;
  // Only the units V and A give a real expression a kind; with any other unit, and on complex
  // data, it stays 0.
  if (!IsComplex()) trace.kind = *unit == "V" ? kVoltageKind : *unit == "A" ? kCurrentKind : 0;
  return trace;
}

void PlotData::ForgetExpressions() {
  realExpressions_.clear();
  complexExpressions_.clear();
}

}  // namespace orvane
