// The panes of one waveform window, from the bottom up, and the data set that they show.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "plot/plot_data.h"
#include "plot/plot_pane.h"

namespace orvane {

class PaneStack {
 public:
  // With one empty pane, set up for the data.
  explicit PaneStack(std::shared_ptr<CRawData> raw);
  PaneStack(const PaneStack&) = delete;
  PaneStack& operator=(const PaneStack&) = delete;

  PlotData& Data() { return *data_; }
  const PlotData& Data() const { return *data_; }
  // The panes keep those traces that the new data can supply. Another kind of plot resets their scales.
  void ReplaceData(std::shared_ptr<CRawData> raw);

  // Reads the variables that the panes need and that are not in memory. False when that fails or is under way.
  bool LoadNeededTraces();
  // Does that reading, for a window that shows its progress and reports its failure.
  std::function<bool(CRawData&)> loader = [](CRawData& raw) { return raw.LoadRawTraces(); };

  // There is always at least one pane. References to panes last until panes are added, deleted or applied.
  std::vector<CPlotPane>& Panes() { return panes_; }
  const std::vector<CPlotPane>& Panes() const { return panes_; }
  int PaneCount() const { return static_cast<int>(panes_.size()); }
  int ActiveIndex() const { return active_; }
  void Activate(int index);
  CPlotPane& ActivePane() { return panes_[active_]; }
  bool HasTraces() const;

  // On top, active, and with the axes of the pane below.
  CPlotPane& AddPlotPane();
  // The last pane stays.
  void DeletePane(int index);
  // Gives every other pane the horizontal axis of this one.
  void CopyHorizontalAxis(const CPlotPane& source);

  ViewSettings Settings() const;
  void Apply(const ViewSettings& settings);

  // Of the first trace with this text in any pane.
  TraceStyle TraceStyleOf(std::string_view text) const;
  // Whether the panes draw each step in a colour of its own, all starting from the same one.
  bool SharesStepColours() const;
  // Gives new traces their colours and every axis drawable limits. While a simulation is being followed, the
  // horizontal axes may reach beyond the data.
  void PrepareForDrawing(bool followingRun);

  bool syncHorizontalAxes = true;

 private:
  std::unique_ptr<PlotData> data_;
  std::vector<CPlotPane> panes_;
  int active_ = 0;
};

}  // namespace orvane
