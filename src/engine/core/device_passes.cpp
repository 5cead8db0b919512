#include "engine/core/device_passes.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {
namespace {

// With fewer, waking a thread costs more than it saves.
constexpr size_t kLeastInstancesPerThread = 500;

}  // namespace

DevicePasses::DevicePasses(SimCircuit& circuit) : circuit_(circuit), team_(circuit.settings.spinCount) {
  const auto enlist = [](Pass& pass, PassSlot operation, DeviceList* list, int threads) {
    if (operation) pass.push_back({operation, list, threads});
  };
  for (const auto& [type, list] : circuit.devices.Kinds()) enlist(loads_, type->serialLoad, list, 1);

  int mostThreads = 1;
  for (const DeviceSet::Kind& kind : circuit.devices.Kinds()) {
    const int threads = ThreadsFor(kind);
    mostThreads = std::max(mostThreads, threads);
    enlist(fixedLoads_, kind.type->fixedLoad, kind.list, 1);
    enlist(loads_, kind.type->load, kind.list, threads);
    enlist(convergenceTests_, kind.type->convergenceTest, kind.list, threads);
    enlist(truncations_, kind.type->truncError, kind.list, threads);
    if (kind.type->accept) accepting_.push_back(kind);
  }
  workers_.resize(mostThreads);
  batches_.resize(mostThreads);
  circuit.run.figures.threads = std::max(circuit.run.figures.threads, mostThreads);
}

// A linear device is loaded faster than its stamps could be batched.
int DevicePasses::ThreadsFor(const DeviceSet::Kind& kind) const {
  if (!kind.type->isNonlinear || !kind.type->isNonlinear(*kind.list)) return 1;
  const int useful = static_cast<int>(kind.list->InstanceCount() / kLeastInstancesPerThread);
  return std::max(1, std::min(useful, circuit_.settings.maxThreads));
}

PassFindings DevicePasses::Run(const Pass& pass, Real stepLimit) {
  alone_.rhs = circuit_.rhs.data();
  alone_.findings = {.stepLimit = stepLimit};
  for (const Task& task : pass) {
    if (task.threads > 1) {
      RunShared(task);
    } else {
      alone_.end = task.list->InstanceCount();
      task.operation(*task.list, circuit_, alone_);
    }
  }
  return alone_.findings;
}

void DevicePasses::RunShared(const Task& task) {
  const size_t count = task.list->InstanceCount();
  team_.Run(task.threads, [&](int thread) {
    workers_[thread] = {
        .first = count * thread / task.threads,
        .end = count * (thread + 1) / task.threads,
        .rhs = alone_.rhs,
        .batch = thread == 0 ? nullptr : &batches_[thread],  // The first share's stamps come first anyway.
        .findings = {.stepLimit = alone_.findings.stepLimit},
    };
    task.operation(*task.list, circuit_, workers_[thread]);
  });
  for (int thread = 0; thread < task.threads; ++thread) alone_.findings.Merge(workers_[thread].findings);

  if (std::ranges::all_of(batches_, &StampBatch::IsEmpty)) return;
  team_.Run(task.threads, [&](int thread) {
    for (int lane = thread; lane < StampBatch::kLanes; lane += task.threads) {
      for (StampBatch& batch : batches_) batch.Flush(lane);
    }
  });
}

}  // namespace orvane::ORVANE_PRECISION
