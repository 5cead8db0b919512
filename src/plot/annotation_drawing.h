// Draws the lines, arrows, boxes, circles and texts with which the user has annotated a pane.
#pragma once

#include <array>
#include <optional>

#include "plot/plot_pane.h"
#include "plot/plot_style.h"

namespace orvane {

// All but the picked ones.
void DrawAnnotations(Canvas& canvas, const CPlotPane& pane, const PlotStyle& style, int labelHalfHeight);

// One shape between two pixels, with the canvas's pen.
void DrawShape(Canvas& canvas, ShapeKind kind, PixelPoint first, PixelPoint second, int labelHalfHeight);

// The far ends of the two barbs. An arrow of no length has none.
std::optional<std::array<PixelPoint, 2>> ArrowBarbs(PixelPoint tail, PixelPoint tip, int labelHalfHeight);

}  // namespace orvane
