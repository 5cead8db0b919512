// The canvas of everything that Qt paints on: widgets, images and printers.
#pragma once

#include <QPainter>

#include "platform/canvas.h"

namespace orvane {

class PainterCanvas : public Canvas {
 public:
  // `scale`: the device's units for each of the canvas's.
  PainterCanvas(QPaintDevice* device, Surface surface, PixelSize size, double scale = 1);

  double PixelRatio() const override;
  void SetSmooth(bool smooth) override;
  void SetClip(const PixelRect& rect) override;
  void DrawSegments(std::span<const CanvasPoint> ends) override;
  void DrawEllipse(CanvasPoint corner, CanvasPoint opposite) override;
  void FillRect(const PixelRect& rect, Color color) override;
  void FillEllipse(CanvasPoint corner, CanvasPoint opposite, Color color) override;
  void FillPolygon(std::span<const CanvasPoint> points, Color color) override;
  void DrawIcon(std::string_view name, const PixelRect& rect) override;

  QPainter& Painter() { return painter_; }

 protected:
  void StrokePolyline(std::span<const CanvasPoint> points) override;
  void DrawTextAtBaseline(CanvasPoint start, std::string_view text, int angle) override;

 private:
  void UsePen(Qt::PenCapStyle cap);
  void UseFill(Color color);

  QPainter painter_;
};

}  // namespace orvane
