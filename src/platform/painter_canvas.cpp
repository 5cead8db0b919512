/*
 * Carries out the canvas's drawing calls with a QPainter. Text is measured and painted with the
 * same cached fonts, so that layout and picture agree. The drawing methods set the pen, brush or
 * colour they need themselves and do not rely on what the call before them left. Points stand for
 * the centres of pixels, while rectangles and text positions are passed on unshifted.
 */
#include "platform/painter_canvas.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/qt_bridge.h"

namespace orvane {
namespace {

// Qt joins the segments of a wide or smooth line into one outline, in time that grows faster than their number.
constexpr size_t kMostJoinedPoints = 128;
constexpr size_t kMostCachedFonts = 32;

// The members are initialised in the order they are declared, each from the one before, so the
// order must stay.
struct CachedFont {
  Font font;
  QFont qtFont = ToQt(font);
  QFontMetricsF metrics{qtFont};
};

// The newest font is at the front. Adding or removing at the ends of a deque leaves references to
// the other elements valid, so a result of LookUp lasts until its own entry is dropped.
std::deque<CachedFont> fontCache;

const CachedFont& LookUp(const Font& font) {
  const auto found = std::ranges::find(fontCache, font, &CachedFont::font);
  if (found != fontCache.end()) return *found;
  if (fontCache.empty()) qAddPostRoutine([] { fontCache.clear(); });  // Fonts must not outlive the application.
  // The font added first goes, however recently it was used.
  if (fontCache.size() == kMostCachedFonts) fontCache.pop_back();
  return fontCache.emplace_front(CachedFont{font});
}

// Qt's whole coordinates lie on the edges between pixels. With the half added, a smooth line one
// unit wide at y = 3 fills row 3 instead of half of rows 2 and 3.
QPointF PixelCentre(CanvasPoint point) { return {point.x + 0.5, point.y + 0.5}; }

// The corners may come in any order.
QRectF Between(CanvasPoint corner, CanvasPoint opposite) {
  return QRectF(PixelCentre(corner), PixelCentre(opposite)).normalized();
}

QRect Area(const PixelRect& rect) { return {rect.left, rect.top, rect.Width(), rect.Height()}; }

QPolygonF Polygon(std::span<const CanvasPoint> points) {
  QPolygonF polygon(points.size());
  std::ranges::transform(points, polygon.begin(), PixelCentre);
  return polygon;
}

// Dashes and gaps in pen widths. The square cap takes one width from each gap.
QList<qreal> DashPattern(PenStyle style) {
  switch (style) {
    case PenStyle::kDash: return {8, 5};
    case PenStyle::kDashDot: return {8, 4, 1, 4};
    case PenStyle::kDashDotDot: return {8, 3, 1, 3, 1, 3};
    default: return {1, 3};
  }
}

}  // namespace

double TextAdvance(const Font& font, std::string_view text) {
  return LookUp(font).metrics.horizontalAdvance(ToQt(text));
}

FontMetrics MeasureFont(const Font& font) {
  const QFontMetricsF& metrics = LookUp(font).metrics;
  return {qRound(metrics.ascent()), qRound(metrics.descent()), metrics.averageCharWidth()};
}

// Rounds the width up so that the text fits: 20.1 gives 21.
PixelSize MeasureText(const Font& font, std::string_view text) {
  return {static_cast<int>(std::ceil(TextAdvance(font, text))), MeasureFont(font).Height()};
}

// Painting on the device starts here and ends when the canvas is destroyed, so the device must
// outlive it.
PainterCanvas::PainterCanvas(QPaintDevice* device, Surface surface, PixelSize size, double scale)
    : Canvas(surface, size), painter_(device) {
  painter_.setRenderHint(QPainter::Antialiasing);
  if (scale != 1) painter_.scale(scale, scale);
}

double PainterCanvas::PixelRatio() const { return painter_.device()->devicePixelRatioF(); }

void PainterCanvas::SetSmooth(bool smooth) { painter_.setRenderHint(QPainter::Antialiasing, smooth); }

// Replaces the clip before it, so the new one may also be larger.
void PainterCanvas::SetClip(const PixelRect& rect) { painter_.setClipRect(Area(rect)); }

void PainterCanvas::UsePen(Qt::PenCapStyle cap) {
  const Pen& pen = GetPen();
  // Qt draws a pen of width 0 one device pixel wide at any scale; a width of 1 grows with the
  // canvas's scale.
  QPen qtPen(ToQt(pen.color), std::max(pen.width, 1), Qt::SolidLine, cap, Qt::RoundJoin);
  if (pen.style != PenStyle::kSolid) {
    QList<qreal> pattern = DashPattern(pen.style);
    // A thin pen's dashes are as long on paper as on the screen.
    const qreal stretch = std::max(1.0, static_cast<qreal>(Dpi()) / kScreenDpi / qtPen.widthF());
    // At four times the screen's resolution a pen 1 wide has its dash of 8 stretched to 32 widths,
    // while a pen 4 wide keeps 8.
    for (qreal& length : pattern) length *= stretch;
    qtPen.setDashPattern(pattern);
    qtPen.setCapStyle(Qt::SquareCap);
  }
  painter_.setPen(qtPen);
  painter_.setBrush(Qt::NoBrush);
}

void PainterCanvas::UseFill(Color color) {
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(ToQt(color));
}

void PainterCanvas::StrokePolyline(std::span<const CanvasPoint> points) {
  const QPolygonF polygon = Polygon(points);
  // Without smoothing, single segments give the same pixels however a curve is cut into polylines.
  const bool bySegment = GetPen().style == PenStyle::kSolid && !IsPrinting();
  // Short lines are drawn whole if they are dashed, printed or smooth, which gives proper joins.
  // Longer ones are cut up below to keep the time in bounds.
  if (points.size() <= kMostJoinedPoints && (!bySegment || painter_.testRenderHint(QPainter::Antialiasing))) {
    UsePen(GetPen().width > 1 ? Qt::RoundCap : Qt::SquareCap);
    painter_.drawPolyline(polygon);
    return;
  }
  UsePen(Qt::SquareCap);
  if (!bySegment) {
    // Each piece starts at the last point of the one before, so the line has no gaps: 200 points
    // are drawn as 0 to 128 and 128 to 199.
    for (size_t first = 0; first + 1 < points.size(); first += kMostJoinedPoints) {
      painter_.drawPolyline(polygon.data() + first, std::min(kMostJoinedPoints + 1, points.size() - first));
    }
    return;
  }
  std::vector<QLineF> segments;
  segments.reserve(points.size());
  for (size_t i = 1; i < points.size(); ++i) segments.emplace_back(polygon[i - 1], polygon[i]);
  painter_.drawLines(segments.data(), segments.size());
}

// Takes the points in pairs, so four points make two separate lines.
void PainterCanvas::DrawSegments(std::span<const CanvasPoint> ends) {
  UsePen(IsPrinting() ? Qt::RoundCap : Qt::SquareCap);
  painter_.drawLines(Polygon(ends));
}

void PainterCanvas::DrawEllipse(CanvasPoint corner, CanvasPoint opposite) {
  UsePen(Qt::SquareCap);
  painter_.drawEllipse(Between(corner, opposite));
}

void PainterCanvas::FillRect(const PixelRect& rect, Color color) {
  if (!rect.IsEmpty()) painter_.fillRect(Area(rect), ToQt(color));
}

void PainterCanvas::FillEllipse(CanvasPoint corner, CanvasPoint opposite, Color color) {
  UseFill(color);
  painter_.drawEllipse(Between(corner, opposite));
}

void PainterCanvas::FillPolygon(std::span<const CanvasPoint> points, Color color) {
  UseFill(color);
  painter_.drawPolygon(Polygon(points));
}

void PainterCanvas::DrawIcon(std::string_view name, const PixelRect& rect) {
  // On other surfaces the place stays empty.
  if (IsScreen()) LoadIcon(name).paint(&painter_, Area(rect));
}

void PainterCanvas::DrawTextAtBaseline(CanvasPoint start, std::string_view text, int angle) {
  painter_.setFont(LookUp(GetFont()).qtFont);
  painter_.setPen(ToQt(GetTextColor()));
  if (angle == 0) {
    painter_.drawText(QPointF(start.x, start.y), ToQt(text));
    return;
  }
  // Turns the coordinates about the start of the text. Qt's angles run clockwise and the canvas's
  // the other way, hence the minus; restore keeps the turn from later drawing.
  painter_.save();
  painter_.translate(start.x, start.y);
  painter_.rotate(-angle);
  painter_.drawText(QPointF(), ToQt(text));
  painter_.restore();
}

}  // namespace orvane
