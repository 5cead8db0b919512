// Draws what surrounds the traces of a pane that has been laid out.
#pragma once

#include "plot/plot_pane.h"
#include "plot/plot_style.h"

namespace orvane {

// The frame, the grid, the tick marks with their labels, and the title of the horizontal axis.
void DrawAxes(Canvas& canvas, const CPlotPane& pane, const PlotStyle& style, int tickLength, bool active);

// A trace's name in the canvas's font and text colour, with overbars, under the centre of its top edge.
void DrawTraceLabel(Canvas& canvas, PixelPoint topCentre, std::string_view text);

}  // namespace orvane
