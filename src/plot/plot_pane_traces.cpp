/*
 * Builds a pane's list of traces from their texts and keeps its cursors in step with it. Cursors
 * refer to traces by index, so removal goes through RemoveTrace, and loops that may remove several
 * traces run from the end, where a removal does not shift the indices still to be visited.
 */
#include <algorithm>
#include <utility>

#include "foundation/text.h"
#include "plot/pane_stack.h"
#include "plot/plot_data.h"
#include "plot/plot_pane.h"
#include "settings/settings.h"

namespace orvane {

CPlotPane::CPlotPane(PaneStack& owner) : owner_(&owner) {
  grid = LiveSettings().plotGrid;
  xAxis = PlotAxisState::Blank();
  axes.fill(PlotAxisState::Blank());
}

const PlotData& CPlotPane::Data() const { return owner_->Data(); }

bool CPlotPane::IsComplex() const { return Data().IsComplex(); }

bool CPlotPane::IsNyquist() const { return IsComplex() && display.representation == Representation::kNyquist; }

void CPlotPane::Apply(const PaneSettings& settings) {
  static_cast<PaneSettings&>(*this) = settings;
  // The new settings may name traces that the data lack or whose units differ, so the traces are
  // resolved again before they get their axes.
  ReloadTraces();
  AssignTraceAxes();
}

PlotTrace* CPlotPane::AddTrace(std::string_view text) {
  std::optional<PlotTrace> trace = Data().ResolveTrace(text);
  if (!trace) return nullptr;
  trace->style = owner_->TraceStyleOf(text);
  // The pointer is into the vector and holds only until traces are added or removed.
  return &traces.emplace_back(std::move(*trace));
}

void CPlotPane::RemoveTrace(int index) {
  for (PlotCursor& cursor : cursors) {
    if (cursor.trace == index) cursor.attached = cursor.active = false;
    // After trace 1 is removed, a cursor on trace 2 follows it to index 1.
    if (cursor.trace > index) --cursor.trace;
  }
  traces.erase(traces.begin() + index);
}

void CPlotPane::ReloadTraces() {
  for (PlotCursor& cursor : cursors) cursor.point = 0;
  stepVisibility.clear();
  for (int i = static_cast<int>(traces.size()) - 1; i >= 0; --i) {
    std::optional<PlotTrace> trace = Data().ResolveTrace(traces[i].text);
    if (!trace) {
      RemoveTrace(i);
      continue;
    }
    trace->style = traces[i].style;
    trace->axis = traces[i].axis;
    traces[i] = std::move(*trace);
  }
  eye.available = Data().EyePeriod() > 0;
  if (eye.available) eye.period = Data().EyePeriod();
}

int CPlotPane::FindTraceByText(std::string_view text) const {
  const auto found = std::ranges::find_if(traces, [&](const auto& trace) { return EqualsNoCase(trace.text, text); });
  return found == traces.end() ? -1 : static_cast<int>(found - traces.begin());
}

// Returns the action instead of carrying it out; an empty function means there is nothing to do.
// Probing a missing trace offers to add it, and probing the same text again, once it is there,
// offers to remove the others. The action holds a copy of the text but also the index found now,
// so it must run before the traces change.
std::function<void()> CPlotPane::Probe(const std::string& text, bool remove) {
  const bool repeated = std::exchange(lastProbe_, remove ? "" : text) == text;
  const int found = FindTraceByText(text);
  if (found < 0) return [=, this] { AddTrace(text); };
  if (remove) return [=, this] { RemoveTrace(found); };
  if (!repeated) return {};
  return [=, this] {
    for (int i = static_cast<int>(traces.size()) - 1; i >= 0; --i) {
      if (i != found) RemoveTrace(i);
    }
  };
}

}  // namespace orvane
