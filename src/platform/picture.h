// Drawing without a window: into an image or into a metafile.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"

class QImage;

namespace orvane {

using DrawFunction = std::function<void(Canvas&)>;

// An image in memory. Sizes and points are logical pixels.
class Picture {
 public:
  explicit Picture(PixelSize size = {}, double pixelRatio = 1);  // White.
  explicit Picture(const QImage& image);

  // `surface` is what the canvas claims to be.
  void Draw(const DrawFunction& draw, Surface surface = Surface::kScreen);

  PixelSize Size() const;
  Color At(PixelPoint point) const;
  // The physical pixels of exactly this colour.
  int Count(Color color) const;
  bool SavePng(const std::string& path) const;
  const QImage& Image() const { return *image_; }

 private:
  std::shared_ptr<QImage> image_;  // Copied before it is drawn on.
};

// The bytes of a .wmf file that shows the drawing.
std::string DrawMetafile(PixelSize size, const DrawFunction& draw);

}  // namespace orvane
