// A data set as the panes see it: divided into sweeps, with the expressions of the traces compiled against it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/pane_settings.h"
#include "waveform/expr/complex_wave_expr.h"
#include "waveform/expr/real_wave_expr.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {

inline constexpr std::string_view kFftPlotName = "FFT of time domain data";
inline constexpr std::string_view kImpulseResponsePlotName = "Impulse Response(FFT of Freq. domain data)";

// The least and the greatest of the finite values that were added.
struct Extent {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();

  bool IsEmpty() const { return low > high; }
  bool Contains(double value) const { return value >= low && value <= high; }
  void Add(double value) {
    if (std::isfinite(value)) Add(Extent{value, value});
  }
  void Add(const Extent& other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
};

// Points along which the abscissa never turns back: one curve on the screen, and one step of a stepped data set.
struct Sweep {
  std::size_t step = 0;
  std::size_t start = 0;  // Its first point, even when `points` is only a later part of it.
  PointRange points;
};

class PlotData {
 public:
  explicit PlotData(std::shared_ptr<CRawData> raw) : raw_(std::move(raw)) {}

  CRawData& Raw() const { return *raw_; }
  bool IsComplex() const { return raw_->IsComplex(); }
  bool IsStepped() const { return raw_->Flags().stepped; }
  bool IsNoise() const { return raw_->IsNoise(); }
  bool IsAscending() const { return raw_->IsAscending(); }
  bool IsFft() const;
  bool PrefersLogX() const;
  std::string AbscissaUnit() const;
  // Seconds for each bit; 0 when the data give no eye diagram.
  double EyePeriod() const;
  double EyeDelay() const { return raw_->Header().eyeDiagramDelay; }

  // The points that can be drawn: none before the abscissa is loaded, and not the middle of an unfinished parabola.
  std::size_t PointCount() const;
  double Abscissa(std::size_t point) const { return raw_->AbscissaAt(point); }
  // The parts of the sweeps that lie within the range.
  std::vector<Sweep> SweepsWithin(PointRange range) const;
  // The points of a sweep that lie within the window, and one more on either side.
  PointRange PointsAround(PointRange sweep, const Extent& window) const;

  // 0 when no variable after the abscissa has the name.
  int FindVariable(std::string_view name) const;
  // The trace, with its kind and unit, that a variable's name or an expression stands for.
  std::optional<PlotTrace> ResolveTrace(std::string_view text) const;
  std::string UnitOf(std::string_view expression) const;

  // An expression that does not compile reads as 0. The references last until ForgetExpressions.
  const RealWaveExpr& Real(std::string_view text) const { return Compile(realExpressions_, text).expression; }
  const ComplexWaveExpr& Complex(std::string_view text) const { return Compile(complexExpressions_, text).expression; }
  // Expressions are compiled anew from now on, which marks their variables as needed.
  void ForgetExpressions();

  // The time at which the running transient analysis will end; 0 when unknown.
  double announcedEnd = 0;

 private:
  template <class Expression>
  struct Compiled {
    Expression expression;
    bool ok = false;
  };
  template <class Expression>
  using Cache = std::map<std::string, Compiled<Expression>, std::less<>>;

  template <class Expression>
  const Compiled<Expression>& Compile(Cache<Expression>& cache, std::string_view text) const {
    const auto [entry, isNew] = cache.try_emplace(std::string(text));
    if (isNew) entry->second.ok = entry->second.expression.Compile(text, *raw_).empty();
    return entry->second;
  }
  std::optional<std::string> CompiledUnit(std::string_view text) const;
  void IndexSweeps() const;

  std::shared_ptr<CRawData> raw_;
  mutable Cache<RealWaveExpr> realExpressions_;
  mutable Cache<ComplexWaveExpr> complexExpressions_;
  mutable std::vector<std::size_t> sweepStarts_;
  mutable std::size_t indexedPoints_ = 0;
};

}  // namespace orvane
