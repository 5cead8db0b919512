// Points, boxes and placements in sheet units: integers, with x to the right and y downward.
#pragma once

#include <algorithm>
#include <string_view>

namespace orvane {

struct SheetPoint {
  int x = 0;
  int y = 0;

  bool operator==(const SheetPoint&) const = default;
  SheetPoint operator+(SheetPoint other) const { return {x + other.x, y + other.y}; }
  SheetPoint operator-(SheetPoint other) const { return {x - other.x, y - other.y}; }
};

// Edges included. Starts empty, so that the first point added becomes the box.
struct SheetBox {
  static constexpr int kFar = 0x1fffffff;

  int left = kFar;
  int top = kFar;
  int right = -kFar;
  int bottom = -kFar;

  // Of two opposite corners in any order.
  static SheetBox Spanning(SheetPoint a, SheetPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  static SheetBox Around(SheetPoint centre, int halfSide) { return Spanning(centre, centre).Grown(halfSide); }

  bool operator==(const SheetBox&) const = default;
  bool IsEmpty() const { return left > right || top > bottom; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  SheetPoint Centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
  SheetBox Grown(int margin) const { return {left - margin, top - margin, right + margin, bottom + margin}; }

  bool Contains(SheetPoint p) const { return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom; }
  bool Contains(const SheetBox& b) const {
    return left <= b.left && b.right <= right && top <= b.top && b.bottom <= bottom;
  }
  bool Intersects(const SheetBox& b) const {
    return left <= b.right && b.left <= right && top <= b.bottom && b.top <= bottom;
  }

  void Extend(const SheetBox& b) {
    *this = {std::min(left, b.left), std::min(top, b.top), std::max(right, b.right), std::max(bottom, b.bottom)};
  }
  void Extend(SheetPoint p) { Extend(SheetBox{p.x, p.y, p.x, p.y}); }
};

// R: turned clockwise by so many degrees. M: turned, then mirrored left to right.
enum class Orientation { kR0, kR90, kR180, kR270, kM0, kM90, kM180, kM270 };
inline constexpr int kOrientationCount = 8;

std::string_view OrientationName(Orientation orientation);

// Reports a text that names no orientation, and makes the best of it.
Orientation ParseOrientation(std::string_view text);

inline bool IsMirrored(Orientation orientation) { return orientation >= Orientation::kM0; }
inline int QuarterTurns(Orientation orientation) { return static_cast<int>(orientation) % 4; }
inline Orientation MakeOrientation(int quarterTurns, bool mirrored) {
  return static_cast<Orientation>((quarterTurns & 3) + (mirrored ? 4 : 0));
}

// The orientation that has the effect of `first` followed by `then`.
Orientation ComposeOrientations(Orientation first, Orientation then);

inline SheetPoint TransformPoint(Orientation orientation, SheetPoint p) {
  const SheetPoint turned[] = {p, {-p.y, p.x}, {-p.x, -p.y}, {p.y, -p.x}};
  const SheetPoint result = turned[QuarterTurns(orientation)];
  return IsMirrored(orientation) ? SheetPoint{-result.x, result.y} : result;
}
SheetPoint InverseTransformPoint(Orientation orientation, SheetPoint p);

// Where the points of a symbol lie on the sheet.
struct Placement {
  Orientation orientation = Orientation::kR0;
  SheetPoint offset;

  bool operator==(const Placement&) const = default;
  SheetPoint Apply(SheetPoint symbolPoint) const { return TransformPoint(orientation, symbolPoint) + offset; }
};

// How what is in hand follows the pointer: shifted with it, and turned about a pivot.
struct Carry {
  SheetPoint anchor;  // Where the pointer was when the elements were taken.
  SheetPoint pivot;   // What they turn about.
  Orientation turn = Orientation::kR0;

  // Where a point of what is in hand shows while the pointer is at `cursor`.
  SheetPoint Apply(SheetPoint point, SheetPoint cursor) const {
    return TransformPoint(turn, point - pivot) + pivot + cursor - anchor;
  }
  bool ChangesAnything(SheetPoint cursor) const { return cursor != anchor || turn != Orientation::kR0; }
  void Rotate() { turn = ComposeOrientations(turn, Orientation::kR90); }
  void Mirror() { turn = ComposeOrientations(turn, Orientation::kM0); }
};

// The ways in which wires leave a point; a set of them is an `unsigned`.
enum DirectionBit : unsigned { kLeavesUp = 1, kLeavesDown = 2, kLeavesRight = 4, kLeavesLeft = 8 };

// The direction of a horizontal or vertical step; 0 for an oblique one.
unsigned DirectionOfStep(SheetPoint step);
unsigned RotateDirectionBits(unsigned directions, Orientation orientation);

}  // namespace orvane
