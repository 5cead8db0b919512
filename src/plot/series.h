// The values of one trace, be it a variable or an expression. These objects are for the moment: they do not survive
// a load of their data set, or new points.
#pragma once

#include <complex>
#include <cstddef>
#include <string_view>
#include <vector>

#include "plot/plot_data.h"

namespace orvane {

class RealSeries {
 public:
  struct ScanResult {
    Extent extent;
    bool allFinite = true;
  };

  RealSeries(const PlotData& data, const PlotTrace& trace);
  RealSeries(const PlotData& data, std::string_view expression);

  // Not a number while the variable is not loaded. Fastest when the points are taken in order.
  double Value(std::size_t point) const;
  // At the abscissa x, between this point and the next.
  double ValueAt(std::size_t point, double x) const;
  ScanResult Scan(PointRange points) const;
  // Whether the curve between this point and the next may be other than straight.
  bool IsCurved(std::size_t point) const;

 private:
  const PlotData& data_;
  const RealWaveExpr* expression_ = nullptr;
  RawColumn column_;
  mutable std::vector<double> block_;  // The expression's values from blockStart_ on.
  mutable std::size_t blockStart_ = 0;
};

class ComplexSeries {
 public:
  ComplexSeries(const PlotData& data, const PlotTrace& trace);

  std::complex<double> Value(std::size_t point) const;

 private:
  const PlotData& data_;
  const ComplexWaveExpr* expression_;
  int variable_;
};

// Continues the phase of successive values across its jumps of a full turn. Each sweep needs a new one.
class PhaseUnwrapper {
 public:
  // In radians.
  double Next(std::complex<double> value);

 private:
  double offset_ = 0;
  double previous_ = 0;
};

// Seconds, from two phases in radians. A jump of half a turn counts as no change of phase.
double GroupDelay(double phase1, double phase2, double frequency1, double frequency2);

// What a pane draws of a complex trace on one of its two axes.
class ComplexCurve {
 public:
  ComplexCurve(const PlotData& data, const PlotTrace& trace, const ComplexDisplay& display, int axis);

  // The points at the start of a sweep that give no point of the curve: a group delay lies between two.
  std::size_t LeadingPoints() const { return part_ == Part::kGroupDelay ? 1 : 0; }
  bool IsMagnitude() const { return part_ == Part::kMagnitude; }
  // Take the points of a sweep in order.
  DataPoint Point(std::size_t point, PhaseUnwrapper& phase) const;

 private:
  enum class Part { kMagnitude, kPhase, kWrappedPhase, kGroupDelay, kReal, kImaginary, kNyquist };

  static Part PartOf(const ComplexDisplay& display, int axis);

  const PlotData& data_;
  ComplexSeries series_;
  Part part_;
};

}  // namespace orvane
