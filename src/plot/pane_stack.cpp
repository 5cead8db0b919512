/*
 * Keeps the panes of a window on one data set and prepares them for drawing. Each pane is built
 * with a reference to the stack, which owns the data. ReplaceData has the panes look their traces
 * up again, LoadNeededTraces compiles the expressions to learn which variables to read, and
 * PrepareForDrawing settles axes before it hands the traces of all panes to the colouring
 * together.
 */
#include "plot/pane_stack.h"

#include <algorithm>

#include "foundation/numbers.h"
#include "plot/axis_limits.h"
#include "plot/trace_colours.h"

namespace orvane {

PaneStack::PaneStack(std::shared_ptr<CRawData> raw) : data_(std::make_unique<PlotData>(std::move(raw))) {
  panes_.emplace_back(*this).InitFromDataSet();
}

void PaneStack::ReplaceData(std::shared_ptr<CRawData> raw) {
  // Compared first, since data_ no longer holds the old plot after the next line.
  const bool samePlot = raw->PlotName() == data_->Raw().PlotName() && raw->IsComplex() == data_->IsComplex();
  data_ = std::make_unique<PlotData>(std::move(raw));
  for (CPlotPane& pane : panes_) {
    pane.ForgetLastProbe();
    if (!samePlot) {
      pane.xExpression.clear();
      pane.InitFromDataSet();
    }
    pane.ReloadTraces();
    pane.AssignTraceAxes();
  }
}

bool PaneStack::LoadNeededTraces() {
  CRawData& raw = data_->Raw();
  if (raw.IsLoading() || raw.Aborted()) return false;
  // Has to precede the loop: a cached expression is not compiled again and so would not mark its
  // variables as needed.
  data_->ForgetExpressions();
  if (raw.IsComplex()) return true;
  raw.ClearNeeded();
  for (const CPlotPane& pane : panes_) {
    if (!pane.xExpression.empty()) data_->Real(pane.xExpression);
    for (const PlotTrace& trace : pane.traces) {
      if (trace.IsExpression()) data_->Real(trace.text);
      raw.MarkNeeded(trace.variable);
    }
  }
  return loader(raw);
}

void PaneStack::Activate(int index) { active_ = std::clamp(index, 0, PaneCount() - 1); }

bool PaneStack::HasTraces() const {
  return std::ranges::any_of(panes_, [](const CPlotPane& pane) { return !pane.traces.empty(); });
}

CPlotPane& PaneStack::AddPlotPane() {
  // A copy, because emplace_back may reallocate the vector and leave a reference to the last pane
  // dangling.
  PaneSettings settings = panes_.back();
  settings.traces.clear();
  settings.shapes.clear();
  settings.texts.clear();
  panes_.emplace_back(*this).Apply(settings);
  Activate(PaneCount() - 1);
  return panes_.back();
}

void PaneStack::DeletePane(int index) {
  if (PaneCount() == 1 || index < 0 || index >= PaneCount()) return;
  panes_.erase(panes_.begin() + index);
  // Clamps the index again: with three panes and the last one active, deleting it moves the index
  // from 2 to 1.
  Activate(active_);
}

void PaneStack::CopyHorizontalAxis(const CPlotPane& source) {
  for (CPlotPane& pane : panes_) {
    pane.ConformToRepresentation();
    if (&pane == &source) continue;
    pane.xAxis = source.xAxis;
    pane.xExpression = source.xExpression;
    pane.eye = source.eye;
    // Otherwise the pane keeps its own choice of quantities.
    if (pane.IsNyquist() != source.IsNyquist()) pane.display = source.display;
    pane.ConformToRepresentation();
    pane.AssignTraceAxes();
  }
}

ViewSettings PaneStack::Settings() const { return {{panes_.begin(), panes_.end()}, active_}; }

void PaneStack::Apply(const ViewSettings& settings) {
  // Returns before the clearing, so that the stack is not left without a pane.
  if (settings.panes.empty()) return;
  panes_.clear();
  for (const PaneSettings& pane : settings.panes) panes_.emplace_back(*this).Apply(pane);
  Activate(settings.activePane);
}

TraceStyle PaneStack::TraceStyleOf(std::string_view text) const {
  for (const CPlotPane& pane : panes_) {
    if (const int found = pane.FindTraceByText(text); found >= 0) return pane.traces[found].style;
  }
  return {};
}

bool PaneStack::SharesStepColours() const {
  const auto hasSeveral = [](const CPlotPane& pane) { return pane.traces.size() > 1; };
  const auto hasOne = [](const CPlotPane& pane) { return pane.traces.size() == 1; };
  // Empty panes do not count: on stepped data, two panes with one trace each and a third without
  // traces give true.
  return data_->IsStepped() && std::ranges::none_of(panes_, hasSeveral) && std::ranges::count_if(panes_, hasOne) > 1;
}

void PaneStack::PrepareForDrawing(bool followingRun) {
  std::vector<PlotTrace*> traces;
  for (CPlotPane& pane : panes_) {
    pane.ConformToRepresentation();
    pane.AssignTraceAxes();
    if (!followingRun && !pane.IsParametric()) pane.ClampXToData(true);
    // The limits are repaired first, as the prefix and the decimals are computed from them.
    RepairAxis(pane.xAxis);
    pane.xAxis.prefix = ChooseSiPrefix(pane.xAxis.minimum, pane.xAxis.maximum);
    pane.xAxis.decimals = TickDecimals(pane.xAxis);
    for (int i = 0; i < pane.axisCount; ++i) {
      RepairAxis(pane.axes[i]);
      pane.axes[i].decimals = TickDecimals(pane.axes[i]);
    }
    // Collected after AssignTraceAxes, which reorders the traces, so that the pointers still lead
    // to the same ones.
    for (PlotTrace& trace : pane.traces) traces.push_back(&trace);
  }
  AssignTraceColours(traces);
}

}  // namespace orvane
