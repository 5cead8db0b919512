// Which band of axis labels beside a pane's plot a point lies in, as the pane was last drawn.
#pragma once

#include "plot/plot_pane.h"

namespace orvane {

bool IsInLeftAxisArea(const CPlotPane& pane, PixelPoint point);
bool IsInRightAxisArea(const CPlotPane& pane, PixelPoint point);
// The even axis whose labels on the left reach x; the outermost one when none does.
int LeftAxisAtX(const CPlotPane& pane, int x);
// The odd axis on the right; 0 when the pane has only one axis.
int RightAxisAtX(const CPlotPane& pane, int x);

}  // namespace orvane
