// The pointer modes that only change what a window shows.
#pragma once

#include <optional>

#include "schematic/drawing/sheet_view.h"

namespace orvane {

// Zooms to the rectangle that is dragged, or by two on a click.
class ZoomAreaMode : public PointerMode {
 public:
  explicit ZoomAreaMode(SheetView& view) : view_(view) {}

  void OnPress(const PointerEvent& event) override { start_ = event.point; }
  void OnMove(const PointerEvent& event) override { end_ = event.point; }
  void OnRelease(const PointerEvent& event) override;
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return Pointer::kZoom; }
  std::string Hint() const override;

 private:
  SheetView& view_;
  std::optional<PixelPoint> start_;
  PixelPoint end_;
};

// Each click brings its point to the middle of the window.
class PanMode : public PointerMode {
 public:
  explicit PanMode(SheetView& view) : view_(view) {}

  void OnPress(const PointerEvent& event) override { view_.ScrollBy(event.point - view_.ClientRect().Centre()); }
  Pointer Shape() const override { return Pointer::kPan; }

 private:
  SheetView& view_;
};

}  // namespace orvane
