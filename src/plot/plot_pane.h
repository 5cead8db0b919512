// One pane of a waveform window: its settings, its cursors and its place on the screen, with the operations on traces
// and axes. Nothing here draws or needs a window.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/pane_layout.h"
#include "plot/pane_settings.h"

namespace orvane {

class PaneStack;
class PlotData;

// One of the two measuring cursors. Each is attached in at most one pane of a window; the other panes show the line
// of its abscissa.
struct PlotCursor {
  bool attached = false;
  bool active = false;      // The arrow keys move it.
  bool primary = true;      // On complex data it reads the first axis: magnitude, or the real part.
  bool phaseValid = false;  // `pointPhase` and `phaseOffset` hold for `point`.
  int trace = -1;
  std::size_t point = 0;  // The data point that starts the interval in which it stands.
  int lastKeyStep = 0;    // Of the last move by keys; its sign decides which of equal abscissae is read.
  PixelPoint screen;
  double abscissa = 0;   // Time, frequency or swept value.
  double axisValue = 0;  // The x expression's value on a parametric pane, the real part on a Nyquist pane.
  double value = 0;      // What the trace reads: the magnitude of complex data, or its imaginary part on Nyquist.
  double magnitude = 0;
  double phase = 0;       // Radians.
  double groupDelay = 0;  // Seconds.
  double pointPhase = 0;  // Of `point`, continued from the start of its step.
  double phaseOffset = 0;
  double real = 0;
  double imaginary = 0;
};

// What an autorange does with the horizontal axis.
enum class XRange {
  kKeep,
  kFit,   // To the extent of the data.
  kGrow,  // With room ahead for the points of a running simulation.
};

// What the live display asks of an axis at the next autorange: the share of the span to add at either end.
struct RescaleRequest {
  double below = 0;
  double above = 0;
};

class CPlotPane : public PaneSettings {
 public:
  explicit CPlotPane(PaneStack& owner);

  const PlotData& Data() const;
  bool IsComplex() const;
  bool IsNyquist() const;
  // Drawn against the x expression, which complex data and eye diagrams ignore.
  bool IsParametric() const { return !xExpression.empty() && !IsComplex() && !eye.IsShown(); }

  // Takes over saved settings. Traces that the data set cannot supply are dropped.
  void Apply(const PaneSettings& settings);

  // The traces (plot_pane_traces.cpp).

  // Adds a variable or an expression. Null when the text is neither.
  PlotTrace* AddTrace(std::string_view text);
  void RemoveTrace(int index);
  // Looks all traces up again after the data set was replaced; they keep their colours.
  void ReloadTraces();
  // In any letter case; -1 when there is none.
  int FindTraceByText(std::string_view text) const;
  // A click in a schematic: adds the trace, shows it alone when it is clicked again, or removes it.
  // Remembers the click, and gives the change to make, if any.
  std::function<void()> Probe(const std::string& text, bool remove);
  // A new run's data: the next click is a first click again.
  void ForgetLastProbe() { lastProbe_.clear(); }

  // The steps of a stepped data set. One that `stepVisibility` does not reach is shown.
  bool IsStepShown(std::size_t step) const { return step >= stepVisibility.size() || stepVisibility[step]; }

  // The vertical axes (plot_pane_axes.cpp).

  // Gives each unit its axis and orders the traces as their axes stand on the screen.
  void AssignTraceAxes();
  bool IsAxisShown(int axis) const;
  // 0 when no axis has exactly this name.
  int AxisIndexByName(std::string_view name) const;
  // The axis to which new annotations belong.
  const std::string& DefaultAxisName() const;
  void SaveAxisStates();
  void RestoreAxisStates();
  // After a change of traces: each unit gets its saved state back, and a new unit an axis without limits.
  void RegroupAxes();
  // Nyquist and Cartesian plots allow only linear scales and some of the quantities.
  void ConformToRepresentation();
  bool HorizontalAxisDiffers(const CPlotPane& other) const;

  // Limits and ticks (plot_pane_ranges.cpp).

  // The scales and quantities that suit a data set that the pane sees for the first time.
  void InitFromDataSet();
  // Fits every vertical axis to the traces. Reads the values that are not in memory yet.
  void Autorange(XRange xRange = XRange::kKeep);
  // Fits those vertical axes that have no usable limits, such as that of a new unit, and leaves the others.
  void RepairDegenerateAxes();
  void ComputeVerticalTicks();
  // With `clamp` the limits are first brought within the data.
  void ComputeHorizontalTicks(bool clamp);
  // `roundedOut`: into the extent of the data rounded out as an autorange does.
  void ClampXToData(bool roundedOut = false);
  void ClearRescaleRequests();

  int axisCount = 0;
  std::string currentAxisName;
  std::vector<bool> stepVisibility;
  std::array<PlotCursor, 2> cursors;
  std::array<RescaleRequest, kMaxAxes> rescaleRequests;
  bool widenXRequested = false;
  PaneLayout layout;

 private:
  void AssignRealAxes();
  void NameComplexAxes();
  void SortTracesByAxis();
  void FitXToData();
  void GrowX();
  void FitAxesToTraces(bool leaveRoom);

  PaneStack* owner_;
  std::string lastProbe_;
};

}  // namespace orvane
