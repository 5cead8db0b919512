// Points, rectangles and colours of a window or a canvas. x grows to the right and y downward.
#pragma once

#include <algorithm>
#include <cstdint>

namespace orvane {

struct PixelPoint {
  int x = 0;
  int y = 0;

  bool operator==(const PixelPoint&) const = default;
  PixelPoint operator+(PixelPoint other) const { return {x + other.x, y + other.y}; }
  PixelPoint operator-(PixelPoint other) const { return {x - other.x, y - other.y}; }
};

// A place on a canvas. Whole numbers are the centres of pixels; fractions show on high-DPI screens and on paper.
struct CanvasPoint {
  double x = 0;
  double y = 0;

  CanvasPoint() = default;
  template <class X, class Y>
  CanvasPoint(X px, Y py) : x(px), y(py) {}
  CanvasPoint(PixelPoint point) : x(point.x), y(point.y) {}
  bool operator==(const CanvasPoint&) const = default;
};

struct PixelSize {
  int width = 0;
  int height = 0;

  bool operator==(const PixelSize&) const = default;
};

// The right and bottom edges lie outside the rectangle.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static PixelRect Spanning(PixelPoint a, PixelPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }

  bool operator==(const PixelRect&) const = default;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  PixelPoint Centre() const { return {left + Width() / 2, top + Height() / 2}; }
  bool Contains(PixelPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  PixelRect Inflated(int by) const { return {left - by, top - by, right + by, bottom + by}; }
};

struct Color {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  // Settings and files hold a colour as one number, with red in the low byte.
  static constexpr Color FromValue(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)};
  }
  constexpr uint32_t Value() const { return red | green << 8 | blue << 16; }
  bool operator==(const Color&) const = default;
};

inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

}  // namespace orvane
