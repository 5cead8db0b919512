// The one-port or two-port parameters that a .net card adds to an AC analysis.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/analyses/ports.h"

namespace orvane::ORVANE_PRECISION {

// The ports stay terminated as the netlist has them. Driving each in turn gives two independent sets of port voltages
// and currents, from which every kind of parameter follows, also for a network that has no Z or no Y matrix.
class NetworkParameters {
 public:
  NetworkParameters(SimCircuit& circuit, const NetworkJob& job);

  std::vector<std::string> Names() const;
  // In the order of the names. The small-signal matrix is factored.
  void AppendValues(std::vector<Complex>& values) const;

 private:
  SimCircuit& circuit_;
  std::string source_;
  Port input_;
  std::optional<Port> output_;
  Real inputResistance_;
  Real outputResistance_ = 1;
};

}  // namespace orvane::ORVANE_PRECISION
