#include "engine/core/device_passes.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/core/element_owners.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// With fewer, waking a thread costs more than it saves.
constexpr size_t kLeastInstancesPerThread = 500;
constexpr int kMostThreads = 16;
// A shared pass is cut into pieces of about this many instances, which the threads take as they come free.
constexpr size_t kInstancesPerPiece = 128;
constexpr size_t kMostPieces = 64;
// A smaller copy takes no longer than handing it over.
constexpr size_t kLeastSharedBytes = size_t{256} << 10;
// Each number of threads is timed on this many passes, of which the fastest counts: the others may have been slowed by
// something else on the machine.
constexpr int kTrialRuns = 4;
// The choice is made again after so many passes, since the load of the machine changes.
constexpr int kPassesBetweenTrials = 2000;

}  // namespace

DevicePasses::DevicePasses(SimCircuit& circuit) : circuit_(circuit), team_(circuit.settings.spinCount) {
  const auto enlist = [&](Pass& pass, PassSlot operation, const DeviceSet::Kind& kind, int threads) {
    if (!operation) return;
    const Task task{operation, kind.list, kind.type->kind};
    if (threads > 1 && !pass.empty() && pass.back().threads > 1) {
      pass.back().tasks.push_back(task);
      pass.back().threads = std::max(pass.back().threads, threads);
    } else {
      pass.push_back({.tasks = {task}, .threads = threads});
    }
  };
  for (const DeviceSet::Kind& kind : circuit.devices.Kinds()) enlist(loads_, kind.type->serialLoad, kind, 1);

  int mostThreads = 1;
  for (const DeviceSet::Kind& kind : circuit.devices.Kinds()) {
    const int threads = ThreadsFor(kind);
    if (kind.type->load || kind.type->convergenceTest || kind.type->truncError) {
      mostThreads = std::max(mostThreads, threads);
    }
    enlist(fixedLoads_, kind.type->fixedLoad, kind, 1);
    enlist(loads_, kind.type->load, kind, threads);
    enlist(convergenceTests_, kind.type->convergenceTest, kind, threads);
    enlist(truncations_, kind.type->truncError, kind, threads);
    if (kind.type->accept) accepting_.push_back(kind);
  }
  for (Pass* pass : {&loads_, &convergenceTests_, &truncations_}) {
    for (Group& group : *pass) {
      if (group.threads > 1) group.choice = &choices_.emplace_back(group.threads);
    }
  }
  circuit.run.figures.threads = std::max(circuit.run.figures.threads, mostThreads);
  for (Group& group : loads_) {
    if (group.threads <= 1) continue;
    std::vector<PieceTask> tasks;
    for (const Task& task : group.tasks) tasks.push_back({task.kind, task.list, PiecesOf(task)});
    group.ownersAdd = MarkOwnedStamps(circuit, tasks, [&](int jobs, const std::function<void(int)>& job) {
      team_.Run(group.threads, jobs, job);
    });
  }
  markedAt_ = circuit.stampCensus.Now();
}

int DevicePasses::PiecesOf(const Task& task) {
  return static_cast<int>(std::clamp<size_t>(task.list->InstanceCount() / kInstancesPerPiece, 1, kMostPieces));
}

// A stamp bound or copied since could reach an element from another piece.
bool DevicePasses::MarksHold() {
  marksHold_ = marksHold_ && circuit_.stampCensus.Now() == markedAt_;
  return marksHold_;
}

// Whether they pay is found by timing: the loads of linear kinds are cheap beside the batching of their stamps.
int DevicePasses::ThreadsFor(const DeviceSet::Kind& kind) const {
  const int useful = static_cast<int>(kind.list->InstanceCount() / kLeastInstancesPerThread);
  return std::clamp(std::min(useful, circuit_.settings.maxThreads), 1, kMostThreads);
}

// One thread, the most, and the powers of two between.
DevicePasses::ThreadChoice::ThreadChoice(int most) {
  for (int count = 1; count < most; count *= 2) candidates_.push_back(count);
  candidates_.push_back(most);
  fastest_.assign(candidates_.size(), std::numeric_limits<double>::infinity());
}

int DevicePasses::ThreadChoice::Next() {
  if (chosen_ == 0) return candidates_[trial_];
  if (++runs_ < kPassesBetweenTrials) return chosen_;
  runs_ = 0;
  trial_ = 0;
  chosen_ = 0;
  std::ranges::fill(fastest_, std::numeric_limits<double>::infinity());
  return candidates_[trial_];
}

void DevicePasses::ThreadChoice::Record(double seconds) {
  fastest_[trial_] = std::min(fastest_[trial_], seconds);
  if (++runs_ < kTrialRuns) return;
  runs_ = 0;
  if (++trial_ < candidates_.size()) return;
  chosen_ = candidates_[std::ranges::min_element(fastest_) - fastest_.begin()];
}

void DevicePasses::Share(size_t bytes, const std::function<void(int, int)>& part) {
  if (loadThreads_ <= 1 || bytes < kLeastSharedBytes) return part(0, 1);
  team_.Run(loadThreads_, loadThreads_, [&](int number) { part(number, loadThreads_); });
}

PassFindings DevicePasses::Run(const Pass& pass, int& widest, Real stepLimit) {
  alone_.rhs = circuit_.rhs.data();
  alone_.findings = {.stepLimit = stepLimit};
  widest = 1;
  for (const Group& group : pass) {
    const int threads = group.choice ? group.choice->Next() : 1;
    widest = std::max(widest, threads);
    if (group.choice && !group.choice->Settled()) {
      const auto start = std::chrono::steady_clock::now();
      RunGroup(group, threads);
      group.choice->Record(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } else {
      RunGroup(group, threads);
    }
  }
  return alone_.findings;
}

void DevicePasses::RunGroup(const Group& group, int threads) {
  if (threads > 1) return RunShared(group, threads);
  for (const Task& task : group.tasks) {
    alone_.end = task.list->InstanceCount();
    task.operation(*task.list, circuit_, alone_);
  }
}

void DevicePasses::RunShared(const Group& group, int threads) {
  // The pieces of a task depend on its instances alone, and those of the group are numbered task after task. Each
  // target receives the stamps of the first piece at once and those of the others in the order of the pieces: the
  // order of the tasks done one after the other, on any number of threads. A stamp marked as the owner of its element
  // adds at once too: no earlier piece reaches that element, so what the later ones batch still comes after it.
  firstPieces_.clear();
  int pieces = 0;
  for (const Task& task : group.tasks) {
    firstPieces_.push_back(pieces);
    pieces += PiecesOf(task);
  }
  firstPieces_.push_back(pieces);
  if (std::ssize(pieces_) < pieces) pieces_.resize(pieces);
  // Each thread starts on its part of every task, so that it meets the same instances, and their states, in every
  // pass that has the same number of threads. It also shares each kind out evenly.
  jobPieces_.clear();
  runEnds_.clear();
  for (int thread = 0; thread < threads; ++thread) {
    for (size_t task = 0; task + 1 < firstPieces_.size(); ++task) {
      const int first = firstPieces_[task];
      const int count = firstPieces_[task + 1] - first;
      for (int piece = first + count * thread / threads; piece < first + count * (thread + 1) / threads; ++piece) {
        jobPieces_.push_back(piece);
      }
    }
    runEnds_.push_back(static_cast<int>(jobPieces_.size()));
  }
  const bool ownersAdd = group.ownersAdd && MarksHold();
  team_.Run(runEnds_, [&](int job) {
    const int piece = jobPieces_[job];
    const size_t number = std::ranges::upper_bound(firstPieces_, piece) - firstPieces_.begin() - 1;
    const Task& task = group.tasks[number];
    const size_t count = task.list->InstanceCount();
    const size_t first = firstPieces_[number];
    const size_t own = firstPieces_[number + 1] - first;  // The task's pieces.
    const size_t index = piece - first;
    pieces_[piece].worker = {
        .first = count * index / own,
        .end = count * (index + 1) / own,
        .rhs = alone_.rhs,
        .batch = piece == 0 ? nullptr : &pieces_[piece].batch,
        .ownersAdd = ownersAdd,
        .findings = {.stepLimit = alone_.findings.stepLimit},
    };
    task.operation(*task.list, circuit_, pieces_[piece].worker);
  });
  bool batched = false;
  for (int piece = 0; piece < pieces; ++piece) {
    alone_.findings.Merge(pieces_[piece].worker.findings);
    batched |= !pieces_[piece].batch.IsEmpty();
  }
  if (!batched) return;
  team_.Run(threads, StampBatch::kLanes, [&](int lane) {
    for (int piece = 1; piece < pieces; ++piece) pieces_[piece].batch.Flush(lane);
  });
}

}  // namespace orvane::ORVANE_PRECISION
