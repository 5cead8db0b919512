// A compiled waveform expression over real data.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "waveform/expr/wave_expr_options.h"
#include "waveform/expr/wave_program.h"

namespace orvane {

class CRawData;
struct SampleBlock;

// The data set says whether its values are noise densities, and whether parabolas join its points. It must outlive the
// expression. An object serves one thread at a time; copies are independent.
class RealWaveExpr {
 public:
  // Returns "" or the error message, and marks the variables that the text reads as needed: load them before
  // evaluating. A variable that is not loaded reads as 0, and so does an expression that did not compile.
  std::string Compile(std::string_view text, CRawData& data, const WaveExprOptions& options = LiveWaveExprOptions());

  // Marks its variables as needed again.
  void MarkNeeded() const { program_.MarkNeeded(); }
  // "V", "W", "V/Hz½", or "".
  const std::string& UnitText() const { return program_.unitText; }

  // The value at the abscissa x, which lies between the stored points `point` and `point + 1`.
  double Evaluate(std::size_t point, double x) const;
  // The same for many abscissae, at a fraction of the cost of each.
  void Evaluate(std::span<const std::size_t> points, std::span<const double> x, std::span<double> values) const;
  // The values at the stored points `first`, `first + 1`, ...: the fastest way.
  void EvaluatePoints(std::size_t first, std::span<double> values) const;

  // Empty, or the message of a table() that has met an abscissa for which it has no segment.
  std::string_view EvaluationError() const;

 private:
  void Run(const SampleBlock& block, double* values) const;

  WaveProgram program_;
  mutable std::vector<double> registers_;
  mutable bool tableFailed_ = false;
};

}  // namespace orvane
