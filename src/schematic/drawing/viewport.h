// Which part of a sheet a window shows, and how far it can scroll.
#pragma once

#include "schematic/drawing/sheet_mapping.h"

namespace orvane {

class SheetViewport {
 public:
  SheetViewport();

  const SheetMapping& Mapping() const { return mapping_; }
  SheetBox VisibleBox() const { return mapping_.ToSheet(PixelRect{0, 0, size_.width, size_.height}); }

  // Goes on showing what was last asked for. A size without area changes nothing.
  void Resize(PixelSize size);
  // What scrolling must be able to reach.
  void SetExtents(const SheetBox& extents);

  void Show(const SheetBox& box);
  // Above 1 zooms in. What lies under `fixed` stays there.
  void Zoom(double factor, PixelPoint fixed);
  // Positive moves the window to the right and down, also beyond the extents.
  void Pan(PixelPoint pixels);
  // Canvas units for each sheet unit that zooming may reach.
  void SetMostScale(double scale) { mostScale_ = scale; }

  // The scrollable area, in pixels, and the window's place in it.
  PixelSize ScrollSize() const;
  PixelPoint ScrollPosition() const;

 private:
  void ResetReach();

  PixelSize size_{640, 480};
  SheetMapping mapping_;
  SheetBox asked_{0, 0, 100, 100};
  SheetBox extents_;
  SheetBox reach_;  // The extents, and wherever the window has been since the last zoom.
  double mostScale_;
};

}  // namespace orvane
