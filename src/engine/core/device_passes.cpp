#include "engine/core/device_passes.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <utility>

#include "engine/core/element_owners.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// With fewer, waking a thread costs more than it saves.
constexpr size_t kLeastInstancesPerThread = 500;
constexpr int kMostThreads = 16;
// A shared pass is cut into pieces of about this many instances, which the threads take as they come free.
constexpr size_t kInstancesPerPiece = 128;
constexpr size_t kMostPieces = 64;
// An element that at least so many pieces of a shared load reach receives one sum from each (see sums_).
constexpr int kManyPieces = 4;
// A thread that waits for another's piece pauses at least so many times before it yields.
constexpr int kLeastPauses = 512;
// And at most this long, in nanoseconds.
constexpr std::int64_t kMostPatience = 200'000;

std::int64_t NanosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// A wait for work of other threads that should take no longer than `patience` nanoseconds: it pauses until then, and
// yields after that, as the thread that it waits for has most likely been held up by the system, which may give it
// this processor. A wait by a fixed count of pauses would yield too early where the work is longer than they last (on
// some processors a pause is 27 ns, and a piece of the logic check takes 35 to 45 µs on eight threads), and a yield
// that lets another process run may cost the pass that process's whole time slice.
class Wait {
 public:
  explicit Wait(std::int64_t patience) : patience_(std::min(patience, kMostPatience)) {}
  void operator()() {
    if (!late_ && (++pauses_ < kLeastPauses || pauses_ % 16 != 0 || NanosecondsSince(start_) < patience_)) {
      __builtin_ia32_pause();
      return;
    }
    late_ = true;
    std::this_thread::yield();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::int64_t patience_;
  int pauses_ = 0;
  bool late_ = false;
};
// The pieces of a shared pass that a thread loads as its own: a run of consecutive ones, so that each thread's
// instances, states, elements and rows lie together in memory. Were they every threads-th, each piece would border
// on pieces of other threads in every array, and the processors' prefetchers, which fetch beyond what a thread reads,
// would pull lines from the caches of the threads that write them at every border: on the logic check a piece then
// cost nearly twice as much on eight threads (docs/performance.md).
int FirstOwnPiece(int thread, int threads, int pieces) { return (thread * pieces + threads - 1) / threads; }
int OwnerOfPiece(int piece, int threads, int pieces) { return piece * threads / pieces; }

// Calls share(first, end) for the `thread`-th of `threads` shares of what the runs hold, cut by their sizes.
template <class Run>
void ShareRuns(const std::vector<Run>& runs, int thread, int threads, const auto& share) {
  size_t count = 0;
  for (const Run& run : runs) count += run.end - run.first;
  const size_t first = count * thread / threads;
  const size_t end = count * (thread + 1) / threads;
  size_t before = 0;  // Of the runs before this one.
  for (const Run& run : runs) {
    const size_t size = run.end - run.first;
    const size_t from = std::max(first, before);
    const size_t to = std::min(end, before + size);
    if (from < to) share(run.first + (from - before), run.first + (to - before));
    before += size;
    if (before >= end) break;
  }
}

// A pattern of so many elements takes a good deal longer to order than a thread takes to start.
constexpr size_t kLeastElementsToOrderAside = 5'000;
}  // namespace

DevicePasses::~DevicePasses() { SendToSums(false); }

DevicePasses::DevicePasses(SimCircuit& circuit) : circuit_(circuit), team_(circuit.settings.spinCount) {
  // Which kinds form a group, and how it is cut, depend on the circuit alone: one thread takes the pieces in the
  // order in which several add their stamps.
  const auto enlist = [&](Pass& pass, PassSlot operation, const DeviceSet::Kind& kind, int useful) {
    if (!operation) return;
    const Task task{operation, kind.type, kind.list, kind.type->kind, kind.type->rhsBesideDiagonals};
    pass.tasks.push_back(task);
    std::vector<Group>& groups = pass.groups;
    if (useful > 1 && !groups.empty() && groups.back().threads > 1) {
      groups.back().tasks.push_back(task);
      groups.back().threads = std::max(groups.back().threads, useful);
    } else {
      groups.push_back({.tasks = {task}, .threads = useful});
    }
  };
  for (const DeviceSet::Kind& kind : circuit.devices.Kinds()) {
    const bool hasSerialLoad = !kind.type->hasSerialLoad || kind.type->hasSerialLoad(*kind.list);
    if (hasSerialLoad) enlist(loads_, kind.type->serialLoad, kind, 1);
    if (hasSerialLoad) enlist(stateLoads_, kind.type->serialLoad, kind, 1);
  }

  for (const DeviceSet::Kind& kind : circuit.devices.Kinds()) {
    const int useful = UsefulThreads(kind);
    if (kind.type->load || kind.type->convergenceTest || kind.type->truncError) {
      mostThreads_ = std::max(mostThreads_, std::min(useful, circuit.settings.maxThreads));
    }
    enlist(fixedLoads_, kind.type->fixedLoad, kind, 1);
    const auto asks = [&](const Slot<bool(DeviceList&)>& whether) { return !whether || whether(*kind.list); };
    if (asks(kind.type->hasLoad)) {
      enlist(loads_, kind.type->load, kind, useful);
      if (asks(kind.type->loadKeepsStates)) enlist(stateLoads_, kind.type->load, kind, 1);
    }
    if (asks(kind.type->hasConvergenceTest)) enlist(convergenceTests_, kind.type->convergenceTest, kind, useful);
    if (asks(kind.type->hasTruncError)) enlist(truncations_, kind.type->truncError, kind, useful);
    if (kind.type->accept && asks(kind.type->hasAccept)) accepting_.push_back(kind);
  }
  circuit.run.figures.threads = std::max(circuit.run.figures.threads, mostThreads_);
  for (Pass* pass : {&loads_, &convergenceTests_, &truncations_}) {
    for (Group& group : pass->groups) {
      if (group.threads <= 1) continue;
      pass->inPieces = true;
      // The marks read the stamps that the cut read, where it read them for this group.
      std::optional<RecordStamps> read;
      const std::vector<std::vector<int>> pieceOf = LayOut(group, pass == &loads_ ? &read : nullptr);
      // The pattern is whole, and the rest of the set-up leaves the other processors idle until the first load: one
      // of them orders the matrix meanwhile. Not before, while the team reads the records.
      if (mostThreads_ > 1 && circuit.matrix.Positions().size() >= kLeastElementsToOrderAside) {
        circuit.matrix.OrderAside();
      }
      std::vector<int> owners;
      if (pass == &loads_) {
        group.stamps = true;
        std::vector<PieceTask> tasks;
        for (size_t number = 0; number < group.tasks.size(); ++number) {
          tasks.push_back({group.tasks[number].kind, group.tasks[number].list, pieceOf[number]});
        }
        if (!read) read = ReadRecordStamps(circuit, tasks, [this](int jobs, const std::function<void(int)>& job) {
          ShareWidely(jobs, job);
        });
        std::vector<PieceStamp> shared;
        group.ownersAdd = MarkOwnedStamps(*read, tasks, owners, kManyPieces, shared);
        read.reset();
        // A row's diagonal is owned by the first piece that reaches it. Where every addition to the row comes with a
        // stamp of its diagonal in the adding instance's record, no earlier piece adds to the row either.
        // The census finds an instance that adds to a row without a stamp of its diagonal.
        group.rhsOwnersAdd = group.ownersAdd && std::ranges::all_of(group.tasks, [&](const Task& task) {
                               return task.rhsBesideDiagonals &&
                                      circuit.stampCensus.byKind[static_cast<int>(task.kind)].rowsWithoutDiagonal == 0;
                             });
        // A serial load would add to the sums outside the pieces.
        if (group.ownersAdd && !sumsGroup_ && !shared.empty() &&
            std::ranges::none_of(group.tasks, [](const Task& task) { return bool(task.type->serialLoad); })) {
          PlanSums(group, shared);
        }
      }
      group.threads = std::min(group.threads, std::max(circuit.settings.maxThreads, 1));
      if (group.threads > 1) group.choice = &choices_.emplace_back(group.threads);
      if (group.choice && group.rhsOwnersAdd && &group == &loads_.groups.front()) PlanOwnedRestore(group, owners);
      if (group.choice && group.stamps && &group == &loads_.groups.front()) PlanPieceStates(group);
    }
  }
  reachedByKind_ = {};
  laidOut_ = {};
  markedAt_ = circuit.stampCensus.Now();
  circuit.stampCensus.EndListOfBinds();
  firstRoundShared_ = !loads_.groups.empty() && loads_.groups.front().stamps && loads_.groups.front().choice;
  truncationFollowsLoads_ = TruncationFollowsLoads();
}

bool DevicePasses::TruncationFollowsLoads() const {
  if (!firstRoundShared_ || truncations_.groups.empty()) return false;
  const Group& loads = loads_.groups.front();
  const Group& estimates = truncations_.groups.front();
  if (!estimates.choice || estimates.pieces != loads.pieces ||
      !std::ranges::all_of(estimates.tasks, [](const Task& task) { return task.type->truncErrorAfterLoad; })) {
    return false;
  }
  // Each piece estimates only instances that it has just loaded.
  for (int piece = 0; piece < loads.pieces; ++piece) {
    for (int span = estimates.firstSpans[piece]; span < estimates.firstSpans[piece + 1]; ++span) {
      const DeviceList* list = estimates.tasks[estimates.taskOfSpan[span]].list;
      const Span& estimated = estimates.spans[span];
      bool loaded = false;
      for (int other = loads.firstSpans[piece]; other < loads.firstSpans[piece + 1] && !loaded; ++other) {
        loaded = loads.tasks[loads.taskOfSpan[other]].list == list && loads.spans[other].first <= estimated.first &&
                 estimated.end <= loads.spans[other].end;
      }
      if (!loaded) return false;
    }
  }
  return true;
}

void DevicePasses::EstimatePiece(int piece, Real longest) {
  WorkerThreadRecord worker{.rhs = alone_.rhs, .findings = {.stepLimit = longest}};
  RunPiece(truncations_.groups.front(), piece, worker);
  pieces_[piece].truncation = worker.findings;
}

void DevicePasses::LoadFixedStampsBesideSums() {
  SendToSums(false);
  int widest = 1;
  Run(fixedLoads_, widest);
  SendToSums(true);
}

void DevicePasses::PlanSums(const Group& group, const std::vector<PieceStamp>& shared) {
  // The sums of each piece begin a line; `shared` comes piece after piece, element after element.
  constexpr int kPerLine = std::tuple_size_v<decltype(SumLine::sums)>;
  pieceSums_.assign(group.pieces, {0, 0});
  std::vector<int> sumOf(shared.size());
  int sums = 0;
  for (size_t index = 0; index < shared.size(); ++index) {
    const PieceStamp& stamp = shared[index];
    const bool newPiece = index == 0 || shared[index - 1].piece != stamp.piece;
    if (newPiece) {
      sums = (sums + kPerLine - 1) / kPerLine * kPerLine;
      pieceSums_[stamp.piece].first = sums;
    }
    if (newPiece || shared[index - 1].element != stamp.element) ++sums;
    sumOf[index] = sums - 1;
    pieceSums_[stamp.piece].second = sums;
  }
  sumLines_.assign((sums + kPerLine - 1) / kPerLine, {});
  sums_ = {sumLines_.front().sums.data(), static_cast<size_t>(sums)};
  sumTargets_.assign(sums, {});
  sentStamps_.clear();
  // Where the kinds add to a row only beside its diagonal, a piece that sums the diagonal sums the row too.
  pieceRows_.assign(group.pieces, {});
  for (size_t index = 0; index < shared.size(); ++index) {
    const MatrixPosition position = circuit_.matrix.Positions()[shared[index].element];
    PieceRows& rows = pieceRows_[shared[index].piece];
    const bool first = index == 0 || shared[index - 1].piece != shared[index].piece ||
                       shared[index - 1].element != shared[index].element;
    if (group.rhsOwnersAdd && first && position.row == position.column && position.row > kGround &&
        position.row < std::ssize(circuit_.rhs) && rows.count < std::ssize(rows.rows)) {
      rows.rows[rows.count++] = position.row;
    }
    Real& element = circuit_.matrix.ElementAt(shared[index].element)->real;
    sumTargets_[sumOf[index]] = {&element, StampBatch::LaneOf(element)};
    sentStamps_.push_back({shared[index].stamp, sumOf[index]});
    shared[index].stamp->SendTo(sums_[sumOf[index]]);
  }
  sumsGroup_ = &group;
  sentToSums_ = true;
}

void DevicePasses::SendToSums(bool send) {
  if (send == sentToSums_ || !sumsGroup_) return;
  if (send && !MarksHold()) return EndSums();
  for (const SentStamp& sent : sentStamps_) {
    if (send) {
      sent.stamp->SendTo(sums_[sent.sum]);
    } else if (sent.stamp->IsSentTo(sums_[sent.sum])) {
      sent.stamp->TakeBack();
    }
  }
  sentToSums_ = send;
}

void DevicePasses::EndSums() {
  SendToSums(false);
  sumsGroup_ = nullptr;
}

void DevicePasses::PlanTruncations(Real longest) {
  plannedLongest_ = -kInfinity;
  if (truncations_.inPieces) return;
  plannedTruncations_.tasks.clear();
  for (const Task& task : truncations_.tasks) {
    const Slot<bool(DeviceList&, Real)>& limits = task.type->limitsStepsBelow;
    if (!limits || limits(*task.list, longest)) plannedTruncations_.tasks.push_back(task);
  }
  plannedLongest_ = longest;
}

void DevicePasses::PlanLaterAccepts() {
  acceptingLater_.clear();
  for (const DeviceSet::Kind& kind : accepting_) {
    if (!kind.type->acceptsLater || kind.type->acceptsLater(*kind.list, circuit_)) acceptingLater_.push_back(kind);
  }
}

std::vector<std::vector<int>> DevicePasses::LayOut(Group& group, std::optional<RecordStamps>* read) {
  size_t instances = 0;
  for (const Task& task : group.tasks) instances += task.list->InstanceCount();
  const size_t pieces = std::clamp<size_t>(instances / kInstancesPerPiece, 1, kMostPieces);
  group.pieces = static_cast<int>(pieces);
  std::vector<std::vector<int>> pieceOf = CutGroup(group, read);
  PlaceSpans(group, pieceOf);
  return pieceOf;
}

std::vector<std::vector<int>> DevicePasses::CutGroup(const Group& group, std::optional<RecordStamps>* read) {
  std::vector<const DeviceList*> lists;
  for (const Task& task : group.tasks) lists.push_back(task.list);
  if (const auto done = std::ranges::find(laidOut_, lists, &LaidOut::first); done != laidOut_.end()) {
    return done->second;
  }
  // What the instances reach is read from their stamps before the plans of the loads send some of them to sums, and
  // kept for the other passes' groups of the same kinds, which are then cut alike.
  std::vector<CutTask> cutTasks(group.tasks.size());
  std::vector<PieceTask> kinds;
  bool known = true;
  for (size_t number = 0; number < group.tasks.size(); ++number) {
    const DeviceList& list = *group.tasks[number].list;
    const auto found = std::ranges::find(reachedByKind_, &list, &std::pair<const DeviceList*, CutTask>::first);
    if (found != reachedByKind_.end()) {
      cutTasks[number] = found->second;
    } else {
      known = false;
    }
    std::vector<int>& modelOf = cutTasks[number].modelOf;
    modelOf.clear();
    modelOf.reserve(list.InstanceCount());
    list.VisitRuns([&](int model, size_t count) { modelOf.insert(modelOf.end(), count, model); });
    kinds.push_back({group.tasks[number].kind, group.tasks[number].list, {}});
  }
  if (!known) {
    for (CutTask& task : cutTasks) task = {.modelOf = std::move(task.modelOf)};
    RecordStamps stamps = ReadRecordStamps(
        circuit_, kinds, [this](int jobs, const std::function<void(int)>& job) { ShareWidely(jobs, job); });
    FindReachedUnknowns(stamps, cutTasks);
    if (read) *read = std::move(stamps);
    for (size_t number = 0; number < group.tasks.size(); ++number) {
      reachedByKind_.emplace_back(group.tasks[number].list, cutTasks[number]);
    }
  }
  std::vector<std::vector<int>> pieceOf = CutIntoPieces(cutTasks, group.pieces);
  laidOut_.emplace_back(lists, pieceOf);
  return pieceOf;
}

void DevicePasses::PlaceSpans(Group& group, const std::vector<std::vector<int>>& pieceOf) {
  const auto pieces = static_cast<size_t>(group.pieces);
  struct Placed {
    int piece;
    int task;
    Span span;
  };
  std::vector<Placed> placed;
  for (int task = 0; task < std::ssize(pieceOf); ++task) {
    const std::vector<int>& positions = pieceOf[task];
    for (size_t position = 0; position < positions.size(); ++position) {
      const int piece = positions[position];
      if (position > 0 && positions[position - 1] == piece) {
        ++placed.back().span.end;
      } else {
        placed.push_back({piece, task, {position, position + 1}});
      }
    }
  }
  std::ranges::stable_sort(placed, {}, &Placed::piece);
  group.firstSpans.assign(pieces + 1, static_cast<int>(placed.size()));
  for (size_t index = placed.size(); index-- > 0;) group.firstSpans[placed[index].piece] = static_cast<int>(index);
  for (size_t piece = pieces; piece-- > 0;) {
    group.firstSpans[piece] = std::min(group.firstSpans[piece], group.firstSpans[piece + 1]);
  }
  for (const Placed& entry : placed) {
    group.spans.push_back(entry.span);
    group.taskOfSpan.push_back(entry.task);
  }
}

// A stamp bound or copied since could reach an element from another piece.
bool DevicePasses::MarksHold() {
  marksHold_ = marksHold_ && circuit_.stampCensus.Now() == markedAt_;
  return marksHold_;
}

// Whether they pay is found by timing: the loads of linear kinds are cheap beside the batching of their stamps.
int DevicePasses::UsefulThreads(const DeviceSet::Kind& kind) {
  const int useful =
      static_cast<int>(std::min<size_t>(kind.list->InstanceCount() / kLeastInstancesPerThread, kMostThreads));
  return std::max(useful, 1);
}

void DevicePasses::ShareOnTeam(const std::function<void(int, int)>& part) {
  team_.Run(loadThreads_, loadThreads_, [&](int number) { part(number, loadThreads_); });
}

// The matrix's jobs come in the order of its unknowns, which in a circuit of like cells is about that of the
// instances: so the thread that loads the piece where a job lies finds most of its elements and rows in its cache.
void DevicePasses::RunJobs(int jobs, const std::function<void(int)>& job) {
  const int threads = loadThreads_;
  if (!firstRoundShared_ || jobs <= threads) return team_.Run(threads, jobs, job);
  if (jobsLaidOut_ != std::pair{jobs, threads}) {
    jobsLaidOut_ = {jobs, threads};
    const long pieces = loads_.groups.front().pieces;
    jobOrder_.clear();
    jobEnds_.clear();
    for (int thread = 0; thread < threads; ++thread) {
      for (int number = 0; number < jobs; ++number) {
        const int piece = static_cast<int>((2 * number + 1) * pieces / (2 * jobs));
        if (OwnerOfPiece(piece, threads, static_cast<int>(pieces)) == thread) jobOrder_.push_back(number);
      }
      jobEnds_.push_back(static_cast<int>(jobOrder_.size()));
    }
  }
  team_.Run(jobEnds_, [&](int number) { job(jobOrder_[number]); });
}

void DevicePasses::VisitPieceInPlace(int piece, const SimCircuit::Sharing::PieceVisit& visit) const {
  const Group& group = loads_.groups.front();
  for (int span = group.firstSpans[piece]; span < group.firstSpans[piece + 1]; ++span) {
    visit(group.tasks[group.taskOfSpan[span]].kind, group.spans[span].first, group.spans[span].end);
  }
}

void DevicePasses::RestoreOnTeam(const std::function<void(int, int)>& part) {
  if (!firstRoundShared_) return ShareOnTeam(part);
  restore_ = part;
}

PassFindings DevicePasses::RunInPieces(const Pass& pass, int& widest, Real stepLimit) {
  alone_.rhs = circuit_.rhs.data();
  alone_.findings = {.stepLimit = stepLimit};
  // A pass in pieces belongs to a circuit whose loads may be shared; what other passes read of the states is there.
  if (&pass != &loads_) FinishBeforeLoads();
  // Where the loaders of the last pass of loads estimated the first group for this step, their findings stand for it.
  const bool estimated = &pass == &truncations_ && stepLimit == estimatedFor_;
  if (&pass == &loads_) estimatedFor_ = std::numeric_limits<Real>::quiet_NaN();
  // The other passes read what the loads wrote, so what they cost on so many threads depends on where the loads ran:
  // while the loads' number is timed, they follow it untimed, and they are timed once it is settled.
  const bool followsLoads = &pass != &loads_ && !LoadsSettled();
  for (const Group& group : pass.groups) {
    if (estimated && &group == &pass.groups.front()) {
      // As the pieces' own round would merge them.
      PassFindings all;
      for (int piece = 0; piece < group.pieces; ++piece) all.Merge(pieces_[piece].truncation);
      alone_.findings.Merge(all);
      continue;
    }
    if (followsLoads && group.choice) {
      const int threads = std::min(group.threads, loadThreads_);
      widest = std::max(widest, threads);
      RunGroup(group, threads);
      continue;
    }
    const int threads = group.choice ? group.choice->Next(!team_.Uncrowded(), team_.LastSpread()) : 1;
    widest = std::max(widest, threads);
    if (group.choice && !group.choice->Settled()) {
      const auto start = std::chrono::steady_clock::now();
      RunGroup(group, threads);
      group.choice->Record(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (&pass == &loads_ && LoadsSettled()) TimeOthersAgain();
    } else {
      RunGroup(group, threads);
    }
  }
  if (&pass == &loads_) restoreThreads_ = TimesLoads() ? 2 : widest;
  return alone_.findings;
}

bool DevicePasses::LoadsSettled() const {
  return std::ranges::all_of(loads_.groups, [](const Group& group) { return !group.choice || group.choice->Settled(); });
}

void DevicePasses::TimeOthersAgain() {
  for (Pass* pass : {&convergenceTests_, &truncations_}) {
    for (Group& group : pass->groups) {
      if (group.choice) group.choice->StartTrials();
    }
  }
}

void DevicePasses::RunPiece(const Group& group, int piece, WorkerThreadRecord& worker) {
  for (int span = group.firstSpans[piece]; span < group.firstSpans[piece + 1]; ++span) {
    const Task& task = group.tasks[group.taskOfSpan[span]];
    worker.first = group.spans[span].first;
    worker.end = group.spans[span].end;
    task.operation(*task.list, circuit_, worker);
  }
}

// The first group of a pass of loads restores first (see RestoreForLoads), timed with its loads on any number of
// threads.
void DevicePasses::RunGroup(const Group& group, int threads) {
  // A stamp bound or copied since could add to an element that the sums reach, out of their order.
  if (&group == sumsGroup_ && !MarksHold()) EndSums();
  if (threads > 1) return RunShared(group, threads);
  if (restore_) std::exchange(restore_, nullptr)(0, 1);
  if (beforeLoads_) std::exchange(beforeLoads_, nullptr)(0, 1);
  std::array<std::uint32_t, StampBatch::kLanes> added{};
  for (int piece = 0; piece < group.pieces; ++piece) {
    // The same sums as on several threads, added in the same order. The rows that the piece sums begin at zero
    // in place, as no other piece adds to them meanwhile.
    const bool sums = HasSums(group, piece);
    std::array<Real, WorkerThreadRecord::kMostSummedRows> rowsBefore;
    if (sums) {
      ClearSums(piece);
      const PieceRows& rows = pieceRows_[piece];
      for (int row = 0; row < rows.count; ++row) rowsBefore[row] = std::exchange(alone_.rhs[rows.rows[row]], Real{0});
    }
    RunPiece(group, piece, alone_);
    if (sums) {
      AddSums(piece, ~std::uint32_t{0}, added);
      const PieceRows& rows = pieceRows_[piece];
      for (int row = 0; row < rows.count; ++row) alone_.rhs[rows.rows[row]] += rowsBefore[row];
    }
  }
  if (group.pieces > 0) return;
  alone_.first = 0;
  for (const Task& task : group.tasks) {
    alone_.end = task.list->InstanceCount();
    task.operation(*task.list, circuit_, alone_);
  }
}

void DevicePasses::RunShared(const Group& group, int threads) {
  // Each target receives the stamps of the first piece at once and those of the others in the order of the pieces:
  // the order of one thread. A stamp marked as the owner of its element adds at once too: no earlier piece reaches
  // that element, so what the later ones batch still comes after it.
  const int pieces = group.pieces;
  while (std::ssize(pieces_) < pieces) pieces_.emplace_back();
  const bool ownersAdd = group.ownersAdd && MarksHold();
  // The restore and what waits for it are done in this round, or not at all if a load throws.
  struct Forget {
    DevicePasses& passes;
    ~Forget() {
      passes.restore_ = passes.beforeLoads_ = nullptr;
      passes.statesByPieces_ = false;
    }
  } forget{*this};
  // From the second iteration of a time point on, the loaders estimate the truncation error of what they load (see
  // EstimateTruncationsInLoads), once the loads' number of threads is settled, so that their timing leaves it out.
  const Real longest = truncationFollowsLoads_ && &group == &loads_.groups.front() && longestWanted_ &&
                               circuit_.newtonIteration > 0 && LoadsSettled()
                           ? longestWanted_()
                           : std::numeric_limits<Real>::quiet_NaN();
  const auto load = [&](int piece) {
    const bool sums = HasSums(group, piece);
    if (sums) ClearSums(piece);
    WorkerThreadRecord& worker = pieces_[piece].worker;
    worker = {
        .rhs = alone_.rhs,
        .batch = piece == 0 ? nullptr : &pieces_[piece].batch,
        .ownersAdd = ownersAdd,
        .rhsOwnersAdd = ownersAdd && group.rhsOwnersAdd,
        .findings = {.stepLimit = alone_.findings.stepLimit},
    };
    if (sums) {
      worker.summedRowCount = pieceRows_[piece].count;
      worker.summedRows = pieceRows_[piece].rows;
    }
    RunPiece(group, piece, worker);
    if (!std::isnan(longest)) EstimatePiece(piece, longest);
  };
  if (group.stamps) {
    // The batches are added while the loads go on, in the same round.
    DealLanes(threads);
    restoreByOwners_ = restore_ && ownersAdd && &group == ownedRestoreGroup_ &&
                       circuit_.matrix.Positions().size() == ownedRestoreElements_;
    statesByPieces_ = beforeLoads_ && &group == pieceStatesGroup_ &&
                      circuit_.states.Bytes() == pieceStateBytes_;
    const std::uint64_t pass = ++sharedLoads_;
    restoredParts_.store(0, std::memory_order_relaxed);  // The start of the round publishes it.
    team_.Run(threads, threads, [&](int thread) { Follow(pass, thread, threads, group, load); });
    estimatedFor_ = longest;
  } else {
    // Each thread starts on the pieces that it loads, so that it meets the instances, their states and their stamps
    // in its cache. The thread that finishes the last piece of a run merges the run's findings.
    runEnds_.clear();
    for (int thread = 1; thread <= threads; ++thread) {
      runEnds_.push_back(FirstOwnPiece(thread, threads, pieces));
      RunFindings& run = runFindings_[thread - 1];
      run.done.store(0, std::memory_order_relaxed);  // The start of the round publishes it.
      if (FirstOwnPiece(thread - 1, threads, pieces) == runEnds_.back()) run.findings = {};
    }
    team_.Run(runEnds_, [&](int piece) {
      load(piece);
      const int run = OwnerOfPiece(piece, threads, pieces);
      const int first = FirstOwnPiece(run, threads, pieces);
      const int end = FirstOwnPiece(run + 1, threads, pieces);
      if (runFindings_[run].done.fetch_add(1, std::memory_order_acq_rel) + 1 == end - first) MergeRun(run, first, end);
    });
  }
  MergeRuns(threads);
}

void DevicePasses::MergeRun(int run, int first, int end) {
  PassFindings& findings = runFindings_[run].findings;
  // Neither limit starts from the pass's, so that what the pieces found merges as it would piece after piece.
  findings = {};
  for (int piece = first; piece < end; ++piece) findings.Merge(pieces_[piece].worker.findings);
}

void DevicePasses::MergeRuns(int threads) {
  for (int run = 0; run < threads; ++run) alone_.findings.Merge(runFindings_[run].findings);
}

void DevicePasses::Follow(std::uint64_t pass, int thread, int threads, const Group& group,
                          const std::function<void(int)>& load) {
  const int pieces = group.pieces;
  const auto take = [&](int piece) {
    std::atomic<std::uint64_t>& taken = pieces_[piece].taken;
    return taken.load(std::memory_order_relaxed) != pass && taken.exchange(pass, std::memory_order_relaxed) != pass;
  };
  std::int64_t& patience = pieceTimes_[thread].patience;
  // On a crowded machine the thread that it waits for may be waiting for this processor.
  const bool patient = team_.Uncrowded();
  const auto finish = [&](int piece) {
    // Finished even when its load throws, so that no thread waits for it; the round then fails.
    struct Done {
      Piece& piece;
      std::uint64_t pass;
      ~Done() {
        piece.usedLanes = piece.batch.UsedLanes();
        piece.done.store(pass, std::memory_order_release);
      }
    } done{pieces_[piece], pass};
    if (restoreByOwners_) RestoreOwned(piece);
    if (statesByPieces_) RestorePieceStates(piece);
    const auto start = std::chrono::steady_clock::now();
    load(piece);
    // A piece of another thread should take about as long, unless the system holds that thread up.
    patience = 2 * NanosecondsSince(start);
  };
  if (restoreByOwners_) RestoreUnowned(thread, threads);
  if (statesByPieces_) ShareRuns(pieceStates_.back(), thread, threads, [this](size_t first, size_t end) {
    circuit_.states.RestorePresentBytes(first, end);
  });
  // Else the copy of the states, which every piece reads, is done in parts that all wait for.
  if ((beforeLoads_ && !statesByPieces_) || (restore_ && !restoreByOwners_)) Restore(pass, thread, threads, pieces);
  // It takes another thread's piece only once its own are all taken: the one that it must add next if no thread has
  // begun it, else one from the far end, which their threads reach last.
  int own = FirstOwnPiece(thread, threads, pieces);
  const int ownEnd = FirstOwnPiece(thread + 1, threads, pieces);
  const int ownFirst = own;
  int free = pieces;  // No piece from there on is still free.
  const std::uint32_t ownLanes = laneMasks_[thread];
  Real* const rhs = circuit_.rhs.data();
  std::array<std::uint32_t, StampBatch::kLanes> added{};
  for (int piece = 0; piece < pieces; ++piece) {
    Piece& next = pieces_[piece];
    std::optional<Wait> wait;
    while (next.done.load(std::memory_order_acquire) != pass) {
      if ((own >= ownEnd || OwnerOfPiece(piece, threads, pieces) == thread) && take(piece)) {
        finish(piece);
        break;
      }
      // Another thread loads it, or will: meanwhile load a later piece, one of its own first.
      int later = -1;
      for (; own < ownEnd && later < 0; ++own) {
        if (own > piece && take(own)) later = own;
      }
      while (later < 0 && own >= ownEnd && free > piece + 1) {
        if (take(--free)) later = free;
      }
      if (later >= 0) {
        finish(later);
        wait.reset();
      } else {
        if (!wait) wait.emplace(patient ? patience : 0);
        (*wait)();
      }
    }
    // Its run is done, as are the pieces before: it merges their findings while they are still in the caches of the
    // threads that loaded them, most of them its own.
    if (piece + 1 == ownEnd) MergeRun(thread, ownFirst, ownEnd);
    if (piece == 0) continue;
    for (std::uint32_t lanes = next.usedLanes & ownLanes; lanes != 0; lanes &= lanes - 1) {
      const int lane = std::countr_zero(lanes);
      added[lane] += static_cast<std::uint32_t>(next.batch.Flush(lane));
    }
    if (HasSums(group, piece)) {
      AddSums(piece, ownLanes, added);
      // The rows come from the plan, which nothing writes: of the loader's record only the thread of a row's lane
      // reads its sum, so that the loader's next pass claims those lines back from one cache, not from every one.
      const PieceRows& rows = pieceRows_[piece];
      for (int row = 0; row < rows.count; ++row) {
        Real& target = rhs[rows.rows[row]];
        const int lane = StampBatch::LaneOf(target);
        if (!(ownLanes >> lane & 1)) continue;
        target += next.worker.rowSums[row];
        ++added[lane];
      }
    }
  }
  for (std::uint32_t lanes = ownLanes; lanes != 0; lanes &= lanes - 1) {
    const int lane = std::countr_zero(lanes);
    laneEntries_[lane] = added[lane];
  }
  if (ownFirst == ownEnd) runFindings_[thread].findings = {};
}

// The lanes go, the fullest first, each to the thread that has the fewest entries so far: so a supply's lanes, which
// every piece reaches, go to threads of their own. Until a pass has counted them, and for lanes that hold nothing, each
// thread takes a run of consecutive lanes. They are dealt again now and then, as the loads of a circuit may change,
// but not at every pass: a thread that adds the same lanes pass after pass finds their targets in its cache.
void DevicePasses::DealLanes(int threads) {
  constexpr std::uint64_t kPassesBetweenDeals = 256;
  if (threads == lanesDealt_ && sharedLoads_ - lanesDealtAt_ < kPassesBetweenDeals) return;
  lanesDealt_ = threads;
  lanesDealtAt_ = sharedLoads_;
  laneMasks_.assign(threads, 0);
  std::array<int, StampBatch::kLanes> lanes;
  for (int lane = 0; lane < StampBatch::kLanes; ++lane) lanes[lane] = lane;
  std::ranges::stable_sort(lanes, std::greater{}, [&](int lane) { return laneEntries_[lane]; });
  std::vector<std::uint64_t> load(threads, 0);
  for (const int lane : lanes) {
    int thread = lane * threads / StampBatch::kLanes;  // Where it lies in the runs of consecutive lanes.
    if (laneEntries_[lane] > 0) thread = static_cast<int>(std::ranges::min_element(load) - load.begin());
    load[thread] += laneEntries_[lane];
    laneMasks_[thread] |= std::uint32_t{1} << lane;
  }
}

// The parts are cut as the pieces are, and the elements and the rows of a circuit of like cells lie in about the order
// of its instances, so part k holds about what piece k adds to. A thread restores the parts of its own pieces, then
// any that no thread has taken, so that one that wakes late holds up nobody, and waits for the rest. It counts its
// parts once, as a shared count for each part would pass from thread to thread.
void DevicePasses::Restore(std::uint64_t pass, int thread, int threads, int parts) {
  int restored = 0;
  const auto restore = [&](int part) {
    std::atomic<std::uint64_t>& taken = pieces_[part].restored;
    if (taken.load(std::memory_order_relaxed) == pass || taken.exchange(pass, std::memory_order_relaxed) == pass) return;
    if (restore_ && !restoreByOwners_) restore_(part, parts);
    if (beforeLoads_ && !statesByPieces_) beforeLoads_(part, parts);
    ++restored;
  };
  const auto start = std::chrono::steady_clock::now();
  for (int part = FirstOwnPiece(thread, threads, parts); part < FirstOwnPiece(thread + 1, threads, parts); ++part) {
    restore(part);
  }
  for (int part = parts; part-- > 0;) restore(part);
  if (restored > 0) restoredParts_.fetch_add(restored, std::memory_order_release);
  // The other threads' parts should take about as long as its own, unless the machine is crowded.
  Wait wait(team_.Uncrowded() ? 2 * NanosecondsSince(start) : 0);
  while (restoredParts_.load(std::memory_order_acquire) < parts) wait();
}

// An element that a piece owns receives its direct additions from that piece alone, and the batched ones of later
// pieces only once that piece is done; so does a row of the right-hand side whose diagonal the piece owns, where every
// kind of the group adds to a row only beside a stamp of its diagonal. Whatever no piece reaches receives nothing in
// the round.
void DevicePasses::PlanOwnedRestore(const Group& group, const std::vector<int>& owners) {
  const size_t elements = circuit_.matrix.Positions().size();
  if (owners.size() != elements) return;
  const int pieces = group.pieces;
  const auto slotOf = [&](int owner) { return owner < 0 || owner >= pieces ? pieces : owner; };
  const auto append = [](std::vector<Span>& runs, size_t index) {
    if (!runs.empty() && runs.back().end == index) {
      ++runs.back().end;
    } else {
      runs.push_back({index, index + 1});
    }
  };
  ownedElements_.assign(pieces + 1, {});
  ownedRows_.assign(pieces + 1, {});
  std::vector<int> rowOwners(circuit_.rhs.size(), -1);
  for (size_t index = 0; index < elements; ++index) {
    append(ownedElements_[slotOf(owners[index])], index);
    const MatrixPosition position = circuit_.matrix.Positions()[index];
    if (position.row == position.column && position.row >= 0 && position.row < std::ssize(rowOwners)) {
      rowOwners[position.row] = owners[index];
    }
  }
  for (size_t row = 0; row < rowOwners.size(); ++row) append(ownedRows_[slotOf(rowOwners[row])], row);
  ownedRestoreGroup_ = &group;
  ownedRestoreElements_ = elements;
}

void DevicePasses::RestoreOwned(int slot) {
  for (const Span& run : ownedElements_[slot]) circuit_.matrix.RestoreValueRange(run.first, run.end);
  Real* const rhs = circuit_.rhs.data();
  for (const Span& run : ownedRows_[slot]) std::fill(rhs + run.first, rhs + run.end, Real{0});
}

void DevicePasses::RestoreUnowned(int thread, int threads) {
  ShareRuns(ownedElements_.back(), thread, threads,
            [&](size_t first, size_t end) { circuit_.matrix.RestoreValueRange(first, end); });
  Real* const rhs = circuit_.rhs.data();
  ShareRuns(ownedRows_.back(), thread, threads,
            [&](size_t first, size_t end) { std::fill(rhs + first, rhs + end, Real{0}); });
}

// The set-up gives the instances their states in the order of their positions, so each piece's come in a few runs.
// Where a kind tells a state twice, or two pieces one, or other bytes than its set-up allocated, nothing is
// planned and the copy keeps to its parts.
void DevicePasses::PlanPieceStates(const Group& group) {
  const size_t bytes = circuit_.states.Bytes();
  struct Placed {
    Span bytes;
    int piece;
  };
  std::vector<Placed> placed;
  std::vector<size_t> told(group.tasks.size(), 0);  // Bytes, by task.
  StateRuns runs;
  for (int piece = 0; piece < group.pieces; ++piece) {
    for (int span = group.firstSpans[piece]; span < group.firstSpans[piece + 1]; ++span) {
      const Task& task = group.tasks[group.taskOfSpan[span]];
      if (!task.type->statesOf) return;
      runs.runs.clear();
      task.type->statesOf(*task.list, group.spans[span].first, group.spans[span].end, runs);
      for (const auto& [first, end] : runs.runs) {
        // A run that goes on where the piece's last one ended joins it, so that the sort below has a few runs for
        // each piece rather than one for each state. The overlaps that it looks for stay as they were.
        if (!placed.empty() && placed.back().piece == piece && placed.back().bytes.end == first && first < end) {
          placed.back().bytes.end = end;
        } else {
          placed.push_back({{first, end}, piece});
        }
        told[group.taskOfSpan[span]] += end - first;
      }
    }
  }
  for (size_t task = 0; task < group.tasks.size(); ++task) {
    if (told[task] != circuit_.stateBytesOfKind[static_cast<int>(group.tasks[task].kind)]) return;
  }
  std::ranges::sort(placed, {}, [](const Placed& entry) { return entry.bytes.first; });
  std::vector<std::vector<Span>> plan(group.pieces + 1);
  const auto append = [](std::vector<Span>& runs, size_t first, size_t end) {
    if (!runs.empty() && runs.back().end == first) {
      runs.back().end = end;
    } else {
      runs.push_back({first, end});
    }
  };
  size_t covered = 0;  // The states before it are planned.
  for (const Placed& entry : placed) {
    if (entry.bytes.first < covered || entry.bytes.end > bytes) return;
    if (entry.bytes.first > covered) append(plan.back(), covered, entry.bytes.first);
    append(plan[entry.piece], entry.bytes.first, entry.bytes.end);
    covered = entry.bytes.end;
  }
  if (covered < bytes) append(plan.back(), covered, bytes);
  pieceStates_ = std::move(plan);
  pieceStatesGroup_ = &group;
  pieceStateBytes_ = bytes;
}

}  // namespace orvane::ORVANE_PRECISION
