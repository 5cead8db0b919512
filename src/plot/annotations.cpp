/*
 * Creates, finds, picks, moves and deletes the annotations of a pane, and labels a cursor's
 * position. Annotations are stored in data coordinates with the name of their axis, while the
 * mouse works in pixels, so nearly everything here passes through AnnotationToScreen or
 * AnnotationFromScreen. Picks are flags in the annotations themselves: the picking functions set
 * them, and DeletePickedAnnotations and FindAnnotationAt read them. An AnnotationRef is an index
 * into the shapes or the texts, so deleting from that list can make it point to another
 * annotation.
 */
#include "plot/annotations.h"

#include <cmath>
#include <numbers>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "platform/omega.h"
#include "plot/annotation_drawing.h"
#include "plot/plot_style.h"
#include "plot/trace_pen.h"

namespace orvane {
namespace {

constexpr double kFar = 0x1fffffff;

// A name that begins with '-' stands for the pane's default axis.
int AxisOf(const CPlotPane& pane, std::string_view axis) {
  return pane.AxisIndexByName(axis.starts_with('-') ? pane.DefaultAxisName() : axis);
}

// Squared, and very large for a point more than 2 pixels outside the segment's box.
double DistanceSqToSegment(PixelPoint p, PixelPoint a, PixelPoint b) {
  // This box also limits how far off a hit can be: a horizontal line is missed at 3 pixels above
  // it, however large the tolerance.
  if (p.x < std::min(a.x, b.x) - 2 || p.x > std::max(a.x, b.x) + 2 || p.y < std::min(a.y, b.y) - 2 ||
      p.y > std::max(a.y, b.y) + 2) {
    return kFar;
  }
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  // Where the nearest point lies, from 0 at `a` to 1 at `b`. A segment of no length would divide
  // by zero, so `a` itself is used. For p (5,2) and a segment from (0,0) to (10,0), t is 0.5 and
  // the result 4.
  const double t = length == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x;
  const double ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// To the outline of the ellipse in the box, along 64 chords.
double DistanceSqToEllipse(PixelPoint p, PixelPoint a, PixelPoint b) {
  constexpr int kChords = 64;
  const double cx = (a.x + b.x) / 2.0;
  const double cy = (a.y + b.y) / 2.0;
  const double rx = std::abs(b.x - a.x) / 2.0;
  const double ry = std::abs(b.y - a.y) / 2.0;
  double best = kFar;
  for (int i = 0; i < kChords; ++i) {
    const double angle = 2 * std::numbers::pi * i / kChords;
    const double next = 2 * std::numbers::pi * (i + 1) / kChords;
    // Chord starts are taken relative to `p`, which puts `p` at the origin and gives the
    // projection below its minus sign.
    const double x0 = cx + rx * std::cos(angle) - p.x;
    const double y0 = cy + ry * std::sin(angle) - p.y;
    const double dx = rx * (std::cos(next) - std::cos(angle));
    const double dy = ry * (std::sin(next) - std::sin(angle));
    const double length = dx * dx + dy * dy;
    // A chord has no length when the box has shrunk to a point; its start then serves as the
    // nearest point.
    const double t = length == 0 ? 0 : std::clamp(-(x0 * dx + y0 * dy) / length, 0.0, 1.0);
    best = std::min(best, std::pow(x0 + t * dx, 2) + std::pow(y0 + t * dy, 2));
  }
  return best;
}

bool IsShapeHit(const CPlotPane& pane, const PlotShape& shape, PixelPoint p, int labelHalfHeight) {
  // For lines, arrows and circles this bounds the squared distance, for rectangles the plain one:
  // a half height of 8 gives 4, which is less than 2 pixels from a line but less than 4 from a
  // rectangle's side. A half height below 2 gives 0, and nothing is hit.
  const int tolerance = labelHalfHeight / 2;
  const PixelPoint a = AnnotationToScreen(pane, shape.first, shape.axis);
  const PixelPoint b = AnnotationToScreen(pane, shape.second, shape.axis);
  switch (shape.kind) {
    case ShapeKind::kLine: return DistanceSqToSegment(p, a, b) < tolerance;
    case ShapeKind::kArrow: {
      if (DistanceSqToSegment(p, a, b) < tolerance) return true;
      // The head counts as part of the arrow. One of no length has no barbs and is hit only at its
      // point.
      const auto barbs = ArrowBarbs(a, b, labelHalfHeight);
      return barbs &&
             std::ranges::any_of(*barbs, [&](PixelPoint barb) { return DistanceSqToSegment(p, barb, b) < tolerance; });
    }
    case ShapeKind::kCircle: return DistanceSqToEllipse(p, a, b) < tolerance;
    // Only the outline counts. With corners (10,10) and (50,40) and tolerance 4, (12,20) hits the
    // left side, while (30,25) in the middle hits nothing.
    case ShapeKind::kRectangle: {
      const auto between = [](int v, int e1, int e2) { return std::min(e1, e2) < v && v < std::max(e1, e2); };
      const bool vertical =
          (std::abs(p.x - a.x) < tolerance || std::abs(p.x - b.x) < tolerance) && between(p.y, a.y, b.y);
      const bool horizontal =
          (std::abs(p.y - a.y) < tolerance || std::abs(p.y - b.y) < tolerance) && between(p.x, a.x, b.x);
      return vertical || horizontal;
    }
  }
  return false;
}

// The left and top edges are outside, the right and bottom ones inside, so a point on the border
// of two adjoining rectangles belongs to just one. The rectangle must be normalised: with left
// beyond right it contains nothing.
bool IsInside(const PixelRect& rect, PixelPoint p) {
  return rect.left < p.x && p.x <= rect.right && rect.top < p.y && p.y <= rect.bottom;
}

}  // namespace

PixelPoint AnnotationToScreen(const CPlotPane& pane, DataPoint point, std::string_view axis) {
  return pane.layout.ToScreen(point, AxisOf(pane, axis));
}

DataPoint AnnotationFromScreen(const CPlotPane& pane, PixelPoint point, std::string_view axis) {
  return pane.layout.ToValue(point, AxisOf(pane, axis));
}

// Stores the real name of the default axis in place of a '-' name, so the shape stays with that
// axis if the default changes later. Pen styles out of range are clamped, and an arrow with colour
// 0 gets the axis colour.
PlotShape ShapeFromPixels(const CPlotPane& pane, ShapeKind kind, PixelPoint first, PixelPoint second, int penStyle,
                          int colour, std::string_view axis) {
  const std::string name(axis.starts_with('-') ? std::string_view(pane.DefaultAxisName()) : axis);
  return {.kind = kind,
          .penStyle = std::clamp(penStyle, 0, PlotShape::kPenStyleCount - 1),
          .colour = kind == ShapeKind::kArrow && colour == 0 ? kAxisColour : colour,
          .first = AnnotationFromScreen(pane, first, name),
          .second = AnnotationFromScreen(pane, second, name),
          .axis = name};
}

PlotText TextFromPixels(const CPlotPane& pane, PixelPoint anchor, std::string text, int colour, std::string_view axis) {
  const std::string name(axis.starts_with('-') ? std::string_view(pane.DefaultAxisName()) : axis);
  return {.colour = colour, .text = std::move(text), .anchor = AnnotationFromScreen(pane, anchor, name), .axis = name};
}

// Measured with the same WithOmega replacement as the drawing, so that the clickable width fits
// what is seen. The height is that of one line, whatever the text.
PixelSize TextHalfSize(std::string_view text) {
  const PlotStyle style;
  return {style.Measure(WithOmega(text)).width / 2, style.Measure("X").height / 2};
}

// Lines are tried first, then arrows, circles, rectangles and texts; within a kind the lowest
// index wins. So a line that crosses a text is found before it. Picked annotations are passed
// over, and so are empty texts.
std::optional<AnnotationRef> FindAnnotationAt(const CPlotPane& pane, PixelPoint point, int labelHalfHeight) {
  for (const ShapeKind kind : {ShapeKind::kLine, ShapeKind::kArrow, ShapeKind::kCircle, ShapeKind::kRectangle}) {
    for (int i = 0; i < static_cast<int>(pane.shapes.size()); ++i) {
      const PlotShape& shape = pane.shapes[i];
      if (shape.kind == kind && !shape.firstPicked && !shape.secondPicked &&
          IsShapeHit(pane, shape, point, labelHalfHeight)) {
        return AnnotationRef{false, i};
      }
    }
  }
  for (int i = 0; i < static_cast<int>(pane.texts.size()); ++i) {
    const PlotText& text = pane.texts[i];
    if (text.picked || text.text.empty()) continue;
    const PixelPoint centre = AnnotationToScreen(pane, text.anchor, text.axis);
    const PixelSize half = TextHalfSize(text.text);
    // Texts are drawn centred on their anchor, hence half sizes to both sides.
    if (std::abs(point.x - centre.x) < half.width && std::abs(point.y - centre.y) < half.height) {
      return AnnotationRef{true, i};
    }
  }
  return std::nullopt;
}

// Replaces the earlier picks and gives the number of annotations picked, not of ends. A line with
// one end inside counts as 1 with that end picked, or as 0 when `wholly` is set. Texts are judged
// by their anchor alone in both cases.
int PickAnnotationsInRect(CPlotPane& pane, const PixelRect& rect, bool wholly) {
  int count = 0;
  for (PlotShape& shape : pane.shapes) {
    shape.firstPicked = IsInside(rect, AnnotationToScreen(pane, shape.first, shape.axis));
    shape.secondPicked = IsInside(rect, AnnotationToScreen(pane, shape.second, shape.axis));
    if (wholly && !(shape.firstPicked && shape.secondPicked)) shape.firstPicked = shape.secondPicked = false;
    count += shape.firstPicked || shape.secondPicked;
  }
  for (PlotText& text : pane.texts) {
    text.picked = IsInside(rect, AnnotationToScreen(pane, text.anchor, text.axis));
    count += text.picked;
  }
  return count;
}

// Adds to the picks already made. An index past the end throws, from at().
void PickAnnotation(CPlotPane& pane, AnnotationRef annotation) {
  if (annotation.isText) {
    pane.texts.at(annotation.index).picked = true;
  } else {
    PlotShape& shape = pane.shapes.at(annotation.index);
    shape.firstPicked = shape.secondPicked = true;
  }
}

void ClearAnnotationPicks(CPlotPane& pane) {
  for (PlotShape& shape : pane.shapes) shape.firstPicked = shape.secondPicked = false;
  for (PlotText& text : pane.texts) text.picked = false;
}

// A shape with only one end picked goes as a whole.
void DeletePickedAnnotations(CPlotPane& pane) {
  std::erase_if(pane.shapes, [](const PlotShape& shape) { return shape.firstPicked || shape.secondPicked; });
  std::erase_if(pane.texts, [](const PlotText& text) { return text.picked; });
}

// An index past the end is ignored here. Later annotations of the same list move down by one.
void RemoveAnnotation(CPlotPane& pane, AnnotationRef annotation) {
  if (annotation.isText && annotation.index < static_cast<int>(pane.texts.size())) {
    pane.texts.erase(pane.texts.begin() + annotation.index);
  } else if (!annotation.isText && annotation.index < static_cast<int>(pane.shapes.size())) {
    pane.shapes.erase(pane.shapes.begin() + annotation.index);
  }
}

// Keeps the place on the screen and changes the values: a text level with 3 on the old axis takes
// whatever value the new axis has at that height.
void MoveAnnotationToAxis(CPlotPane& pane, AnnotationRef annotation, const std::string& axis) {
  if (annotation.isText) {
    PlotText& text = pane.texts.at(annotation.index);
    const PixelPoint anchor = AnnotationToScreen(pane, text.anchor, text.axis);
    text.axis = axis;
    text.anchor = AnnotationFromScreen(pane, anchor, axis);
    return;
  }
  PlotShape& shape = pane.shapes.at(annotation.index);
  // Both ends are turned into pixels before the axis changes, since the old values mean nothing on
  // the new axis.
  const PixelPoint first = AnnotationToScreen(pane, shape.first, shape.axis);
  const PixelPoint second = AnnotationToScreen(pane, shape.second, shape.axis);
  shape.axis = axis;
  shape.first = AnnotationFromScreen(pane, first, axis);
  shape.second = AnnotationFromScreen(pane, second, axis);
}

// Adds a text with the cursor's two values and an arrow from it to the point. Does nothing for a
// cursor that is not attached or whose trace no longer exists.
void AddCursorPositionLabel(CPlotPane& pane, int c, int colour) {
  const PlotCursor& cursor = pane.cursors[c];
  if (!cursor.attached || cursor.trace < 0 || cursor.trace >= static_cast<int>(pane.traces.size())) return;
  DataPoint point;
  std::string xText;
  std::string yText;
  int axis = 0;
  const auto number = [](double value, std::string_view unit) { return FormatNumber(value, unit, kAutoPrefix, -8); };
  if (pane.IsComplex()) {
    point.x = cursor.abscissa;
    xText = number(cursor.abscissa, "Hz");
    switch (pane.display.representation) {
      case Representation::kBode:
        if (cursor.primary) {
          point.y = cursor.magnitude;
          // Only the label is in decibels; `point` keeps the plain magnitude, which is what goes
          // to ToScreen.
          yText = number(pane.axes[0].scale == AxisScale::kDecibel ? MagnitudeToDb(point.y) : point.y,
                         pane.axes[0].scale == AxisScale::kDecibel ? "dB" : pane.axes[0].name);
        } else if (pane.display.groupDelay) {
          axis = 1;
          point.y = cursor.groupDelay;
          yText = number(point.y, "s");
        } else {
          axis = 1;
          // From radians to degrees, the factor being 1/π: a phase of π/2 gives 90.
          point.y = cursor.phase * 180 * 0.3183098861837907;
          yText = number(point.y, "°");
        }
        break;
      case Representation::kNyquist:
        // Here x is the real part, so the frequency set above is replaced in both the point and
        // the label.
        point = {cursor.real, cursor.imaginary};
        xText = number(cursor.real, pane.xAxis.name);
        yText = number(cursor.imaginary, pane.axes[0].name);
        break;
      case Representation::kCartesian:
        // The real part belongs to the first axis and the imaginary part to the second; x remains
        // the frequency.
        axis = cursor.primary ? 0 : 1;
        point.y = cursor.primary ? cursor.real : cursor.imaginary;
        yText = number(point.y, pane.axes[axis].name);
        break;
    }
  } else {
    point.x = pane.IsParametric() ? cursor.axisValue : cursor.abscissa;
    xText = number(point.x, pane.xAxis.name);
    // In an eye diagram the arrow points where the cursor shows.
    if (pane.eye.IsShown() && !pane.IsParametric()) point.x = EyeFold(pane, point.x);
    point.y = cursor.value;
    axis = pane.axisCount > 1 ? pane.traces[cursor.trace].axis : 0;
    yText = number(point.y, pane.axes[axis].name);
  }
  const std::string& axisName = pane.axes[axis].name;
  const std::string label = Format("%s,%s", xText, yText);

  // Beside the point: one "X" to the right, or to the left near the right edge; above it, or below near the top.
  const PixelPoint at = pane.layout.ToScreen(point, axis);
  const PixelSize x = PlotStyle().Measure("X");
  const int halfWidth = PlotStyle().Measure(WithOmega(label)).width / 2;
  const PixelRect& plot = pane.layout.plot;
  // With the point at 100, an "X" 8 wide and a half width of 30, the text is centred on 138 and
  // ends at 168. If the plot ends at 150, the centre becomes 62.
  int centreX = at.x + x.width + halfWidth;
  if (at.x + x.width + 2 * halfWidth > plot.right) centreX = at.x - x.width - halfWidth;
  int tailY = 0;
  int textY = 0;
  // Two heights of arrow and one of text must fit. With a height of 12 and the point at 100, the
  // tail is at 76 and the text is centred on 70, so its lower edge meets the tail; below the point
  // they are at 124 and 130.
  if (at.y - 3 * x.height >= plot.top) {
    tailY = at.y - 2 * x.height;
    textY = tailY - x.height / 2;
  } else {
    tailY = at.y + 2 * x.height;
    textY = tailY + x.height / 2;
  }
  pane.texts.push_back(TextFromPixels(pane, {centreX, textY}, label, colour, axisName));
  // The tip takes the data point itself, not its pixel, so it stays exact when the pane is zoomed.
  pane.shapes.push_back({.kind = ShapeKind::kArrow,
                         .colour = colour,
                         .first = AnnotationFromScreen(pane, {centreX, tailY}, axisName),
                         .second = point,
                         .axis = axisName});
  // Text and tail share one x value, which keeps them in line at any scale. Both must have been
  // added by now, as back() refers to them.
  pane.texts.back().anchor.x = pane.shapes.back().first.x;
}

}  // namespace orvane
