// The lines, arrows, boxes, circles and texts of a pane as the mouse meets them: made from pixels, found under a point,
// picked for moving, and moved to another axis. Each keeps its data units through the vertical axis that it names.
#pragma once

#include <optional>

#include "plot/plot_pane.h"

namespace orvane {

// The axis name that stands for the pane's default axis.
inline constexpr std::string_view kDefaultAxisName = "-";

struct AnnotationRef {
  bool isText = false;
  int index = 0;
  bool operator==(const AnnotationRef&) const = default;
};

PixelPoint AnnotationToScreen(const CPlotPane& pane, DataPoint point, std::string_view axis);
DataPoint AnnotationFromScreen(const CPlotPane& pane, PixelPoint point, std::string_view axis);

// An arrow of colour 0 takes the axis colour.
PlotShape ShapeFromPixels(const CPlotPane& pane, ShapeKind kind, PixelPoint first, PixelPoint second, int penStyle,
                          int colour, std::string_view axis);
PlotText TextFromPixels(const CPlotPane& pane, PixelPoint anchor, std::string text, int colour, std::string_view axis);

// Half the size of a text annotation's box.
PixelSize TextHalfSize(std::string_view text);

// The first annotation under the point that is not picked: lines, arrows, circles, boxes, then texts.
std::optional<AnnotationRef> FindAnnotationAt(const CPlotPane& pane, PixelPoint point, int labelHalfHeight);
// Picks what lies inside the rectangle. With `wholly`, a shape counts only with both of its points inside. Gives how
// many annotations were picked.
int PickAnnotationsInRect(CPlotPane& pane, const PixelRect& rect, bool wholly);
void PickAnnotation(CPlotPane& pane, AnnotationRef annotation);
void ClearAnnotationPicks(CPlotPane& pane);
void DeletePickedAnnotations(CPlotPane& pane);
void RemoveAnnotation(CPlotPane& pane, AnnotationRef annotation);
// Keeps it where it is on the screen.
void MoveAnnotationToAxis(CPlotPane& pane, AnnotationRef annotation, const std::string& axis);

// A text with the cursor's coordinates beside it, and an arrow from the text to the cursor.
void AddCursorPositionLabel(CPlotPane& pane, int c, int colour);

}  // namespace orvane
