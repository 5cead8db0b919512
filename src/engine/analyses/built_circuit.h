// One build of the netlist, ready to be solved.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/circuit_solver.h"
#include "engine/netlist/netlist_reader.h"

namespace orvane::ORVANE_PRECISION {

struct BuiltCircuit {
  // Reads the circuit and its options, with the swept quantities at the given values.
  BuiltCircuit(SimRun& run, std::vector<SweepSetting> sweepSettings, std::string* listing = nullptr)
      : settings(std::move(sweepSettings)), circuit(run) {
    circuit.netlist = run.reader->Build(circuit.devices, settings, listing);
    for (const InstanceId id : circuit.netlist.protectedInstances) HideInstance(*circuit.devices.Instances()[id]);
    for (const ModelId id : circuit.netlist.protectedModels) circuit.devices.Model(id).hidden = true;
    for (const int node : circuit.netlist.protectedNodes) circuit.unknowns.Hide(node);
    circuit.options = ReadRunOptions(run.settings, circuit.netlist.options, run.log);
  }

  // The first call sets the circuit up.
  CircuitSolver& Solver() { return solver_ ? *solver_ : solver_.emplace(circuit); }
  // Stops the solver's threads and reports its figures to the run, which its end does too.
  void StopSolver() { solver_.reset(); }
  // The same for a process that ends with the run, which keeps the solver to its exit (see LeaveToExit): its threads
  // end without being waited for.
  void StopSolverForExit() {
    if (solver_) solver_->StopForExit();
  }

  const std::vector<SweepSetting> settings;
  SimCircuit circuit;

 private:
  // Messages name a hidden instance by the innermost call around it that the user can see.
  void HideInstance(DeviceInstance& instance) const {
    instance.hidden = true;
    const size_t path = instance.name.find(':');
    if (path == std::string_view::npos) return;
    const std::string_view calls = instance.name.substr(path + 1);
    for (const SubcircuitCall& call : circuit.netlist.calls) {
      if (call.hidden || !calls.starts_with(call.name) || calls.size() <= call.name.size()) continue;
      if (calls[call.name.size()] == ':' && call.name.size() > instance.shownIn.size()) instance.shownIn = call.name;
    }
  }

  std::optional<CircuitSolver> solver_;
};

}  // namespace orvane::ORVANE_PRECISION
