// The Laplace transfer function or frequency table through which a B, E or G source can pass its value.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/device.h"
#include "engine/laplace/convolver.h"

namespace orvane::ORVANE_PRECISION {

// An output as a function of its input.
struct Linearised {
  Real At(Real input) const { return gain * input + offset; }

  Real gain = 0;
  Real offset = 0;
};

class TransferFunction;

struct FilteredSource : DeviceInstance {
  ExpressionPtr laplace;
  Real window = 0;
  Real mtol = 0;
  std::optional<int> nfft;
  std::unique_ptr<TransferFunction> transfer;  // From the set-up on; null without one.
};

ParamTable<FilteredSource> TransferFunctionParams();

class TransferFunction {
 public:
  // Of the table, or else of the source's Laplace expression.
  TransferFunction(const FilteredSource& source, std::optional<FrequencyTable> table, SimCircuit& circuit);

  Complex Response(Real omega) const;
  // For the present load.
  Linearised Linearise(const SimCircuit& circuit);
  void Accept(const SimCircuit& circuit, Real input);

 private:
  std::optional<double> DcGain(const FilteredSource& source, RunLog& log) const;
  ImpulseResponse ComputeImpulseResponse(const FilteredSource& source, SimCircuit& circuit) const;

  ExpressionPtr laplace_;
  std::optional<FrequencyTable> table_;
  std::optional<double> dcGain_;
  std::optional<Convolver> convolver_;  // In a run with a transient.
};

}  // namespace orvane::ORVANE_PRECISION
