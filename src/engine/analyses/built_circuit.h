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
    for (const InstanceId id : circuit.netlist.protectedInstances) circuit.devices.Instances()[id]->hidden = true;
    circuit.options = ReadRunOptions(run.settings, circuit.netlist.options, run.log);
  }

  // The first call sets the circuit up.
  CircuitSolver& Solver() { return solver_ ? *solver_ : solver_.emplace(circuit); }

  const std::vector<SweepSetting> settings;
  SimCircuit circuit;

 private:
  std::optional<CircuitSolver> solver_;
};

}  // namespace orvane::ORVANE_PRECISION
