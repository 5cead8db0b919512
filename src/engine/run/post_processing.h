// The .four and .meas statements of a run, evaluated on its finished raw file.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/netlist/netlist.h"
#include "engine/run/run_options.h"
#include "engine/run/sim_run.h"
#include "waveform/meas/meas_evaluator.h"

namespace orvane {

class PostProcessing {
 public:
  // The phase, in radians, of the sine source that has this current.
  using SourcePhaseLookup = std::function<std::optional<double>(const std::string& currentName)>;

  explicit PostProcessing(SimRun& run) : run_(run) {}

  // Keeps what the statements need of a step, whose circuit is gone by the end of the run.
  void RecordStep(const Netlist& netlist, double celsius, const SourcePhaseLookup& sourcePhase);
  // Writes the reports to the log. The netlist and the options are those of the last step.
  void Run(const std::string& rawPath, const Netlist& netlist, const RunOptions& options);

 private:
  struct FourierStep {
    std::vector<std::string> cards;  // With this step's parameter values filled in.
    std::map<std::string, std::optional<double>> sourcePhases;
  };

  void RunFourierAnalyses(CRawData* data);
  void RunMeasurements(CRawData* data, const Netlist& netlist, const RunOptions& options);
  void Announce(std::string status);

  SimRun& run_;
  std::vector<FourierStep> fourierSteps_;
  StepParamTables paramTables_;
};

}  // namespace orvane
