// The columns of a plot after its first, and how their values are taken from the circuit at each point.
#pragma once

#include <complex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/circuit_view.h"
#include "engine/output/engine_listener.h"
#include "engine/output/plot_request.h"

namespace orvane {

class RunLog;
class SaveList;

struct OutputVariable {
  std::string name;       // As listed in the raw file.
  std::string_view type;  // Its type word.
  bool isCurrent = false;
};

// A plot of node voltages and device currents, in contrast to one of an analysis's own results.
inline bool HasDeviceCurrents(PlotKind kind) { return kind != PlotKind::kNoise && kind != PlotKind::kTransferFunction; }

// Solution variables come first, then device currents, then port currents.
class VariableTable {
 public:
  // With `gui`, compiling the port currents shows its progress and may be skipped.
  VariableTable(const CircuitView& circuit, const PlotRequest& request, const SaveList& saveList, bool icCapMode,
                RunLog& log, EngineGuiFlags* gui = nullptr);

  const std::vector<OutputVariable>& Variables() const { return variables_; }

  // Stores one value for each variable. `Value` is double or std::complex<double>.
  template <class Solved, class Value>
  void Sample(std::span<const Solved> solution, Value* values) {
    for (const int index : solutionIndices_) *values++ = static_cast<Value>(solution[index]);
    if (!deviceProbes_.empty() || !portSums_.empty()) SampleCurrents(values);
  }

 private:
  // The current into a port: the weighted currents of the device terminals on it, a stretch of portProbes_.
  struct PortCurrentSum {
    size_t firstTerm = 0;
    size_t endTerm = 0;
  };

  void AddSolutionVariables(const PlotRequest& request, const SaveList& saveList, bool icCapMode);
  void AddDeviceCurrents(const SaveList& saveList, bool icCapMode);
  void AddPortCurrents(const SaveList& saveList, RunLog& log, EngineGuiFlags* gui);
  void AddPortTerms(std::span<const PortConnection> connections, double scale);

  void SampleCurrents(double* values);
  void SampleCurrents(std::complex<double>* values);
  template <class Value>
  void SumPortCurrents(const std::vector<Value>& terms, Value* values) const;

  const CircuitView* circuit_;
  std::vector<OutputVariable> variables_;
  std::vector<int> solutionIndices_;
  std::vector<ProbeRef> deviceProbes_;
  std::vector<PortCurrentSum> portSums_;
  std::vector<ProbeRef> portProbes_;
  std::vector<double> portWeights_;
  std::vector<double> portTerms_;
  std::vector<std::complex<double>> acPortTerms_;
};

}  // namespace orvane
