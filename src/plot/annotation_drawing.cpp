/*
 * Turns a pane's annotations from data coordinates into pixels and draws them on a canvas, shapes
 * first and texts over them. DrawAnnotations picks the pen and passes each shape to DrawShape,
 * which gets an arrow's head from ArrowBarbs. Hit testing can call ArrowBarbs too, so the head
 * that is clicked matches the one drawn.
 */
#include "plot/annotation_drawing.h"

#include <complex>
#include <numbers>

#include "foundation/numbers.h"
#include "platform/omega.h"

namespace orvane {
namespace {

constexpr double kBarbAngle = 20 * std::numbers::pi / 180;

// A shape with style 0 and no trace colour gets the axis pen unchanged. Otherwise a thin pen is
// made, and only kAxisColour itself borrows the axis colour; other values go to TraceColor.
Pen ShapePen(const PlotShape& shape, const PlotStyle& style) {
  const Pen standard = style.AxisPen(true);
  if (shape.penStyle == 0 && shape.colour <= kAxisColour) return standard;
  const Color color = shape.colour == kAxisColour ? standard.color : style.TraceColor(shape.colour);
  return style.ThinPen(color, static_cast<PenStyle>(shape.penStyle));
}

}  // namespace

std::optional<std::array<PixelPoint, 2>> ArrowBarbs(PixelPoint tail, PixelPoint tip, int labelHalfHeight) {
  if (tail == tip) return std::nullopt;
  // The angle points from the tip back to the tail, and each barb lies 20 degrees to one side of
  // it. With tail (0,0), tip (100,0) and half height 10, the barbs are 20 pixels long and end at
  // (81,-7) and (81,7).
  const double direction = std::atan2(tail.y - tip.y, tail.x - tip.x);
  const auto barb = [&](double angle) {
    const std::complex<double> offset = std::polar(2.0 * labelHalfHeight, direction + angle);
    return PixelPoint{RoundToInt(tip.x + offset.real()), RoundToInt(tip.y + offset.imag())};
  };
  return std::array{barb(kBarbAngle), barb(-kBarbAngle)};
}

void DrawShape(Canvas& canvas, ShapeKind kind, PixelPoint first, PixelPoint second, int labelHalfHeight) {
  if (kind == ShapeKind::kRectangle) return canvas.DrawRect(first, second);
  if (kind == ShapeKind::kCircle) return canvas.DrawEllipse(first, second);
  canvas.DrawLine(first, second);
  if (kind != ShapeKind::kArrow) return;
  if (const auto barbs = ArrowBarbs(first, second, labelHalfHeight)) {
    for (const PixelPoint barb : *barbs) canvas.DrawLine(second, barb);
  }
}

void DrawAnnotations(Canvas& canvas, const CPlotPane& pane, const PlotStyle& style, int labelHalfHeight) {
  if (pane.axisCount == 0) return;
  for (const PlotShape& shape : pane.shapes) {
    // One picked end is enough to leave out the whole shape.
    if (shape.firstPicked || shape.secondPicked) continue;
    const int axis = pane.AxisIndexByName(shape.axis);
    canvas.SetPen(ShapePen(shape, style));
    DrawShape(canvas, shape.kind, pane.layout.ToScreen(shape.first, axis), pane.layout.ToScreen(shape.second, axis),
              labelHalfHeight);
  }
  canvas.SetFont(style.GetFont());
  for (const PlotText& text : pane.texts) {
    if (text.picked) continue;
    canvas.SetTextColor(text.colour > kAxisColour ? style.TraceColor(text.colour) : style.AxisPen(true).color);
    canvas.DrawText(pane.layout.ToScreen(text.anchor, pane.AxisIndexByName(text.axis)), WithOmega(text.text),
                    {TextAlignX::kCentre, TextAlignY::kCentre});
  }
}

}  // namespace orvane
