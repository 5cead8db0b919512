// A compiled waveform expression over complex data.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "waveform/expr/wave_expr_options.h"
#include "waveform/expr/wave_program.h"

namespace orvane {

class CRawData;

// The data set must outlive the expression. An object serves one thread at a time; copies are independent.
class ComplexWaveExpr {
 public:
  // Returns "" or the error message. An expression that did not compile reads as 0.
  std::string Compile(std::string_view text, CRawData& data, const WaveExprOptions& options = LiveWaveExprOptions());

  // "V", "ohm", or "".
  const std::string& UnitText() const { return program_.unitText; }

  std::complex<double> Evaluate(std::size_t point) const;
  // On the straight line between the values at `point` and `point + 1`.
  std::complex<double> EvaluateAt(std::size_t point, double x) const;

 private:
  WaveProgram program_;
  mutable std::vector<std::complex<double>> registers_;
};

}  // namespace orvane
