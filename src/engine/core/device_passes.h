// Runs the operations of the devices that are repeated at every iteration or time point, on one thread or on several.
#pragma once

#include <vector>

#include "engine/core/sim_circuit.h"
#include "engine/run/thread_team.h"

namespace orvane::ORVANE_PRECISION {

// The threads take consecutive shares of a kind's instances, and their stamps are added in that order, so a pass gives
// the same bits on any number of threads.
class DevicePasses {
 public:
  // The circuit has been set up.
  explicit DevicePasses(SimCircuit& circuit);

  void LoadFixedStamps() { Run(fixedLoads_); }
  PassFindings LoadDevices() { return Run(loads_); }
  PassFindings TestConvergence() { return Run(convergenceTests_); }
  // Only steps below `longestWanted` are worked out.
  PassFindings EstimateTruncation(Real longestWanted) { return Run(truncations_, longestWanted); }
  void Accept() {
    for (const DeviceSet::Kind& kind : accepting_) kind.type->accept(*kind.list, circuit_);
  }

 private:
  struct Task {
    PassSlot operation;
    DeviceList* list;
    int threads;
  };
  using Pass = std::vector<Task>;

  int ThreadsFor(const DeviceSet::Kind& kind) const;
  PassFindings Run(const Pass& pass, Real stepLimit = kInfinity);
  void RunShared(const Task& task);

  SimCircuit& circuit_;
  Pass fixedLoads_;
  Pass loads_;
  Pass convergenceTests_;
  Pass truncations_;
  std::vector<DeviceSet::Kind> accepting_;

  WorkerThreadRecord alone_;
  std::vector<WorkerThreadRecord> workers_;
  std::vector<StampBatch> batches_;
  ThreadTeam team_;
};

}  // namespace orvane::ORVANE_PRECISION
