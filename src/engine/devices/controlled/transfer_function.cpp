/*
 * Passes a source's input through a Laplace expression or a frequency table. Construction settles
 * the gain at DC and, for a run with a transient, computes the impulse response that feeds the
 * convolver. Outside the transient Linearise uses the DC gain; within it the convolver supplies
 * gain and offset, and Accept must hand it each accepted input. Response evaluates the function
 * directly for the AC analysis and needs no convolver.
 */
#include "engine/devices/controlled/transfer_function.h"

#include "engine/netlist/expression/expr_evaluator.h"

namespace orvane::ORVANE_PRECISION {
namespace {

bool IsFinite(std::complex<double> z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

}  // namespace

ParamTable<FilteredSource> TransferFunctionParams() {
  return {
      {"laplace", &FilteredSource::laplace, ParamType::kLaplace},
      {"window", &FilteredSource::window},
      {"mtol", &FilteredSource::mtol},
      {"nfft", &FilteredSource::nfft},
      // Netlists may choose among ways to approximate the convolution. There is only the exact one.
      {"method", ParamType::kInteger},
      {"cache", ParamType::kInteger},
      {"impulse", ParamType::kText},
  };
}

// DcGain reads `laplace_` and `table_`, so both have to stay declared ahead of `dcGain_` in the
// class. The impulse response in turn uses `dcGain_`.
TransferFunction::TransferFunction(const FilteredSource& source, std::optional<FrequencyTable> table,
                                   SimCircuit& circuit)
    : laplace_(source.laplace), table_(std::move(table)), dcGain_(DcGain(source, circuit.log)) {
  if (circuit.Transient()) convolver_.emplace(ComputeImpulseResponse(source, circuit));
}

// An empty result means that no finite gain was found; it is logged, not fatal, and Linearise then
// takes zero.
std::optional<double> TransferFunction::DcGain(const FilteredSource& source, RunLog& log) const {
  if (table_) return table_->Evaluate(0).real();
  const std::complex<double> atZero = EvaluateLaplaceTree(*laplace_, 0);
  if (IsFinite(atZero)) return atZero.real();

  // 0/0 may have a limit, as a hold's (1-exp(-s*T))/s has. Its real part along the jω axis does not cancel.
  const auto near = [&](double omega) { return EvaluateLaplaceTree(*laplace_, {0, omega}); };
  constexpr double kNearZero = 1e-20;
  // The value must agree at two tiny frequencies to count as a limit. For 1/s the magnitudes are
  // 1e20 and 5e19, far apart, so it has none. A value that is not a number fails the comparison
  // too.
  if (std::abs(near(kNearZero) - near(2 * kNearZero)) <= 1e-9 * std::abs(near(kNearZero)))
    return near(kNearZero).real();
  log.Printf("%s: Trouble evaluating Laplacian at DC.\n", source.DisplayName());
  return std::nullopt;
}

ImpulseResponse TransferFunction::ComputeImpulseResponse(const FilteredSource& source, SimCircuit& circuit) const {
  constexpr size_t kLongestNameInStatus = 99;
  const ImpulseRequest request = {.owner = source.DisplayName(),
                                  .stopTime = static_cast<double>(circuit.stopTime),
                                  .window = static_cast<double>(source.window),
                                  .mtol = static_cast<double>(source.mtol),
                                  .nfft = source.nfft ? RoundUpFftSize(*source.nfft) : 0,
                                  .poll = [&] { circuit.run.Poll(); }};
  const std::string prefix = request.owner.size() <= kLongestNameInStatus ? request.owner + ": " : "";
  circuit.run.ShowStatus(prefix + "Calculating the impulse response from the Laplacian...");
  // A table takes precedence over an expression, here as in DcGain and Response.
  if (table_) return TableImpulseResponse(*table_, request, circuit.log);
  const auto transfer = [&](std::complex<double> s) { return EvaluateLaplaceTree(*laplace_, s); };
  return LaplaceImpulseResponse(transfer, dcGain_, request, circuit.log);
}

Complex TransferFunction::Response(Real omega) const {
  const auto w = static_cast<double>(omega);
  if (table_) return table_->Evaluate(w);
  const std::complex<double> value = EvaluateLaplaceTree(*laplace_, {0, w});
  if (IsFinite(value)) return value;
  if (omega == 0) FatalError("The Laplacian is singular at DC.");
  FatalError("The Laplacian is singular at %gHz", omega / (2 * kPi));
}

Linearised TransferFunction::Linearise(const SimCircuit& circuit) {
  // There is no history to convolve outside the transient, so the output is just proportional to
  // the input.
  if (!circuit.InMode(kModeTransient)) return {dcGain_.value_or(0), 0};
  const auto [gain, offset] = convolver_->At(static_cast<double>(circuit.time));
  return {gain, offset};
}

void TransferFunction::Accept(const SimCircuit& circuit, Real input) {
  // Time zero begins the history and later points extend it. Both need the convolver, which exists
  // only in a run with a transient.
  if (circuit.time == 0) return convolver_->Start(static_cast<double>(input));
  convolver_->Accept(static_cast<double>(circuit.time), static_cast<double>(input));
}

}  // namespace orvane::ORVANE_PRECISION
