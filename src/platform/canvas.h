// The one surface that sheets, symbols, plots and texts are drawn on, whether it ends on the screen, in an image, on
// paper or in a metafile. Units are logical pixels: 96 to the inch, but 300 on paper.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace orvane {

enum class Surface { kScreen, kPrinter, kMetafile };

// The numbers are those of metafiles.
enum class PenStyle { kSolid = 0, kDash = 1, kDot = 2, kDashDot = 3, kDashDotDot = 4 };

struct Pen {
  Color color;
  int width = 1;
  PenStyle style = PenStyle::kSolid;

  bool operator==(const Pen&) const = default;
};

struct Font {
  std::string face;  // Empty or "System": the desktop's font.
  int size = 13;     // The em, in the canvas's units; see Canvas::PointsToPixels.
  bool bold = false;
  bool italic = false;

  bool operator==(const Font&) const = default;
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  double averageWidth = 0;

  int Height() const { return ascent + descent; }
};

// Which point of the text lies at the given place, seen along the text.
enum class TextAlignX { kLeft, kCentre, kRight };
enum class TextAlignY { kTop, kCentre, kBaseline, kBottom };

struct TextPlacement {
  TextAlignX x = TextAlignX::kLeft;
  TextAlignY y = TextAlignY::kTop;
  int angle = 0;  // Degrees, counterclockwise: 90 reads upward.
};

// Texts measure the same on every surface, so layouts need no canvas.
PixelSize MeasureText(const Font& font, std::string_view text);
double TextAdvance(const Font& font, std::string_view text);
FontMetrics MeasureFont(const Font& font);

class Canvas {
 public:
  static constexpr int kScreenDpi = 96;
  static constexpr int kPrinterDpi = 300;

  Canvas(Surface surface, PixelSize size) : surface_(surface), size_(size) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  virtual ~Canvas() = default;

  Surface GetSurface() const { return surface_; }
  bool IsScreen() const { return surface_ == Surface::kScreen; }
  bool IsPrinting() const { return surface_ == Surface::kPrinter; }
  // Paper or a metafile, while the settings ask for monochrome printing. The caller chooses the colours.
  bool IsMonochrome() const;
  PixelRect Bounds() const { return {0, 0, size_.width, size_.height}; }
  int Dpi() const { return IsPrinting() ? kPrinterDpi : kScreenDpi; }
  int PointsToPixels(double points) const;
  // Physical pixels for each unit: 2 on a high-DPI screen.
  virtual double PixelRatio() const { return 1; }

  void SetPen(const Pen& pen) { pen_ = pen; }
  void SetFont(const Font& font) { font_ = font; }
  void SetTextColor(Color color) { textColor_ = color; }
  const Pen& GetPen() const { return pen_; }
  const Font& GetFont() const { return font_; }
  Color GetTextColor() const { return textColor_; }
  // Slanted lines are smoothed unless this is turned off, which draws dense traces faster.
  virtual void SetSmooth(bool /*smooth*/) {}
  virtual void SetClip(const PixelRect& rect) = 0;
  void ResetClip() { SetClip(Bounds()); }

  // With the pen. Both ends of a line are drawn, and outlines run through the given corners.
  void DrawLine(CanvasPoint from, CanvasPoint to);
  void DrawRect(CanvasPoint corner, CanvasPoint opposite);
  // Time grows in proportion to the points, for wide pens too.
  void DrawPolyline(std::span<const CanvasPoint> points) { StrokePolyline(points); }
  void DrawPolyline(std::span<const PixelPoint> points);
  // Separate lines, from each even point to the next. Much faster than a DrawLine for each.
  virtual void DrawSegments(std::span<const CanvasPoint> ends);
  virtual void DrawEllipse(CanvasPoint corner, CanvasPoint opposite) = 0;
  // Part of that ellipse, counterclockwise from the ray through `from` to the ray through `to`.
  void DrawArc(CanvasPoint corner, CanvasPoint opposite, CanvasPoint from, CanvasPoint to);

  // With no outline.
  virtual void FillRect(const PixelRect& rect, Color color) = 0;
  virtual void FillEllipse(CanvasPoint corner, CanvasPoint opposite, Color color) = 0;
  virtual void FillPolygon(std::span<const CanvasPoint> points, Color color) = 0;
  // One pixel at each point.
  virtual void DrawDots(std::span<const PixelPoint> points, Color color);

  // One line, with the font and the text colour, on a transparent background.
  void DrawText(CanvasPoint at, std::string_view text, const TextPlacement& placement = {});
  PixelSize MeasureText(std::string_view text) const { return orvane::MeasureText(font_, text); }

  // For overlays; these draw on the screen only.
  virtual void DrawIcon(std::string_view /*name*/, const PixelRect& /*rect*/) {}
  // A dotted frame that shows on any background.
  void DrawRubberBand(PixelPoint corner, PixelPoint opposite);

 protected:
  virtual void StrokePolyline(std::span<const CanvasPoint> points) = 0;
  virtual void DrawTextAtBaseline(CanvasPoint start, std::string_view text, int angle) = 0;

 private:
  Surface surface_;
  PixelSize size_;
  Pen pen_;
  Font font_;
  Color textColor_;
};

}  // namespace orvane
