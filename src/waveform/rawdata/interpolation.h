// The value of a stored waveform between its points.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "waveform/rawdata/raw_data.h"

namespace orvane {

// y = y0 + slope0 (x - x0) + curvature (x - x0)^2
struct Parabola {
  double x0 = 0;
  double y0 = 0;
  double slope0 = 0;
  double curvature = 0;

  double ValueAt(double x) const { return y0 + (x - x0) * (slope0 + curvature * (x - x0)); }
  double SlopeAt(double x) const { return slope0 + 2 * curvature * (x - x0); }
};

// The straight line through two stored points; flat where their abscissae are equal.
inline Parabola Chord(double xa, double ya, double xb, double yb) {
  return {xa, ya, xa == xb ? 0 : (yb - ya) / (xb - xa), 0};
}

// The parabola that compression left between the points i and i + 1, if one of them is marked as its middle.
inline std::optional<Parabola> MarkedParabola(std::span<const double> x, RawColumn y, std::size_t i) {
  const std::size_t middle = x[i] < 0 ? i : i + 1;
  if (middle == 0 || middle + 1 >= x.size() || !(x[middle] < 0)) return std::nullopt;
  const double xa = std::abs(x[middle - 1]);
  const double xb = -x[middle];
  const double xc = std::abs(x[middle + 1]);
  const Parabola outer = Chord(xa, y[middle - 1], xc, y[middle + 1]);
  if (!std::isfinite(y[middle])) return outer;
  if (xb == xa || xb == xc) return std::nullopt;
  const double innerSlope = (y[middle] - outer.y0) / (xb - xa);
  const double curvature = (outer.slope0 - innerSlope) / (xc - xb);
  return Parabola{xa, outer.y0, innerSlope - (xb - xa) * curvature, curvature};
}

// The curve of a transient trace between the points i and i + 1, where negative abscissae are marks.
inline Parabola CompressedSegment(std::span<const double> x, RawColumn y, std::size_t i) {
  if (i + 1 >= x.size()) return {.y0 = y[i]};
  if (const auto parabola = MarkedParabola(x, y, i)) return *parabola;
  return Chord(std::abs(x[i]), y[i], std::abs(x[i + 1]), y[i + 1]);
}

inline double InterpolateCompressed(std::span<const double> x, RawColumn y, std::size_t i, double t) {
  return CompressedSegment(x, y, i).ValueAt(t);
}

}  // namespace orvane
