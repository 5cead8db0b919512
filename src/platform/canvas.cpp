/*
 * Builds shapes and text from the few operations that each surface supplies. Lines, rectangles and
 * arcs end in StrokePolyline, dots in FillRect, and text in DrawTextAtBaseline once its anchor has
 * been turned into the start of the baseline. Since y grows downward, sines are subtracted from it
 * to make angles run counterclockwise.
 */
#include "platform/canvas.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "settings/settings.h"

namespace orvane {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kFullTurn = 2 * std::numbers::pi;

// So many chords for a whole ellipse stay within about a tenth of a pixel of it.
int ChordsPerTurn(double radius) { return static_cast<int>(std::clamp(7 * std::sqrt(radius), 12.0, 2000.0)); }

// Measured before the text is turned: with ascent 12 and descent 4, kTop gives 12, kCentre 12 - 8
// = 4 and kBottom -4.
double BaselineBelowAnchor(TextAlignY alignment, const FontMetrics& metrics) {
  switch (alignment) {
    case TextAlignY::kTop: return metrics.ascent;
    case TextAlignY::kCentre: return metrics.ascent - metrics.Height() / 2;
    case TextAlignY::kBaseline: return 0;
    case TextAlignY::kBottom: return -metrics.descent;
  }
  return 0;
}

}  // namespace

bool Canvas::IsMonochrome() const { return !IsScreen() && LiveSettings().monochromePrinting; }

int Canvas::PointsToPixels(double points) const { return std::lround(points * Dpi() / kPointsPerInch); }

void Canvas::DrawLine(CanvasPoint from, CanvasPoint to) {
  const CanvasPoint ends[] = {from, to};
  StrokePolyline(ends);
}

void Canvas::DrawSegments(std::span<const CanvasPoint> ends) {
  // An odd point at the end has no partner and draws nothing.
  for (size_t i = 1; i < ends.size(); i += 2) DrawLine(ends[i - 1], ends[i]);
}

void Canvas::DrawRect(CanvasPoint corner, CanvasPoint opposite) {
  const CanvasPoint corners[] = {corner, {opposite.x, corner.y}, opposite, {corner.x, opposite.y}, corner};
  StrokePolyline(corners);
}

void Canvas::DrawPolyline(std::span<const PixelPoint> points) {
  StrokePolyline(std::vector<CanvasPoint>(points.begin(), points.end()));
}

void Canvas::DrawArc(CanvasPoint corner, CanvasPoint opposite, CanvasPoint from, CanvasPoint to) {
  const CanvasPoint centre{(corner.x + opposite.x) / 2, (corner.y + opposite.y) / 2};
  const double radiusX = std::abs(opposite.x - centre.x);
  const double radiusY = std::abs(opposite.y - centre.y);
  // Each offset is scaled by the other radius, which gives the ellipse's parameter and not the
  // plain angle. With radii 20 and 10, a point 10 right and 10 up gives about 63 degrees, and the
  // ellipse's point there, about (8.9, 8.9), lies on the same ray.
  const auto angleOf = [&](CanvasPoint p) {
    return std::atan2((centre.y - p.y) * radiusX, (p.x - centre.x) * radiusY);
  };
  const double start = angleOf(from);
  double sweep = angleOf(to) - start;
  // Two equal rays thus give the whole ellipse, and 90 to 0 degrees gives 270.
  if (sweep <= 0) sweep += kFullTurn;

  // The added chord keeps the count above zero for the division below: a quarter turn at radius
  // 100 takes 1 + 17.
  const int chords = 1 + static_cast<int>(ChordsPerTurn(std::max(radiusX, radiusY)) * sweep / kFullTurn);
  std::vector<CanvasPoint> points;
  for (int i = 0; i <= chords; ++i) {
    const double angle = start + sweep * i / chords;
    points.emplace_back(centre.x + radiusX * std::cos(angle), centre.y - radiusY * std::sin(angle));
  }
  StrokePolyline(points);
}

void Canvas::DrawDots(std::span<const PixelPoint> points, Color color) {
  for (const PixelPoint p : points) FillRect({p.x, p.y, p.x + 1, p.y + 1}, color);
}

void Canvas::DrawText(CanvasPoint at, std::string_view text, const TextPlacement& placement) {
  if (text.empty()) return;
  double along = 0;
  if (placement.x != TextAlignX::kLeft) {
    along = -TextAdvance(font_, text) / (placement.x == TextAlignX::kCentre ? 2 : 1);
  }
  const double below = BaselineBelowAnchor(placement.y, MeasureFont(font_));
  const double cosine = std::cos(placement.angle * kFullTurn / 360);
  const double sine = std::sin(placement.angle * kFullTurn / 360);
  // At 90 degrees the offsets change axes: a left, top-aligned text starts its ascent to the right
  // of the anchor.
  DrawTextAtBaseline({at.x + along * cosine + below * sine, at.y - along * sine + below * cosine}, text,
                     placement.angle);
}

void Canvas::DrawRubberBand(PixelPoint corner, PixelPoint opposite) {
  const Pen previous = pen_;
  for (const Pen& pen : {Pen{kWhite}, Pen{kBlack, 1, PenStyle::kDot}}) {
    SetPen(pen);
    DrawRect(corner, opposite);
  }
  SetPen(previous);
}

}  // namespace orvane
