// Feeds a pen with one stretch of one sweep of a trace, adding points where the curve bends between two of the data
// and leaving out those that the pixels cannot tell apart.
#pragma once

#include "plot/series.h"
#include "plot/trace_pen.h"

namespace orvane {

void DrawRealCurve(TracePen& pen, const CPlotPane& pane, const PlotTrace& trace, PointRange points);

// `phase` carries over from the stretch before, which ended with this one's first point.
void DrawComplexCurve(TracePen& pen, const CPlotPane& pane, const ComplexCurve& curve, PointRange points,
                      PhaseUnwrapper& phase);

// Whether DrawRealCurve needs only the extremes of each column of pixels, which is much faster than following every
// point.
bool IsThinnedByColumn(const CPlotPane& pane);

}  // namespace orvane
