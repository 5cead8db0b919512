// One plot of the raw file, as an analysis begins and fills it.
#pragma once

#include "engine/core/circuit_probes.h"
#include "engine/output/run_output.h"

namespace orvane::ORVANE_PRECISION {

// A request with the circuit's options and step, and as yet no variables.
PlotRequest MakePlotRequest(const SimCircuit& circuit, PlotKind kind);

// The nodes and branches, indexed by their equations.
std::vector<SolutionVariable> CircuitVariables(const SimCircuit& circuit);

// Results that lie in the vector of each point in this order, from `firstIndex` on.
void AppendVariables(PlotRequest& request, const std::vector<std::string>& names, int firstIndex = 0);

class Plot {
 public:
  Plot(RunOutput& output, const SimCircuit& circuit, const PlotRequest& request)
      : probes(circuit), output_(output), figures_(circuit.run.figures) {
    output.BeginPlot(probes, request);
  }

  void AddPoint(Real reference, const std::vector<Real>& values, bool atBreakpoint = false) {
    output_.OutputDataPoint(static_cast<double>(reference), std::span(values), atBreakpoint);
    ++figures_.points;
  }
  void AddPoint(double frequency, const std::vector<Complex>& values) {
    output_.OutputDataPoint(frequency, std::span(values));
    ++figures_.points;
  }
  // The next point becomes the first.
  void ClearWaveformPast() { output_.ClearWaveformPast(); }
  void KeepWaveformFrom(double from) { output_.KeepWaveformFrom(from); }
  bool ClearedByUser() const { return output_.ClearedByUser(); }
  void End() { output_.EndPlot(); }

  CircuitProbes probes;

 private:
  RunOutput& output_;
  RunFigures& figures_;
};

}  // namespace orvane::ORVANE_PRECISION
