/*
 * Keeps a picture's pixels in a shared image, which Draw copies before painting if it has another
 * owner.
 */
#include "platform/picture.h"

#include <QImage>
#include <algorithm>

#include "platform/painter_canvas.h"
#include "platform/qt_bridge.h"

namespace orvane {

Picture::Picture(PixelSize size, double pixelRatio)
    : image_(std::make_shared<QImage>(QSize(size.width, size.height) * pixelRatio, QImage::Format_RGB32)) {
  // Size and painting now work in units of the given size: 100 wide at ratio 2 is 200 pixels, and
  // Size still says 100.
  image_->setDevicePixelRatio(pixelRatio);
  image_->fill(Qt::white);
}

Picture::Picture(const QImage& image) : image_(std::make_shared<QImage>(image.convertToFormat(QImage::Format_RGB32))) {}

void Picture::Draw(const DrawFunction& draw, Surface surface) {
  // Nothing can be painted on a null image, so `draw` is not called.
  if (image_->isNull()) return;
  if (image_.use_count() > 1) image_ = std::make_shared<QImage>(*image_);
  PainterCanvas canvas(image_.get(), surface, Size());
  draw(canvas);
}

PixelSize Picture::Size() const {
  const QSize size = image_->deviceIndependentSize().toSize();
  return {size.width(), size.height()};
}

Color Picture::At(PixelPoint point) const {
  return FromQt(image_->pixelColor(QPoint(point.x, point.y) * image_->devicePixelRatio()));
}

int Picture::Count(Color color) const {
  const auto* pixels = reinterpret_cast<const QRgb*>(image_->constBits());
  // RGB32 takes four bytes a pixel and its rows have no padding, so the image can be counted as
  // one array.
  return std::count(pixels, pixels + image_->sizeInBytes() / sizeof(QRgb), ToQt(color).rgb());
}

bool Picture::SavePng(const std::string& path) const { return image_->save(ToQt(path), "PNG"); }

}  // namespace orvane
