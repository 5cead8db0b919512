// What the text of a waveform expression may refer to besides its data set.
#pragma once

#include <complex>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "expr/param_definitions.h"

namespace orvane {

// The result of a .meas statement, empty until it has been evaluated.
struct NamedResult {
  std::string name;
  std::optional<std::complex<double>> value;
};

struct WaveExprOptions {
  bool radianMeasure = false;
  bool accept3k4Notation = true;
  std::shared_ptr<const ParamDefinitions> definitions;  // User parameters and functions; may be null.
  std::span<const NamedResult> results;
  std::string alias;  // The node that "$" stands for.
};

// The live settings and the definitions of plot.defs. For the main thread.
WaveExprOptions LiveWaveExprOptions();

}  // namespace orvane
