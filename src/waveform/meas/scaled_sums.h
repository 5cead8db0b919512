// Weighted sums of levels and of their squares that do not overflow while every level is finite.
#pragma once

#include <cmath>

namespace orvane {

// The sums are kept in units of a power of two at least as large as every level so far, so that the square of a
// large level stays finite; a power of two scales them without rounding, so that small levels sum as they would
// without it.
class ScaledSums {
 public:
  void Add(double level, double weight) {
    if (std::abs(level) > scale_ && std::isfinite(level)) Rescale(std::abs(level));
    const double scaled = level * inverseScale_;
    sum_ += scaled * weight;
    sumOfSquares_ += scaled * scaled * weight;
    span_ += weight;
  }

  double Span() const { return span_; }
  double Integral() const { return std::ldexp(sum_, exponent_); }
  double Mean() const { return std::ldexp(sum_ / span_, exponent_); }
  double RootMeanSquare() const { return std::ldexp(std::sqrt(std::abs(sumOfSquares_ / span_)), exponent_); }
  double RootOfSquares() const { return std::ldexp(std::sqrt(std::abs(sumOfSquares_)), exponent_); }
  // Of the least power of two above every level so far.
  int Exponent() const { return exponent_; }

 private:
  void Rescale(double size) {
    int exponent = 0;
    std::frexp(size, &exponent);
    const int shift = exponent_ - exponent;
    sum_ = std::ldexp(sum_, shift);
    sumOfSquares_ = std::ldexp(sumOfSquares_, 2 * shift);
    exponent_ = exponent;
    scale_ = std::ldexp(1.0, exponent);
    inverseScale_ = std::ldexp(1.0, -exponent);
  }

  double sum_ = 0;           // Of level * weight, in units of the scale.
  double sumOfSquares_ = 0;  // Of level² * weight, in units of its square.
  double span_ = 0;
  int exponent_ = 0;
  double scale_ = 1;
  double inverseScale_ = 1;
};

}  // namespace orvane
