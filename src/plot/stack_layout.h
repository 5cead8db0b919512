// Measures the labels of the panes and shares an area out among them.
#pragma once

#include "plot/pane_stack.h"
#include "plot/plot_style.h"

namespace orvane {

// What the panes of a window have in common.
struct StackLayout {
  PixelRect plots;          // Spans the plot areas of all panes.
  int labelHalfHeight = 0;  // The length of a tick mark, and the measure of markers and arrow heads.
  bool roomForAxes = false;
  bool roomForTraces = false;
};

// Fills the layout of every pane. `margin` is left above each plot.
StackLayout LayOutPanes(PaneStack& stack, const PlotStyle& style, const PixelRect& area, int margin);

// The text of a label on a logarithmic axis with one tick for each decade.
std::string DecadeLabel(const PlotAxisState& axis, double value, bool horizontal);
// The x expression, or the name of the abscissa.
const std::string& XAxisTitle(const CPlotPane& pane);

// Hit tests on the panes as they were last drawn on the screen. Those that give an index give -1 for none.
int PaneAt(const PaneStack& stack, PixelPoint point);
int TraceLabelAt(const CPlotPane& pane, PixelPoint point);
bool IsOnXAxisTitle(const CPlotPane& pane, PixelPoint point);

}  // namespace orvane
