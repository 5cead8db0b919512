// A waveform expression as the measurements use it: over real or complex data, and sampled between the stored points.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "waveform/expr/complex_wave_expr.h"
#include "waveform/expr/real_wave_expr.h"
#include "waveform/expr/wave_operations.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {

// An abscissa, with the stored point at which its interval starts.
struct SamplePlace {
  std::size_t point = 0;
  double x = 0;
};

// A place at which a measured quantity is infinite, or no number.
struct UnboundedSample {
  double x = 0;
  bool isNumber = true;
};

// Empty while the value stands for a finite one.
inline std::optional<UnboundedSample> UnboundedAt(double x, double value) {
  if (IsBoundedWaveValue(value)) return std::nullopt;
  return UnboundedSample{x, !std::isnan(value)};
}

// Many places, gathered so that they can be evaluated at once.
struct SampleBatch {
  static constexpr std::size_t kFull = 1024;

  void Add(std::size_t point, double abscissa) {
    points.push_back(point);
    x.push_back(abscissa);
  }
  void Clear() {
    points.clear();
    x.clear();
  }
  std::size_t size() const { return x.size(); }

  std::vector<std::size_t> points;
  std::vector<double> x;
};

class MeasExpr {
 public:
  // Empty when the text does not compile or its variables can't be loaded.
  static std::optional<MeasExpr> Compile(std::string_view text, CRawData& data, const WaveExprOptions& options);

  std::complex<double> Value(SamplePlace place) const;
  // The real parts of the values.
  void Sample(const SampleBatch& batch, std::vector<double>& values) const;
  // For complex data.
  void Sample(const SampleBatch& batch, std::vector<std::complex<double>>& values) const;
  // Whether an evaluation so far has met a table() with no segment for its abscissa, which then gave 0.
  bool TableFailed() const { return !isComplex_ && !real_.EvaluationError().empty(); }

 private:
  bool isComplex_ = false;
  RealWaveExpr real_;
  ComplexWaveExpr complex_;
};

}  // namespace orvane
