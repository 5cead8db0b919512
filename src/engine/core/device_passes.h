// Runs the operations of the devices that are repeated at every iteration or time point, on one thread or on several.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/element_owners.h"
#include "engine/core/piece_cuts.h"
#include "engine/core/sim_circuit.h"
#include "engine/core/stamps.h"
#include "engine/run/thread_choice.h"
#include "engine/run/thread_team.h"

namespace orvane::ORVANE_PRECISION {

struct PieceStamp;

// The threads take consecutive pieces of the instances of consecutive kinds, and their stamps are added in that order,
// so a pass gives the same bits on any number of threads. How many share the kinds is settled by timing their first
// passes.
class DevicePasses {
 public:
  // The circuit has been set up.
  explicit DevicePasses(SimCircuit& circuit);
  // The stamps that add to the pieces' sums add to their elements again.
  ~DevicePasses();
  DevicePasses(const DevicePasses&) = delete;
  DevicePasses& operator=(const DevicePasses&) = delete;

  void LoadFixedStamps() {
    // They add to the elements themselves, not to the pieces' sums.
    if (sentToSums_) [[unlikely]] return LoadFixedStampsBesideSums();
    int widest = 1;
    Run(fixedLoads_, widest);
  }
  PassFindings LoadDevices() { return Run(loads_, loadThreads_); }
  // Loads for what the devices keep of the solution alone: what they stamp is not used. On one thread, the kinds that
  // keep nothing are left out.
  PassFindings LoadStates() {
    if (loads_.inPieces) return LoadDevices();
    int widest = 1;
    return Run(stateLoads_, widest);
  }
  // Restores what the next pass of loads adds to, `bytes` of it, as Share does. Where that pass begins with a round
  // of loads that its threads share, they restore first in that round, each thread the parts that lie where its own
  // pieces do, and load once every part is done: that spares the hand-over of a round, and a thread mostly restores
  // what it then adds to. There the restore pays no hand-over of its own, so even a small one is shared. `part`
  // restores the matrix's elements and clears the right-hand side. Where the pieces of that round own what they add
  // to at once, the restore waits for no other thread: each piece's loader restores the elements and rows that the
  // piece owns just before it loads it, and the threads restore what no piece reaches in shares of their own.
  // While the loads' number of threads is timed, one thread restores in the round too, so that every number is timed
  // with its restore.
  template <class Part>
  void RestoreForLoads(size_t bytes, const Part& part) {
    if (restoreThreads_ <= 1 || (bytes < kLeastSharedBytes && !firstRoundShared_)) return part(0, 1);
    RestoreOnTeam(part);
  }
  PassFindings TestConvergence() {
    int widest = 1;
    return Run(convergenceTests_, widest);
  }
  // Only steps below `longestWanted` are worked out.
  PassFindings EstimateTruncation(Real longestWanted) {
    int widest = 1;
    return Run(longestWanted <= plannedLongest_ ? plannedTruncations_ : truncations_, widest, longestWanted);
  }
  // Where the first round of loads is shared and the kinds of the truncation estimate's first group estimate from
  // their loads alone (DeviceType::truncErrorAfterLoad), the loaders of that round estimate each piece's errors right
  // after they load it, from the second iteration of a time point on, as `longestWanted` gives the longest step for
  // that point (not a number while none is wanted). The iteration that converges has then done the estimate, and
  // EstimateTruncation merges what its pieces found, piece after piece, instead of handing a round of its own over.
  void EstimateTruncationsInLoads(std::function<Real()> longestWanted) { longestWanted_ = std::move(longestWanted); }
  // The truncation passes that want no step longer than `longest` leave out the kinds that would do nothing in them,
  // such as sources whose waveforms ask for no shorter step. One thread alone takes the kinds in the same order;
  // a pass in pieces keeps them all.
  void PlanTruncations(Real longest);
  // The copy of the circuit's states with which a time point begins, of so many `bytes`, which stamps nothing and
  // which nothing reads before the next pass of loads: part(k, n) copies the k-th of n parts. Where that pass begins
  // with a round of loads that its threads share, they do it there, with the restore (see RestoreForLoads), which
  // spares the hand-over of a round; else it is shared at once, as Share does. There, where the kinds of that round
  // tell the states of their instances, each piece's loader copies the piece's own just before it loads it, and the
  // threads copy the rest in shares of their own, so that no thread waits for another's part (see PlanPieceStates);
  // else the threads copy it in parts that all wait for. Whatever would read the states before those loads calls
  // FinishBeforeLoads first. Like the restore, it is timed with the loads on one thread too.
  template <class Part>
  void RestoreStatesBeforeLoads(size_t bytes, const Part& part) {
    if (!firstRoundShared_ || restoreThreads_ <= 1 || bytes < kLeastSharedBytes) return Share(bytes, part);
    beforeLoads_ = part;
  }
  void FinishBeforeLoads() {
    if (beforeLoads_) ShareOnTeam(std::exchange(beforeLoads_, nullptr));
  }
  // Work that stamps nothing, such as a copy of so many `bytes`: part(k, n) does the k-th of n parts. It is shared by
  // as many threads as the last loads of the devices were, unless it is too small to pay for the hand-over.
  template <class Part>
  void Share(size_t bytes, const Part& part) {
    if (loadThreads_ <= 1 || bytes < kLeastSharedBytes) return part(0, 1);
    ShareOnTeam(part);
  }
  // Jobs of the matrix, shared by as many threads as the last loads of the devices were. Where there are more jobs
  // than threads, job j goes first to the thread that loads the piece that lies j / jobs of the way through.
  int LoadThreads() const { return loadThreads_; }
  void RunJobs(int jobs, const std::function<void(int)>& job);
  // As many jobs as the first round of loads has pieces each go to the thread that loads that piece, whatever the
  // number of threads: none, where that round is not shared.
  int JobsInPlace() const { return firstRoundShared_ ? loads_.groups.front().pieces : 0; }
  // The instances of that round's piece `piece`: visit(kind, first, end) for each of its spans, in its order.
  void VisitPieceInPlace(int piece, const SimCircuit::Sharing::PieceVisit& visit) const;
  // Other work, shared by the most threads that any pass may have.
  int MostThreads() const { return mostThreads_; }
  void ShareWidely(int jobs, const std::function<void(int)>& job) { team_.Run(mostThreads_, jobs, job); }
  // For a process that ends with the run: the threads end on their own, and these passes run no more.
  void DismissThreads() { team_.Dismiss(); }
  void Accept() { AcceptBy(accepting_); }
  // The later points of a transient, once PlanLaterAccepts has left out the kinds with nothing more to accept.
  void AcceptLater() { AcceptBy(acceptingLater_); }
  // After the first point of a transient.
  void PlanLaterAccepts();

 private:
  struct Task {
    PassSlot operation;
    const DeviceType* type;
    DeviceList* list;
    DeviceKind kind;
    bool rhsBesideDiagonals;
  };
  // Positions among the instances of a kind.
  struct Span {
    size_t first;
    size_t end;
  };
  // Consecutive tasks that may be shared are done in one round of the team, so that a cheap kind pays no hand-over of
  // its own. That is sound because these operations read and write only their own instances (what reads others is a
  // `serialLoad`, which comes before every `load`). The round is cut into pieces, each of which holds the same share
  // of every model of every task: in a circuit made of like cells, the instances that meet at a node then tend to lie
  // in one piece, whose stamps own their elements.
  struct Group {
    std::vector<Task> tasks;
    int threads;  // The most that may share it.
    ThreadChoice* choice = nullptr;
    bool stamps = false;  // A pass of loads, whose batched stamps wait for the pieces before them.
    bool ownersAdd = false;  // Its stamps are marked where they own their element.
    // And its kinds add to the right-hand side only beside their diagonal stamps, which then own the row too.
    bool rhsOwnersAdd = false;
    // When it may be shared: the spans of its pieces, piece after piece and task after task, and where those of each
    // piece begin. One thread takes them in this order too, so the bits do not depend on the number of threads.
    int pieces = 0;
    std::vector<Span> spans;
    std::vector<int> taskOfSpan;
    std::vector<int> firstSpans;
  };
  struct Pass {
    std::vector<Group> groups;
    // When no group is cut into pieces, one thread takes the tasks straight through, without the groups' machinery.
    // A group in pieces keeps their order on one thread too, so that its stamps add up in the order of several.
    bool inPieces = false;
    std::vector<Task> tasks;
  };

  // A smaller copy takes no longer than handing it over.
  static constexpr size_t kLeastSharedBytes = size_t{256} << 10;

  // How many threads could share the kind, whatever the number that may run.
  static int UsefulThreads(const DeviceSet::Kind& kind);
  // Cuts a group that may be shared into its pieces; returns the piece of each position of each task. Where it reads
  // the stamps in the instances' records for the cut, and `read` is given, it keeps them there.
  std::vector<std::vector<int>> LayOut(Group& group, std::optional<RecordStamps>* read = nullptr);
  // The piece of each position of each task of the group, as LayOut returns it.
  std::vector<std::vector<int>> CutGroup(const Group& group, std::optional<RecordStamps>* read);
  // The group's spans, from the piece of each position.
  static void PlaceSpans(Group& group, const std::vector<std::vector<int>>& pieceOf);
  // While the passes are laid out, what the instances of each kind reach, and the cuts of the groups of the same kinds
  // (see CutGroup).
  std::vector<std::pair<const DeviceList*, CutTask>> reachedByKind_;
  using LaidOut = std::pair<std::vector<const DeviceList*>, std::vector<std::vector<int>>>;
  std::vector<LaidOut> laidOut_;
  // The instances of one piece of a group, kind after kind.
  void RunPiece(const Group& group, int piece, WorkerThreadRecord& worker);
  // Whether the stamps marked at the start still tell all that reaches each element.
  bool MarksHold();
  // `widest`: the most threads that shared a group. A pass that no group cuts into pieces is inline, and keeps the
  // groups' machinery and its registers out of the way.
  PassFindings Run(const Pass& pass, int& widest, Real stepLimit = kInfinity) {
    widest = 1;
    if (pass.inPieces) [[unlikely]] return RunInPieces(pass, widest, stepLimit);
    WorkerThreadRecord& worker = alone_;
    worker.rhs = circuit_.rhs.data();
    worker.findings = {.stepLimit = stepLimit};
    worker.first = 0;
    for (const Task& task : pass.tasks) {
      worker.end = task.list->InstanceCount();
      task.operation(*task.list, circuit_, worker);
    }
    return worker.findings;
  }
  PassFindings RunInPieces(const Pass& pass, int& widest, Real stepLimit);
  // Whether the loads' numbers of threads are chosen; while they are timed, the other passes follow them.
  bool LoadsSettled() const;
  // Whether the number of threads of the first round of loads, which restores, is being timed.
  bool TimesLoads() const { return firstRoundShared_ && !loads_.groups.front().choice->Settled(); }
  // Once the loads' numbers are chosen, the other passes' are timed again on the steady loads.
  void TimeOthersAgain();
  void AcceptBy(const std::vector<DeviceSet::Kind>& kinds) {
    for (const DeviceSet::Kind& kind : kinds) kind.type->accept(*kind.list, circuit_);
  }
  void ShareOnTeam(const std::function<void(int, int)>& part);
  void RestoreOnTeam(const std::function<void(int, int)>& part);
  void RunGroup(const Group& group, int threads);
  void RunShared(const Group& group, int threads);
  // One thread's part of a shared pass of loads: it follows the pieces in their order and adds its lanes of each
  // one's batch as soon as that piece and those before it are done, loading its own pieces while it waits for another
  // thread's. `load` loads a piece, once: the first thread that takes it does.
  void Follow(std::uint64_t pass, int thread, int threads, const Group& group, const std::function<void(int)>& load);
  // One thread's part of the restore with which a shared pass of loads begins, and of the work that waits for it, in
  // as many parts as it has pieces.
  void Restore(std::uint64_t pass, int thread, int threads, int parts);
  // From the owners of the elements (see MarkOwnedStamps), what each piece of the group restores before its loads.
  void PlanOwnedRestore(const Group& group, const std::vector<int>& owners);
  // What piece `slot` owns, or for the slot after the last piece what no piece reaches.
  void RestoreOwned(int slot);
  // One thread's share of what no piece reaches.
  void RestoreUnowned(int thread, int threads);
  // What states each piece of the group keeps, from its kinds (DeviceType::statesOf), for the copy with which a time
  // point begins: nothing, where a kind does not tell or two pieces would share a state.
  void PlanPieceStates(const Group& group);
  // The states of piece `slot`, or for the slot after the last piece those that no piece keeps.
  void RestorePieceStates(int slot) {
    for (const Span& run : pieceStates_[slot]) circuit_.states.RestorePresentBytes(run.first, run.end);
  }
  // Hands the lanes of the batches to so many threads for the next pass of loads (see laneEntries_).
  void DealLanes(int threads);
  void LoadFixedStampsBesideSums();
  // Sends the stamps of the elements that many pieces of the group reach to sums of their pieces (see sums_).
  void PlanSums(const Group& group, const std::vector<PieceStamp>& shared);
  // Where the loads add: to the pieces' sums, or, for others than the shared loads, to the elements themselves.
  void SendToSums(bool send);
  // The marks no longer hold, or a piece's sum is lost: every stamp adds to its element again, for the rest of the run.
  void EndSums();
  bool HasSums(const Group& group, int piece) const {
    return &group == sumsGroup_ && pieceSums_[piece].first != pieceSums_[piece].second;
  }
  // Before a piece loads, by its loader.
  void ClearSums(int piece) {
    for (int sum = pieceSums_[piece].first; sum < pieceSums_[piece].second; ++sum) sums_[sum].sum.real = 0;
  }
  // Adds a piece's sums to their elements, once the pieces before it have added theirs: `lanes`, as bits, those
  // whose elements lie in them, counted in `added` by lane.
  void AddSums(int piece, std::uint32_t lanes, std::array<std::uint32_t, StampBatch::kLanes>& added) {
    for (int sum = pieceSums_[piece].first; sum < pieceSums_[piece].second; ++sum) {
      const SumTarget& target = sumTargets_[sum];
      if (!(lanes >> target.lane & 1)) continue;
      *target.element += sums_[sum].sum.real;
      ++added[target.lane];
    }
  }

  SimCircuit& circuit_;
  Pass fixedLoads_;
  Pass loads_;
  Pass stateLoads_;  // The loads of the kinds that keep something of the solution, on one thread.
  Pass convergenceTests_;
  Pass truncations_;
  Pass plannedTruncations_;  // See PlanTruncations: for those that want no step longer than plannedLongest_.
  Real plannedLongest_ = -kInfinity;
  std::vector<DeviceSet::Kind> accepting_;
  std::vector<DeviceSet::Kind> acceptingLater_;
  std::deque<ThreadChoice> choices_;  // One for each task that may be shared.

  // One piece of a shared pass: its instances and the stamps that wait for the pieces before.
  struct Piece {
    WorkerThreadRecord worker;
    StampBatch batch;
    // The number of the pass of loads that has taken it, and that has finished it.
    alignas(64) std::atomic<std::uint64_t> taken = 0;
    std::atomic<std::uint64_t> done = 0;
    std::atomic<std::uint64_t> restored = 0;  // The pass of loads that has taken its part of the restore.
    std::uint32_t usedLanes = 0;  // Of its batch, once it is done: the lanes that the others need not look at.
    PassFindings truncation;  // Its loader's estimate, where the round estimates (see EstimateTruncationsInLoads).
  };

  // The findings of each run of pieces that a thread starts on, merged in their order by a thread of the round, so
  // that the run's thread merges one record for each run instead of one for each piece (those that the loaders wrote,
  // which it would fetch from their caches). Merging is associative for these findings, so the sum is the same.
  struct alignas(64) RunFindings {
    PassFindings findings;
    std::atomic<int> done = 0;  // Pieces of the run finished in the round in hand, where they are counted.
  };
  std::array<RunFindings, ThreadTeam::kMostThreads> runFindings_{};
  // Whether the truncation pass's first group may be estimated by the loaders of the first round of loads: it is
  // shared, holds the same instances in each piece, and its kinds estimate from their loads alone.
  bool TruncationFollowsLoads() const;
  // Piece `piece`'s estimate, by its loader, right after its load.
  void EstimatePiece(int piece, Real longest);
  std::function<Real()> longestWanted_;
  bool truncationFollowsLoads_ = false;
  // The longest step for which the last pass of loads estimated, where it did; else not a number.
  Real estimatedFor_ = std::numeric_limits<Real>::quiet_NaN();
  // Merges the runs' findings of a round of so many threads into the pass's.
  void MergeRuns(int threads);
  // Merges the findings of pieces `first` to `end`, all done, as run `run`'s.
  void MergeRun(int run, int first, int end);

  // Twice as long as the last piece that each thread loaded took, in nanoseconds: while the machine is not crowded, a
  // thread that waits longer than that for another's piece yields, as that thread has most likely been held up by the
  // system; before, it only pauses.
  struct alignas(64) PieceTime {
    std::int64_t patience = 0;
  };
  std::array<PieceTime, ThreadTeam::kMostThreads> pieceTimes_{};

  int loadThreads_ = 1;  // That shared the last loads.
  // Those of the last loads, or 2 while the loads' number is timed: then one thread too restores, and copies the
  // states, in the round of loads, whose time counts it.
  int restoreThreads_ = 1;
  int mostThreads_ = 1;
  StampCensus::Counts markedAt_;
  bool marksHold_ = true;
  WorkerThreadRecord alone_;
  std::deque<Piece> pieces_;
  std::uint64_t sharedLoads_ = 0;  // Passes of loads that were shared, to tell their pieces apart.
  // The restore that the first round of the pass of loads in hand does first, if any, and how many of its parts are
  // done.
  std::function<void(int, int)> restore_;
  std::function<void(int, int)> beforeLoads_;  // See RestoreStatesBeforeLoads; done in the same parts as the restore.
  bool firstRoundShared_ = false;  // The pass of loads begins with a group that its threads may share.
  // For that group, where its pieces own what they add to at once: the runs of elements (by number) and of rows of
  // the right-hand side that each piece owns, piece after piece, and last those that no piece reaches.
  const Group* ownedRestoreGroup_ = nullptr;
  std::vector<std::vector<Span>> ownedElements_;
  std::vector<std::vector<Span>> ownedRows_;
  size_t ownedRestoreElements_ = 0;  // The elements of the matrix when it was planned.
  bool restoreByOwners_ = false;  // In the round in hand.
  // For that group, where the states of its pieces are known: the runs of bytes of each piece's states, piece after
  // piece, and last those that no piece keeps.
  const Group* pieceStatesGroup_ = nullptr;
  std::vector<std::vector<Span>> pieceStates_;
  size_t pieceStateBytes_ = 0;  // Of a time point, when it was planned.
  bool statesByPieces_ = false;  // In the round in hand, its pieces' loaders copy their states.
  alignas(64) std::atomic<int> restoredParts_ = 0;
  // The lanes of the batches that each thread adds, as bits, for `lanesDealt_` threads. A lane is added by one thread,
  // piece after piece, so the bits do not depend on which. The entries of each lane in the last shared pass of loads,
  // counted by the thread that added them, deal the lanes so that each thread adds about as many: on a circuit with a
  // supply, its node's lanes hold most of them, and the thread that adds those ends the pass last.
  std::array<std::uint32_t, StampBatch::kLanes> laneEntries_{};
  std::vector<std::uint32_t> laneMasks_;
  int lanesDealt_ = 0;
  std::uint64_t lanesDealtAt_ = 0;  // The shared pass of loads.
  // An element that many pieces of the group reach (kManyPieces) receives from each of them but its owner one sum,
  // which the piece's loader clears and its loads add to, through the stamps that it sends there; the sums are added
  // like the batches, piece after piece, by the thread of the element's lane, and by one thread after each piece. So
  // a supply's node, which every piece reaches, receives a sum for each piece, not an entry for each stamp. Each
  // piece's sums lie together, on lines of their own.
  struct alignas(64) SumLine {
    std::array<PieceSum, 4> sums;
  };
  struct SumTarget {
    Real* element;
    int lane;
  };
  struct SentStamp {
    ElementStamp* stamp;
    int sum;
  };
  const Group* sumsGroup_ = nullptr;
  std::vector<std::pair<int, int>> pieceSums_;  // Where each piece's sums begin and end.
  std::vector<SumLine> sumLines_;
  std::span<PieceSum> sums_;
  std::vector<SumTarget> sumTargets_;
  std::vector<SentStamp> sentStamps_;
  // Of each piece, the rows of the right-hand side that it sums: those of the diagonals that it sums, where every
  // kind adds to a row only beside its diagonal.
  struct PieceRows {
    int count = 0;
    std::array<Equation, WorkerThreadRecord::kMostSummedRows> rows{};
  };
  std::vector<PieceRows> pieceRows_;
  bool sentToSums_ = false;
  // Where the run of pieces that each thread starts on ends, thread after thread.
  std::vector<int> runEnds_;
  // Likewise for the jobs of the matrix, for so many jobs on so many threads.
  std::vector<int> jobOrder_;
  std::vector<int> jobEnds_;
  std::pair<int, int> jobsLaidOut_{0, 0};
  ThreadTeam team_;
};

}  // namespace orvane::ORVANE_PRECISION
