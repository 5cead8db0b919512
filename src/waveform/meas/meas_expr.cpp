/*
 * Hides from the measurements whether the data is real or complex. Compile fills just the
 * evaluator that fits the data, and the other methods choose by the same flag, except the complex
 * Sample.
 */
#include "waveform/meas/meas_expr.h"

namespace orvane {

std::optional<MeasExpr> MeasExpr::Compile(std::string_view text, CRawData& data, const WaveExprOptions& options) {
  MeasExpr expr;
  expr.isComplex_ = data.IsComplex();
  const std::string error =
      expr.isComplex_ ? expr.complex_.Compile(text, data, options) : expr.real_.Compile(text, data, options);
  // The traces are loaded only after the text has compiled without error.
  return error.empty() && data.LoadRawTraces() ? std::optional(std::move(expr)) : std::nullopt;
}

std::complex<double> MeasExpr::Value(SamplePlace place) const {
  return isComplex_ ? complex_.EvaluateAt(place.point, place.x) : real_.Evaluate(place.point, place.x);
}

void MeasExpr::Sample(const SampleBatch& batch, std::vector<double>& values) const {
  values.resize(batch.size());
  if (!isComplex_) return real_.Evaluate(batch.points, batch.x, values);
  for (std::size_t k = 0; k < batch.size(); ++k) values[k] = complex_.EvaluateAt(batch.points[k], batch.x[k]).real();
}

// Uses the complex evaluator without looking at the flag, so it must not be called on an
// expression compiled for real data.
void MeasExpr::Sample(const SampleBatch& batch, std::vector<std::complex<double>>& values) const {
  values.resize(batch.size());
  for (std::size_t k = 0; k < batch.size(); ++k) values[k] = complex_.EvaluateAt(batch.points[k], batch.x[k]);
}

}  // namespace orvane
