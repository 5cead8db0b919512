// The policy of the matrix: when to search for pivots, and when to leave the loops for a list or for machine code.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/matrix/block_split.h"
#include "engine/matrix/machine_code.h"
#include "engine/matrix/operation_list.h"
#include "engine/matrix/pivot_search.h"

namespace orvane {

// Counts the uses of a routine, and tells when the time to compile it has come. Counting, unlike timing, gives every
// run the same bits.
class CompileClock {
 public:
  bool BecomesDue(int size) {
    if (usesLeft_ < 0) usesLeft_ = kUsesToPay + kFixedCostInUnknowns / (size + 1);
    return usesLeft_ > 0 && --usesLeft_ == 0;
  }

 private:
  // Compiling costs about as much as this many runs of the loops, and mapping the pages as much as the loops spend on
  // this many unknowns.
  static constexpr long kUsesToPay = 60;
  static constexpr long kFixedCostInUnknowns = 2000;

  long usesLeft_ = -1;  // Until it is due, from the first use on; none once it has been.
};

// Whether sharing a step among the threads pays: a few uses each way are timed, and the faster way is kept for a while
// and then tried again, as the load of the machine changes. The bits are the same either way.
class ShareChoice {
 public:
  // step(shared) does the step, alone or shared.
  template <class Step>
  void Run(const Step& step) {
    if (trial_ == 2 * kTrials) {
      step(shares_);
      if (++uses_ == kUsesBetweenTrials) *this = {};
      return;
    }
    const bool shared = trial_ >= kTrials;
    const auto start = std::chrono::steady_clock::now();
    step(shared);
    double& fastest = shared ? fastestShared_ : fastestAlone_;
    fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (++trial_ == 2 * kTrials) shares_ = fastestShared_ < fastestAlone_;
  }

 private:
  static constexpr int kTrials = 4;
  static constexpr long kUsesBetweenTrials = 2000;

  int trial_ = 0;
  long uses_ = 0;
  double fastestAlone_ = std::numeric_limits<double>::infinity();
  double fastestShared_ = std::numeric_limits<double>::infinity();
  bool shares_ = false;
};

// A choice for each number of threads that may share a step. The loads' timing tries one number after another, and
// the step's trials come while it does: kept in one choice, the shared uses of one number would be weighed against the
// uses alone as though the number that the loads settle on had shared them.
class ShareChoices {
 public:
  template <class Step>
  void Run(int threads, const Step& step) {
    choices_[std::clamp(threads, 0, kMostThreads)].Run(step);
  }

 private:
  static constexpr int kMostThreads = 16;
  std::array<ShareChoice, kMostThreads + 1> choices_{};
};

// Whether sharing pays for a step that is used many times in a row on the same data, as the solve of a large block by
// runs. Its first shared uses in a row are slower than the rest, while the helpers wake and stay awake and fetch the
// factors of their runs into their own caches, and what pays changes with the load of the machine. So the way kept is
// timed over its last uses before the other way is tried again, used a few times in a row and timed over its later
// uses; the faster is kept, and the other tried again after twice as many uses while the choice holds.
class ReviewedShareChoice {
 public:
  // The way kept, whichever is in use.
  bool Shares() const { return shares_; }

  // step(shared) does the step, alone or shared.
  template <class Step>
  void Run(const Step& step) {
    const int uses = trying_ ? kWarmUps + kTimed : period_;
    const bool shared = shares_ != trying_;
    if (use_ < uses - kTimed) {
      ++use_;
      return step(shared);
    }
    const auto start = std::chrono::steady_clock::now();
    step(shared);
    double& fastest = trying_ ? fastestTried_ : fastestKept_;
    fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (++use_ < uses) return;
    use_ = 0;
    if (trying_) {
      const bool better = fastestTried_ < fastestKept_;
      shares_ = shares_ != better;
      period_ = better ? kFirstPeriod : std::clamp(2 * period_, kFirstPeriod, kLongestPeriod);
      fastestKept_ = fastestTried_ = std::numeric_limits<double>::infinity();
    }
    trying_ = !trying_;
  }

 private:
  static constexpr int kWarmUps = 2;
  static constexpr int kTimed = 4;
  static constexpr int kFirstPeriod = 64;
  static constexpr int kLongestPeriod = 2048;

  bool shares_ = false;
  bool trying_ = false;  // The other way.
  int use_ = 0;          // Of the way in use, since it was taken up.
  int period_ = kWarmUps + kTimed;  // Of the way kept, until the other is tried again.
  double fastestKept_ = std::numeric_limits<double>::infinity();
  double fastestTried_ = std::numeric_limits<double>::infinity();
};

// A refactorisation or a solve in its unrolled form.
template <class T>
class UnrolledRoutine {
 public:
  void Compile(OperationList<T> list, MatrixMode wanted) {
    const std::vector<uint8_t> code = Translate(std::move(list), wanted);
    if (!code.empty()) Finish(std::move(MachineCode::Map({&code, 1}).front()));
  }

  // Compile in two halves, for routines made on several threads at once (see CompileAll): a thread translates, and
  // the code of all of them is mapped at once. The routine runs its list until its code comes, if ever.
  std::vector<uint8_t> Translate(OperationList<T> list, MatrixMode wanted) {
    if (list.operations.empty()) return {};
    mode_ = MatrixMode::kOperationList;
    list_ = std::move(list);
    if constexpr (std::is_same_v<T, double>) {
      if (wanted == MatrixMode::kMachineCode) return MachineCode::Translate(list_);
    }
    return {};
  }
  void Finish(std::unique_ptr<MachineCode> code) {
    if (!code) return;
    code_ = std::move(code);
    mode_ = MatrixMode::kMachineCode;
    list_ = {};
  }

  // Compiles routine(number) for each of `count` routines, from list(number), by the jobs of `run`. Their code is
  // mapped at once after the jobs.
  template <class Routine, class List, class Run>
  static void CompileAll(int count, MatrixMode wanted, const Routine& routine, const List& list, const Run& run) {
    std::vector<std::vector<uint8_t>> codes(count);
    run(count, [&](int number) { codes[number] = routine(number).Translate(list(number), wanted); });
    if (std::ranges::all_of(codes, &std::vector<uint8_t>::empty)) return;
    std::vector<std::unique_ptr<MachineCode>> mapped = MachineCode::Map(codes);
    for (int number = 0; number < count; ++number) routine(number).Finish(std::move(mapped[number]));
  }

  static bool MayGenerateCode() { return std::is_same_v<T, double> && MachineCode::IsSupported(); }

  MatrixMode Mode() const { return mode_; }
  // `vector` is the caller's, which only a solve reads and writes.
  [[gnu::always_inline]] void Run(T* vector = nullptr) const {
    if constexpr (std::is_same_v<T, double>) {
      if (code_) return code_->Run(vector);
    }
    list_.Run(vector);
  }

 private:
  MatrixMode mode_ = MatrixMode::kLoops;
  OperationList<T> list_;
  std::unique_ptr<MachineCode> code_;
};

// Factors whose pivots are kept from one factorisation to the next.
template <class Scalar>
struct PivotedFactors {
  using Real = typename ScalarTraits<Scalar>::Real;

  LuFactors<Scalar> lu;
  bool hasPivots = false;
  long pivotSearches = 0;

  std::optional<MatrixPosition> Search(const OrderedPattern& pattern, const ElementPool<Real>& elements,
                                       const MatrixOptions& options, const MatrixThreads* threads = nullptr) {
    ++pivotSearches;
    // After a refactorisation on these pivots, the columns before the first that a search would reject keep theirs.
    const int rejected = hasPivots && lu.pattern == &pattern ? FirstRejectedColumn(lu, options) : 0;
    const int first = rejected < pattern.size ? rejected : 0;
    // A new ordering may lie where the last one lay.
    if (!hasPivots) scratch_.pattern = nullptr;
    const std::optional<MatrixPosition> singular =
        FactorWithPivotSearch(pattern, elements, options, lu, first, &scratch_, threads);
    // The scratch pays where searches follow one another, from where refactorisations failed. A search of the whole
    // matrix mostly begins a run, whose memory it would only add to.
    if (first == 0) scratch_ = {};
    hasPivots = !singular;
    return singular;
  }

 private:
  PivotSearchScratch scratch_;
};

// Independent blocks are factored and solved by several threads when there are enough of them, and a single block
// that holds most of the work is refactored by columns on them. Each value receives its products in the order in which
// one thread applies them, so the bits are the same for any number of threads.
template <class T>
class RealSolver : public PivotedFactors<T> {
 public:
  using PivotedFactors<T>::lu;

  void ShareBlocks(MatrixThreads threads) {
    threads_ = std::move(threads);
    straight_ = false;
  }

  std::optional<MatrixPosition> Search(const OrderedPattern& pattern, const ElementPool<typename PivotedFactors<T>::Real>& elements,
                                       const MatrixOptions& options) {
    return PivotedFactors<T>::Search(pattern, elements, options, &threads_);
  }

  // False when the pivots no longer serve. Inline in the matrix's Factor, whose call is all that it adds. `solveInto`,
  // if given, is the vector of the next Solve, which may then be solved already (see RefactorAndSolve).
  [[gnu::always_inline]] bool Refactor(MatrixMode wanted, T* solveInto = nullptr, const SolutionLook* look = nullptr) {
    const bool due = refactorClock_.BecomesDue(lu.Size());
    if (straight_ && !due) {
      lu.refactoredColumns = lu.Size();
      return RefactorTheOnePiece();
    }
    return RefactorInGeneral(wanted, due, solveInto, look);
  }

  std::optional<std::array<int, 2>> LookedAt() const {
    if (!looked_) return std::nullopt;
    return fused_.found;
  }

  void Solve(T* vector, MatrixMode wanted) {
    if (solveClock_.BecomesDue(lu.Size()) && wanted != MatrixMode::kLoops) CompileSolve(wanted);
    if (sharesSolve_ && (levels_.empty() ? SolveThreads() : refactoredShared_ ? Threads() : 1) > 1) {
      SolveOnThreads(vector);
    } else if (solve_.Mode() == MatrixMode::kMachineCode) {
      solve_.Run(vector);  // It permutes the vector itself.
    } else {
      SolveAlone(vector);
    }
    vector[0] = 0;
  }

  // The routines hold the addresses of the factors, so they must go before a new search.
  void DropRoutines() {
    refactoredOnPivots_ = false;
    straight_ = false;
    refactorClock_ = {};
    solveClock_ = {};
    solve_ = {};
    pieces_.clear();
    scheduled_ = false;
    schedule_ = {};
    chunkTaken_.clear();
    chunkDone_.clear();
    levels_.clear();
    levelSolves_.clear();
    refactoredShared_ = false;
    couplingByRow_ = {};
    fused_ = {};
    solvedInto_ = nullptr;
    looked_ = false;
    sharesSolve_ = false;
    solveRuns_.clear();
    runsChoice_ = {};
    solvedByRunsOf_ = 0;
  }

  MatrixMode Mode() const {
    MatrixMode mode = solve_.Mode();
    for (const Piece& piece : pieces_) mode = std::max(mode, piece.refactor.Mode());
    return mode;
  }

  int Pieces() const { return static_cast<int>(pieces_.size()); }
  long RefactoredByRuns() const { return refactoredByRuns_; }
  long SolvedInRounds() const { return solvedInRounds_; }

 private:
  // The runs and the values that their rows gather, copied by the threads that use them at the first solve after
  // each refactorisation.
  struct SharedSolve {
    SolveRuns cut;
    std::vector<T> lower;
    std::vector<T> upper;
    bool pays = false;               // Whether more than one thread has runs.
    std::vector<uint32_t> copiedAt;  // Of each task, the refactorisation for which it copied its values.
    // The solve in which each task was taken and done last, and the threads' scratch.
    std::vector<std::atomic<uint32_t>> taken;
    std::vector<std::atomic<uint32_t>> done;
    uint32_t use = 0;
    std::vector<std::vector<std::pair<int, int>>> stacks;
    // The refactorisation by the same runs: the refactorisation in which each of its tasks was taken and done last,
    // and the growth of each.
    std::vector<std::atomic<uint32_t>> runTaken;
    std::vector<std::atomic<uint32_t>> runDone;
    std::vector<typename PivotedFactors<T>::Real> runGrowth;
    uint32_t refactorUse = 0;
  };

  // Consecutive blocks that one thread refactors.
  struct Piece {
    int firstBlock;
    int endBlock;
    UnrolledRoutine<T> refactor;
    std::vector<int> loopColumns;
    // The pivots of its columns that no multiplier guards, as places in `unguardedPivots`, and whether the last
    // refactorisation left them resolved.
    int firstUnguarded = 0;
    int endUnguarded = 0;
    bool resolved = true;
    bool copiesCoupling = false;  // Its routine copies all of the coupling.
  };

  // All but the straight way of Refactor, which a matrix takes once it is split and compiled.
  [[gnu::noinline]] bool RefactorInGeneral(MatrixMode wanted, bool due, T* solveInto, const SolutionLook* look) {
    ++refactorisations_;
    solvedInto_ = nullptr;
    looked_ = false;
    if (!refactoredOnPivots_) {
      // While the operating point's iterates still move far, the first refactorisation on new pivots is often the
      // last. It goes alone, stops where the growth passes its limit, and leaves the splitting of the work for the
      // threads and the lists until it holds.
      refactoredOnPivots_ = true;
      return lu.RefactorWithinLimit() && lu.PivotsAreResolved();
    }
    lu.refactoredColumns = lu.Size();
    if (pieces_.empty()) Split();
    if (due && wanted != MatrixMode::kLoops) {
      // The code of a single piece copies all of the coupling, in two instructions for each value. A list would
      // spend more on it than the loop.
      const bool codeCopiesCoupling =
          pieces_.size() == 1 && wanted == MatrixMode::kMachineCode && UnrolledRoutine<T>::MayGenerateCode();
      // Each piece's routine is the same whichever thread makes it.
      UnrolledRoutine<T>::CompileAll(
          static_cast<int>(pieces_.size()), wanted,
          [&](int number) -> UnrolledRoutine<T>& { return pieces_[number].refactor; },
          [&](int number) {
            Piece& piece = pieces_[number];
            return ListRefactorization(lu, piece.firstBlock, piece.endBlock, piece.loopColumns, codeCopiesCoupling);
          },
          [&](int jobs, const auto& job) { RunCompileJobs(jobs, job); });
      for (Piece& piece : pieces_)
        piece.copiesCoupling = codeCopiesCoupling && piece.refactor.Mode() != MatrixMode::kLoops;
      refactorChoice_ = {};  // Each way is another now.
      fused_.choice = {};
    }
    const int pieces = static_cast<int>(pieces_.size());
    // The factors of a large block that the threads solve by runs lie in their caches, unless the refactorisation by
    // columns takes the block.
    if (pieces == 1 && solvedByRunsOf_ > 0) {
      if (!scheduled_) Schedule();
      if (schedule_.Chunks() == 0) return RefactorByRuns(solveRuns_[solvedByRunsOf_]);
    }
    // A matrix of one piece on one thread, as every small circuit has, goes straight through, and takes the short
    // way above from now on unless it may have threads.
    if (pieces == 1 && Threads() <= 1) {
      straight_ = !threads_.count;
      return RefactorTheOnePiece();
    }
    if (solveInto && fused_.planned && Threads() > 1) return RefactorAndSolve(solveInto, look);
    return RefactorPieces();
  }

  // Today's steps for a matrix in pieces or a block shared by columns, shared or alone as the timing finds.
  bool RefactorPieces() {
    const int pieces = static_cast<int>(pieces_.size());
    const auto piece = [&](int number) {
      Piece& piece = pieces_[number];
      RefactorPiece(piece, number, pieces);
      // The thread that wrote the piece's pivots tests those of them that no multiplier guards.
      piece.resolved = lu.PivotsAreResolved(piece.firstUnguarded, piece.endUnguarded);
    };
    if (pieces == 1 && !scheduled_) Schedule();
    std::optional<bool> withinLimit;  // Of the growth, when the columns of a block were shared.
    const auto refactor = [&](bool shared) {
      refactoredShared_ = shared;
      if (!shared) {
        for (int number = 0; number < pieces; ++number) piece(number);
      } else if (pieces > 1) {
        threads_.run(pieces, piece);
      } else {
        withinLimit = RefactorByColumns();
      }
    };
    refactoredShared_ = false;
    if ((pieces > 1 || schedule_.Chunks() > 0) && Threads() > 1) {
      if (threads_.alwaysShare) {
        refactor(true);
      } else {
        refactorChoice_.Run(Threads(), refactor);
      }
    } else {
      refactor(false);
    }
    if (withinLimit) return *withinLimit && lu.PivotsAreResolved();
    return lu.Growth() <= lu.growthLimit && std::ranges::all_of(pieces_, &Piece::resolved);
  }

  int Threads() const { return threads_.count ? threads_.count() : 1; }
  // Of the solve by runs.
  int SolveThreads() const { return threads_.runWidely ? threads_.widest : Threads(); }

  // Compiling jobs go to the threads where there are several of each.
  template <class Job>
  void RunCompileJobs(int jobs, const Job& job) {
    if (jobs > 1 && Threads() > 1) {
      threads_.run(jobs, job);
    } else {
      for (int number = 0; number < jobs; ++number) job(number);
    }
  }

  [[gnu::noinline]] void CompileSolve(MatrixMode wanted) {
    OperationList<T> whole = ListSolve(lu);
    // Each job of the shared levels has its blocks' routine, unless the solve stays in loops: in loops a block's solve
    // took a thread some nine times what the whole routine spends on it. The routines are made on the threads, the
    // whole one among them, as the run's thread alone took longer over them than over the whole one; each is the same
    // whoever makes it. The whole one, the longest to make, is translated in parts on several threads, whose code
    // runs as one routine, each part falling through into the next.
    levelSolves_.clear();
    const bool listed = !whole.operations.empty();
    const size_t steps = whole.operations.size() + whole.products.size();
    const int threads = Threads();
    std::vector<OperationList<T>> wholeParts;
    if (threads > 1 && wanted == MatrixMode::kMachineCode && UnrolledRoutine<T>::MayGenerateCode()) {
      const auto parts = static_cast<int>(std::clamp<size_t>(steps / kStepsOfASolvePart, 1, threads));
      if (parts > 1) wholeParts = CutList(whole, parts);
    }
    std::vector<std::pair<int, int>> jobs;
    for (size_t part = 0; part < std::max<size_t>(wholeParts.size(), 1); ++part) jobs.emplace_back(-1, part);
    if (listed || solve_.Mode() != MatrixMode::kLoops) {
      for (size_t level = 0; level < levels_.size(); ++level) {
        levelSolves_.emplace_back(levels_[level].size());
        for (size_t job = 0; job < levels_[level].size(); ++job) jobs.emplace_back(level, job);
      }
    }
    std::vector<std::vector<uint8_t>> codes(jobs.size());
    RunCompileJobs(static_cast<int>(jobs.size()), [&](int number) {
      const auto [level, job] = jobs[number];
      if (level >= 0) {
        codes[number] = levelSolves_[level][job].Translate(
            ListSolveBlocks(lu, levels_[level][job], couplingByRow_, givesBack_), wanted);
      } else if (wholeParts.empty()) {
        codes[number] = solve_.Translate(std::move(whole), wanted);
      } else if constexpr (std::is_same_v<T, double>) {
        codes[number] = MachineCode::Translate(wholeParts[job]);
      }
    });
    if (!wholeParts.empty()) {
      // The whole list serves until the code comes, and if it never does.
      solve_.Translate(std::move(whole), MatrixMode::kOperationList);
      const auto partCodes = std::span(codes).first(wholeParts.size());
      std::vector<uint8_t> joined = MachineCode::Join(partCodes);
      for (std::vector<uint8_t>& code : partCodes) code = {};
      codes.front() = std::move(joined);
    }
    if (std::ranges::all_of(codes, &std::vector<uint8_t>::empty)) return EndCompilingSolve();
    std::vector<std::unique_ptr<MachineCode>> mapped = MachineCode::Map(codes);
    solve_.Finish(std::move(mapped.front()));
    for (size_t number = 1; number < jobs.size(); ++number) {
      const auto [level, job] = jobs[number];
      if (level >= 0) levelSolves_[level][job].Finish(std::move(mapped[number]));
    }
    EndCompilingSolve();
  }

  void EndCompilingSolve() {
    solveChoice_ = {};
    runsChoice_ = {};
    fused_.choice = {};
  }

  // Timing chooses whether the threads share the solve.
  [[gnu::noinline]] void SolveOnThreads(T* vector) {
    if (solvedInto_) {
      const bool solved = solvedInto_ == vector;
      solvedInto_ = nullptr;
      if (solved) return;
    }
    const int threads = SolveThreads();
    solvedByRunsOf_ = 0;
    const auto alone = [&] {
      if (solve_.Mode() == MatrixMode::kMachineCode) {
        solve_.Run(vector);
      } else {
        SolveAlone(vector);
      }
    };
    if (!levels_.empty() && threads_.alwaysShare) {
      SolveShared(vector);
    } else if (!levels_.empty()) {
      solveChoice_.Run(Threads(), [&](bool shared) {
        if (shared) {
          SolveShared(vector);
        } else {
          alone();
        }
      });
    } else if (CutSolveFor(threads)) {
      runsChoice_.Run([&](bool shared) {
        if (shared) {
          SolveByRuns(vector, solveRuns_[threads]);
        } else {
          alone();
        }
        // The factors stay with the runs' threads through a few solves alone that try that way again.
        if (shared || runsChoice_.Shares()) solvedByRunsOf_ = threads;
      });
    } else {
      alone();
    }
  }

  // With the loops or the list, which then leaves the permutations to these loops of their own.
  [[gnu::noinline]] void SolveAlone(T* vector) {
    Permute(lu.vector.data(), vector, lu.rowEquation);
    if (solve_.Mode() == MatrixMode::kLoops) {
      lu.Solve();
    } else {
      solve_.Run();
    }
    Permute(vector, lu.vector.data(), lu.pattern->columnEquation, true);
  }

  // Each block takes in its rows of the right-hand side on the thread that solves it, and gives back its part of the
  // solution there when no other block reads those places.
  void SolveShared(T* vector) {
    const std::vector<int>& columnEquation = lu.pattern->columnEquation;
    for (const std::vector<std::vector<int>>& level : levels_) {
      const std::vector<UnrolledRoutine<T>>* routines =
          levelSolves_.empty() ? nullptr : &levelSolves_[&level - levels_.data()];
      const auto job = [&](int number) { SolveJob(level[number], routines ? &(*routines)[number] : nullptr, vector); };
      if (level.size() == 1) {
        job(0);
      } else {
        threads_.run(static_cast<int>(level.size()), job);
      }
    }
    for (const int k : keptBack_) vector[columnEquation[k]] = lu.vector[k];
  }

  // One job of a level of the shared solve: its blocks, by their routine if it has one.
  void SolveJob(std::span<const int> blocks, const UnrolledRoutine<T>* routine, T* vector) {
    if (routine && routine->Mode() != MatrixMode::kLoops) return routine->Run(vector);
    const std::vector<int>& columnEquation = lu.pattern->columnEquation;
    for (const int block : blocks) {
      const int first = lu.pattern->blockStart[block];
      const int end = lu.pattern->blockStart[block + 1];
      for (int k = first; k < end; ++k) lu.vector[k] = vector[lu.rowEquation[k]];
      lu.SolveBlock(block, couplingByRow_);
      if (!givesBack_[block]) continue;
      for (int k = first; k < end; ++k) vector[columnEquation[k]] = lu.vector[k];
    }
  }

  // The refactorisation and the solve of the blocks in one round, where a single level of the solve is shared: each
  // job refactors its run of blocks and solves its part of that level right after, on the thread that loaded the
  // run's elements and rows, and copies the entries of the coupling that those solves read. So the elements, the
  // factors, the right-hand side and the solution of a run stay with one processor. The run's thread refactors and
  // solves the few blocks of the levels before first, which the jobs' blocks read, and solves those of the levels
  // after at the end. Each value takes its products as in the solve alone, so the bits are those of one thread.
  struct FusedRound {
    bool planned = false;
    int level = 0;                 // Of the solve, which the jobs share.
    std::vector<int> before;       // The blocks of the levels before, in the order of the solve.
    std::vector<int> beforeColumns;
    std::vector<int> after;        // Those of the levels after.
    ColumnPattern copies;          // The coupling's entries that each job copies, and last the run's thread.
    std::vector<T> takenIn;        // By place: the right-hand side of the blocks solved, until the factors hold.
    ShareChoices choice;
    // The unknowns that each job gives back, and last those that the run's thread does, each in ascending order; what
    // a look found at them, and at all of them.
    ColumnPattern unknownsOf;
    struct alignas(64) Found {
      std::array<int, 2> lowest;
    };
    std::vector<Found> foundBy;
    std::array<int, 2> found{};
  };

  // Lists, one a column, in their order.
  static ColumnPattern ColumnsOf(const std::vector<std::vector<int>>& lists) {
    ColumnPattern columns;
    for (const std::vector<int>& list : lists) {
      columns.rows.insert(columns.rows.end(), list.begin(), list.end());
      columns.CloseColumn();
    }
    return columns;
  }

  // From the levels of the solve, when they allow it: after Split.
  void PlanFusedRound() {
    fused_ = {};
    const int pieces = static_cast<int>(pieces_.size());
    int shared = -1;
    for (size_t level = 0; level < levels_.size(); ++level) {
      if (levels_[level].size() == 1) continue;
      if (shared >= 0 || std::ssize(levels_[level]) != pieces) return;
      shared = static_cast<int>(level);
    }
    if (shared < 0) return;
    const std::vector<int>& blockStart = lu.pattern->blockStart;
    const auto work = [&](int block) {
      return blockStart[block + 1] - blockStart[block] + lu.lower.Begin(blockStart[block + 1]) -
             lu.lower.Begin(blockStart[block]) + lu.upper.Begin(blockStart[block + 1]) - lu.upper.Begin(blockStart[block]);
    };
    long total = 0, before = 0;
    for (int block = 0; block + 1 < std::ssize(blockStart); ++block) total += work(block);
    for (int level = 0; level < shared; ++level) {
      for (const int block : levels_[level][0]) before += work(block);
    }
    // The run's thread does the levels before alone while the helpers wait: no more than a job's share.
    if (before * pieces > total) return;
    fused_.level = shared;
    for (int level = 0; level < std::ssize(levels_); ++level) {
      if (level == shared) continue;
      std::vector<int>& blocks = level < shared ? fused_.before : fused_.after;
      blocks.insert(blocks.end(), levels_[level][0].begin(), levels_[level][0].end());
    }
    for (const int block : fused_.before) {
      for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) fused_.beforeColumns.push_back(k);
    }
    // An entry is read where the block of its row is solved, or for a partial where the block of its column is.
    std::vector<int> jobOfBlock(blockStart.size() - 1, pieces);
    for (int job = 0; job < pieces; ++job) {
      for (const int block : levels_[shared][job]) jobOfBlock[block] = job;
    }
    std::vector<int> blockOf(lu.Size());
    for (int block = 0; block + 1 < std::ssize(blockStart); ++block) {
      std::fill(blockOf.begin() + blockStart[block], blockOf.begin() + blockStart[block + 1], block);
    }
    std::vector<std::vector<int>> copies(pieces + 1);
    for (int k = 0; k < lu.Size(); ++k) {
      for (int entry = lu.coupling.Begin(k); entry < lu.coupling.End(k); ++entry) {
        const bool partial = !lu.partials.Empty() && lu.partials.grouped[entry];
        copies[jobOfBlock[blockOf[partial ? k : lu.coupling.rows[entry]]]].push_back(entry);
      }
    }
    fused_.copies = ColumnsOf(copies);
    fused_.takenIn.assign(lu.Size(), T(0));
    std::vector<std::vector<int>> unknowns(pieces + 1);
    for (int block = 0; block + 1 < std::ssize(blockStart); ++block) {
      std::vector<int>& of = unknowns[givesBack_[block] ? jobOfBlock[block] : pieces];
      for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) of.push_back(lu.pattern->columnEquation[k]);
    }
    for (std::vector<int>& of : unknowns) std::ranges::sort(of);
    fused_.unknownsOf = ColumnsOf(unknowns);
    fused_.foundBy.resize(pieces + 1);
    fused_.planned = true;
  }

  // Timing chooses between the round and the steps of today, the solve alone after them. Either way the vector is
  // solved when the factors hold, and left as it was when they do not.
  [[gnu::noinline]] bool RefactorAndSolve(T* vector, const SolutionLook* look) {
    bool holds = false;
    const auto steps = [&](bool fused) {
      if (fused) {
        holds = RefactorAndSolveInRound(vector, look);
        looked_ = holds && look;
        return;
      }
      holds = RefactorPieces();
      if (!holds) return;
      if (solve_.Mode() == MatrixMode::kMachineCode) {
        solve_.Run(vector);
      } else {
        SolveAlone(vector);
      }
    };
    if (threads_.alwaysShare) {
      steps(true);
    } else {
      fused_.choice.Run(Threads(), steps);
    }
    if (!holds) return false;
    // The next Solve, which the shared way takes after this, ends there.
    solvedInto_ = vector;
    refactoredShared_ = true;
    return true;
  }

  bool RefactorAndSolveInRound(T* vector, const SolutionLook* look) {
    const int pieces = static_cast<int>(pieces_.size());
    const std::vector<int>& blockStart = lu.pattern->blockStart;
    const std::vector<int>& columnEquation = lu.pattern->columnEquation;
    T* takenIn = fused_.takenIn.data();
    const auto copy = [&](int job) {
      for (const int entry : fused_.copies.Rows(job)) {
        lu.coupling.values[entry] = ScalarTraits<T>::Read(lu.couplingElements[entry]);
      }
    };
    const auto keep = [&](int block) {
      for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) takenIn[k] = vector[lu.rowEquation[k]];
    };
    const auto solveAlone = [&](const std::vector<int>& blocks) {
      SolveJob(blocks, nullptr, vector);
    };
    copy(pieces);
    lu.RefactorColumnsWith(fused_.beforeColumns, lu.column.data());
    for (const int block : fused_.before) keep(block);
    solveAlone(fused_.before);
    const std::vector<std::vector<int>>& level = levels_[fused_.level];
    const std::vector<UnrolledRoutine<T>>* routines = levelSolves_.empty() ? nullptr : &levelSolves_[fused_.level];
    threads_.run(pieces, [&](int number) {
      Piece& piece = pieces_[number];
      copy(number);
      RefactorPieceBlocks(piece);
      // What the run's thread reads after the round is written only where it changed, so that its lines stay in
      // that thread's cache from one round to the next.
      const bool resolved = lu.PivotsAreResolved(piece.firstUnguarded, piece.endUnguarded);
      if (piece.resolved != resolved) piece.resolved = resolved;
      for (const int block : level[number]) keep(block);
      SolveJob(level[number], routines ? &(*routines)[number] : nullptr, vector);
      if (look) {
        const std::array<int, 2> lowest = (*look)(fused_.unknownsOf.Rows(number));
        if (fused_.foundBy[number].lowest != lowest) fused_.foundBy[number].lowest = lowest;
      }
    });
    if (!(lu.Growth() <= lu.growthLimit && std::ranges::all_of(pieces_, &Piece::resolved))) {
      // The places that the blocks solved gave back are among those that they took in.
      const auto restore = [&](int block) {
        for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) vector[lu.rowEquation[k]] = takenIn[k];
      };
      for (const int block : fused_.before) restore(block);
      for (const std::vector<int>& job : level) {
        for (const int block : job) restore(block);
      }
      return false;
    }
    solveAlone(fused_.after);
    for (const int k : keptBack_) vector[columnEquation[k]] = lu.vector[k];
    ++solvedInRounds_;
    if (look) {
      fused_.foundBy[pieces].lowest = (*look)(fused_.unknownsOf.Rows(pieces));
      // The lowest of each, in any order of the jobs.
      fused_.found = {};
      for (const auto& [lowest] : fused_.foundBy) {
        for (int test = 0; test < 2; ++test) {
          int& found = fused_.found[test];
          if (lowest[test] != 0 && (found == 0 || lowest[test] < found)) found = lowest[test];
        }
      }
    }
    return true;
  }

  // The runs of each number of threads are cut once for the pivots, as the loads' timing tries one count after another,
  // at the first solve that may share them. A circuit refactored at every solve pays at every solve for the copies of
  // the gathered values, which the timing's trials weigh. False while the solve is not to be shared.
  [[gnu::noinline]] bool CutSolveFor(int threads) {
    if (std::ssize(solveRuns_) <= threads) solveRuns_.resize(threads + 1);
    SharedSolve& shared = solveRuns_[threads];
    if (shared.cut.threads == threads) return shared.pays;
    shared.cut = CutSolve(lu, threads);
    // A chain of columns, as a ladder's, leaves all the work to one thread.
    shared.pays = std::ranges::count_if(shared.cut.tasksOf, [](const auto& tasks) { return !tasks.empty(); }) > 1;
    shared.lower.resize(shared.cut.lowerByRow.rows.size());
    shared.upper.resize(shared.cut.upperByRow.rows.size());
    const size_t tasks = shared.cut.tasks.size();
    shared.copiedAt.assign(tasks, refactorisations_ - 1);
    shared.taken = std::vector<std::atomic<uint32_t>>(tasks);
    shared.done = std::vector<std::atomic<uint32_t>>(tasks);
    shared.stacks.resize(threads);
    const size_t refactorTasks = shared.cut.refactorTasks.size();
    shared.runTaken = std::vector<std::atomic<uint32_t>>(refactorTasks);
    shared.runDone = std::vector<std::atomic<uint32_t>>(refactorTasks);
    shared.runGrowth.assign(refactorTasks, 0);
    if (std::ssize(couplingByRow_.start) != lu.Size() + 1) couplingByRow_ = lu.CouplingByRow();
    return shared.pays;
  }

  // The run's thread solves the blocks after the shared one first, and those before it last. In between every thread
  // takes its own tasks, and then any that no thread has taken, in the order of SolveRuns::order. The forward substitution of a run
  // takes in its rows of the right-hand side, and its backward substitution gives back its solution; it waits for the
  // runs that take in the places that it writes. The other blocks give back theirs at the end.
  void SolveByRuns(T* vector, SharedSolve& shared) {
    const SolveRuns& cut = shared.cut;
    const std::vector<int>& columnEquation = lu.pattern->columnEquation;
    const std::vector<int>& blockStart = lu.pattern->blockStart;
    const int first = blockStart[cut.block], end = blockStart[cut.block + 1];
    const auto takeIn = [&](int from, int to) {
      for (int k = from; k < to; ++k) lu.vector[k] = vector[lu.rowEquation[k]];
    };
    takeIn(0, first);
    takeIn(end, lu.Size());
    for (int block = static_cast<int>(blockStart.size()) - 2; block > cut.block; --block) {
      lu.SolveBlock(block, couplingByRow_);
    }
    if (++shared.use == 0) ++shared.use;
    const auto work = [&](int number) {
      const auto [step, from, to] = cut.tasks[number];
      const bool stale = shared.copiedAt[number] != refactorisations_;
      shared.copiedAt[number] = refactorisations_;
      switch (step) {
        case SolveRuns::Step::kGatherForward:
          takeIn(from, to);
          if (stale) CopyByRow(lu.lower, cut.lowerByRow, from, to, shared.lower.data());
          lu.GatherForward(from, to, cut.lowerByRow, shared.lower.data(), couplingByRow_);
          break;
        case SolveRuns::Step::kForward: lu.SubstituteRunForward(from, to); break;
        case SolveRuns::Step::kGatherBackward:
          if (stale) CopyByRow(lu.upper, cut.upperByRow, from, to, shared.upper.data());
          lu.GatherBackward(from, to, cut.upperByRow, shared.upper.data());
          break;
        case SolveRuns::Step::kBackward:
          lu.SubstituteRunBackward(from, to);
          for (int k = from; k < to; ++k) vector[columnEquation[k]] = lu.vector[k];
          break;
      }
    };
    const auto job = [&](int thread) {
      TakeTasks(cut.tasksOf[thread], cut.order, cut.waits, shared.taken, shared.done, shared.use, shared.stacks[thread],
                work);
    };
    RunOnRunsThreads(cut.threads, job);
    lu.FormPartials(cut.block);
    for (int block = cut.block - 1; block >= 0; --block) lu.SolveBlock(block, couplingByRow_);
    for (int k = 0; k < first; ++k) vector[columnEquation[k]] = lu.vector[k];
    for (int k = end; k < lu.Size(); ++k) vector[columnEquation[k]] = lu.vector[k];
  }

  // Refactored on the run's thread alone, the block would take each line of the factors back from the thread that
  // solves its run. So each thread refactors its own runs, and then any run that no thread has taken, as the solve
  // takes them, each after the runs that hold the sources of its columns; every column takes its products as on one
  // thread.
  // The run's thread refactors the other blocks first. Returns whether the growth is within its limit and the pivots
  // are resolved.
  bool RefactorByRuns(SharedSolve& shared) {
    ++refactoredByRuns_;
    const SolveRuns& cut = shared.cut;
    const std::vector<int>& blockStart = lu.pattern->blockStart;
    const int first = blockStart[cut.block], end = blockStart[cut.block + 1];
    if (std::ssize(columnOrder_) != lu.Size()) {
      columnOrder_.resize(lu.Size());
      std::iota(columnOrder_.begin(), columnOrder_.end(), 0);
    }
    const std::span<const int> columns(columnOrder_);
    lu.CopyCoupling();
    typename PivotedFactors<T>::Real growth = lu.RefactorColumnsWith(columns.first(first), lu.column.data());
    growth += lu.RefactorColumnsWith(columns.subspan(end), lu.column.data());
    if (std::ssize(workers_) < cut.threads) workers_.resize(cut.threads);
    for (Worker& worker : workers_) {
      if (std::ssize(worker.scratch) != lu.Size()) worker.scratch.assign(lu.Size(), T(0));
    }
    if (++shared.refactorUse == 0) ++shared.refactorUse;
    const auto job = [&](int thread) {
      Worker& worker = workers_[thread];
      const auto work = [&](int task) {
        const auto [step, run, from, to] = cut.refactorTasks[task];
        const std::span<const int> taken = columns.subspan(from, to - from);
        switch (step) {
          case SolveRuns::RefactorStep::kWhole:
            shared.runGrowth[task] = lu.RefactorColumnsWith(taken, worker.scratch.data());
            break;
          case SolveRuns::RefactorStep::kBefore:
            lu.TakeSourcesBefore(cut.runStart[run], taken, worker.scratch.data());
            break;
          case SolveRuns::RefactorStep::kOwn:
            shared.runGrowth[task] = lu.RefactorColumnsFrom(cut.runStart[run], taken, worker.scratch.data());
            break;
        }
      };
      TakeTasks(cut.refactorTasksOf[thread], cut.refactorOrder, cut.refactorWaits,
                shared.runTaken, shared.runDone, shared.refactorUse, worker.taken, work);
    };
    RunOnRunsThreads(cut.threads, job);
    for (const auto run : shared.runGrowth) growth += run;
    return lu.GrowthIsWithinLimit(growth) && lu.PivotsAreResolved();
  }

  // The values of the entries that the rows from `first` up to `end` gather, in their order, where their thread reads
  // them from its own cache.
  static void CopyByRow(const SparseColumns<T>& factors, const SparseColumns<int>& byRow, int first, int end, T* to) {
    for (int entry = byRow.Begin(first); entry < byRow.Begin(end); ++entry)
      to[entry] = factors.values[byRow.values[entry]];
  }

  // A matrix in one piece that no thread shares; false when the pivots no longer serve.
  [[gnu::always_inline]] bool RefactorTheOnePiece() {
    const Piece& piece = pieces_[0];
    RefactorPiece(piece, 0, 1);
    return lu.PivotsAreResolved(piece.firstUnguarded, piece.endUnguarded) && lu.Growth() <= lu.growthLimit;
  }

  // Piece `number` of `pieces`, which copies its share of the coupling unless its routine copies all of it.
  [[gnu::always_inline]] void RefactorPiece(const Piece& piece, int number, int pieces) {
    if (!piece.copiesCoupling) {
      if (pieces == 1) {
        lu.CopyCoupling();
      } else {
        lu.CopyCoupling(number, pieces);
      }
    }
    RefactorPieceBlocks(piece);
  }

  // Its blocks alone, which read nothing of the coupling.
  [[gnu::always_inline]] void RefactorPieceBlocks(const Piece& piece) {
    if (piece.refactor.Mode() == MatrixMode::kLoops) {
      lu.RefactorBlocks(piece.firstBlock, piece.endBlock);
      return;
    }
    piece.refactor.Run();
    if (!piece.loopColumns.empty()) lu.RefactorColumns(piece.loopColumns);
  }

  // to[k] = from[places[k]], or to[places[k]] = from[k] with `scatter`. The right-hand side comes from the loads of
  // every thread, and its lines lie in their caches: they are asked for some way ahead, to be written, so that they
  // arrive together and need not be taken over again when the solution is written back.
  [[gnu::always_inline]] static void Permute(T* __restrict to, const T* __restrict from, const std::vector<int>& places,
                                             bool scatter = false) {
    constexpr int kAhead = 32;
    const int size = static_cast<int>(places.size());
    const int* place = places.data();
    int k = 0;
    if (scatter) {
      for (; k + kAhead < size; ++k) {
        __builtin_prefetch(&to[place[k + kAhead]], 1);
        to[place[k]] = from[k];
      }
      for (; k < size; ++k) to[place[k]] = from[k];
    } else {
      for (; k + kAhead < size; ++k) {
        __builtin_prefetch(&from[place[k + kAhead]], 1);
        to[k] = from[place[k]];
      }
      for (; k < size; ++k) to[k] = from[place[k]];
    }
  }

  struct Worker {
    std::vector<T> scratch;  // Zero between columns.
    std::vector<std::pair<int, int>> taken;
  };

  // Each thread refactors its part of every level of chunks, in their order, and then any chunk that no thread has
  // taken. A chunk is taken once, and refactored after the chunks that it waits for. Returns whether the growth is
  // within its limit.
  bool RefactorByColumns() {
    const int jobs = Threads();
    if (std::ssize(workers_) < jobs) workers_.resize(jobs);
    for (Worker& worker : workers_) {
      if (std::ssize(worker.scratch) != lu.Size()) worker.scratch.assign(lu.Size(), T(0));
    }
    if (++use_ == 0) ++use_;
    const int chunks = schedule_.Chunks();
    const std::vector<int>& levelStart = schedule_.levelStart;
    threads_.run(jobs, [&](int job) {
      lu.CopyCoupling(job, jobs);
      // The first job, which starts at once, has the chunk of a narrow level.
      const int part = jobs - 1 - job;
      for (size_t level = 0; level + 1 < levelStart.size(); ++level) {
        const int first = levelStart[level];
        const int count = levelStart[level + 1] - first;
        for (int chunk = first + count * part / jobs; chunk < first + count * (part + 1) / jobs; ++chunk) {
          TakeChunk(chunk, workers_[job]);
        }
      }
      for (int chunk = 0; chunk < chunks; ++chunk) TakeChunk(chunk, workers_[job]);
    });
    typename PivotedFactors<T>::Real growth = 0;
    for (const auto chunk : chunkGrowth_) growth += chunk;
    return lu.GrowthIsWithinLimit(growth);
  }

  // Refactors a chunk unless another thread has taken it, after the chunks that it waits for.
  void TakeChunk(int first, Worker& worker) {
    TakeTask(first, schedule_.waits, chunkTaken_, chunkDone_, use_, worker.taken, [&](int chunk) {
      chunkGrowth_[chunk] = lu.RefactorColumnsWith(schedule_.chunks.Rows(chunk), worker.scratch.data());
    });
  }

  // Does a task unless another thread has taken it, after the tasks that it waits for: those that no thread has
  // taken first, by this thread, and then those that others have taken. A thread waits only for a task of a lower
  // number than every task that it has taken and not finished, so no two threads wait for each other. `taken` and
  // `done` hold, for each task, the use in which it was taken and done last; `stack` is the thread's scratch.
  // One thread's part of a solve or refactorisation by runs: its own tasks, then any that no thread has taken, in
  // `order`.
  static void TakeTasks(std::span<const int> own, std::span<const int> order, const ColumnPattern& waits,
                        std::vector<std::atomic<uint32_t>>& taken, std::vector<std::atomic<uint32_t>>& done, uint32_t use,
                        std::vector<std::pair<int, int>>& stack, const auto& work) {
    for (const int task : own) TakeTask(task, waits, taken, done, use, stack, work);
    for (const int task : order) TakeTask(task, waits, taken, done, use, stack, work);
  }
  // The runs were cut for so many threads: on all that the team may have, where it can say.
  void RunOnRunsThreads(int threads, const std::function<void(int)>& job) {
    if (threads_.runWidely) {
      threads_.runWidely(threads, job);
    } else {
      threads_.run(threads, job);
    }
  }
  static void TakeTask(int first, const ColumnPattern& waits, std::vector<std::atomic<uint32_t>>& taken,
                       std::vector<std::atomic<uint32_t>>& done, uint32_t use, std::vector<std::pair<int, int>>& stack,
                       const auto& work) {
    if (taken[first].load(std::memory_order_relaxed) == use ||
        taken[first].exchange(use, std::memory_order_acquire) == use) {
      return;
    }
    stack.assign(1, {first, 0});  // Each task with the next of its waits.
    while (!stack.empty()) {
      const int task = stack.back().first;
      const std::span<const int> before = waits.Rows(task);
      int& next = stack.back().second;
      for (; next < std::ssize(before); ++next) {
        std::atomic<uint32_t>& finished = done[before[next]];
        if (finished.load(std::memory_order_acquire) == use) continue;
        if (taken[before[next]].exchange(use, std::memory_order_acquire) != use) break;
        for (int spin = 0; finished.load(std::memory_order_acquire) != use; ++spin) {
          if (spin < kSpinsBeforeYielding) {
            __builtin_ia32_pause();
          } else {
            std::this_thread::yield();
          }
        }
      }
      if (next < std::ssize(before)) {
        stack.emplace_back(before[next++], 0);
        continue;
      }
      work(task);
      done[task].store(use, std::memory_order_release);
      stack.pop_back();
    }
  }

  void Split() {
    std::vector<int> starts = SplitRefactorization(lu, threads_.runs ? threads_.runs() : 0);
    const std::vector<int>& blockStart = lu.pattern->blockStart;
    // Without threads to share them, runs would only cut the refactorisation into routines that each pay for the
    // calls and the loop of copying their part of the coupling: one takes all the blocks where its list can take
    // every column, and copies the coupling itself.
    const int blocks = static_cast<int>(blockStart.size()) - 1;
    if (!threads_.count && starts.size() > 2) {
      ChooseListableColumns(lu, 0, blocks);
      if (std::ranges::all_of(lu.listable, [](char listable) { return listable != 0; })) starts = {0, blocks};
    }
    const auto unguardedBefore = [&](int block) {
      const auto& pivots = lu.unguardedPivots;
      const auto found = std::ranges::lower_bound(pivots, blockStart[block], {}, &LuFactors<T>::UnguardedPivot::column);
      return static_cast<int>(found - pivots.begin());
    };
    for (size_t run = 0; run + 1 < starts.size(); ++run) {
      pieces_.push_back({.firstBlock = starts[run],
                         .endBlock = starts[run + 1],
                         .firstUnguarded = unguardedBefore(starts[run]),
                         .endUnguarded = unguardedBefore(starts[run + 1])});
      ChooseListableColumns(lu, starts[run], starts[run + 1]);
    }
    if (pieces_.size() == 1) {
      sharesSolve_ = threads_.count && MayShareSolve(lu);
      return;
    }
    levels_ = SplitSolve(lu, starts);
    if (levels_.empty()) return;
    sharesSolve_ = true;
    couplingByRow_ = lu.CouplingByRow();
    FindBlocksThatGiveBack();
    PlanFusedRound();
  }

  // A block whose places of the solution are those of the right-hand side that it takes in gives its solution back
  // as soon as it is solved: no other block takes in from those places. The others wait until every block has
  // taken in its part.
  void FindBlocksThatGiveBack() {
    const std::vector<int>& blockStart = lu.pattern->blockStart;
    givesBack_.assign(blockStart.size() - 1, false);
    keptBack_.clear();
    std::vector<int> rows, columns;
    for (size_t block = 0; block + 1 < blockStart.size(); ++block) {
      const int first = blockStart[block], end = blockStart[block + 1];
      rows.assign(lu.rowEquation.begin() + first, lu.rowEquation.begin() + end);
      columns.assign(lu.pattern->columnEquation.begin() + first, lu.pattern->columnEquation.begin() + end);
      std::ranges::sort(rows);
      std::ranges::sort(columns);
      givesBack_[block] = rows == columns;
      for (int k = first; k < end && !givesBack_[block]; ++k) keptBack_.push_back(k);
    }
  }

  // When there are threads to share it.
  void Schedule() {
    scheduled_ = true;
    schedule_ = ScheduleColumns(lu);
    chunkTaken_ = std::vector<std::atomic<uint32_t>>(schedule_.Chunks());
    chunkDone_ = std::vector<std::atomic<uint32_t>>(schedule_.Chunks());
    chunkGrowth_.assign(schedule_.Chunks(), 0);
  }

  MatrixThreads threads_;
  bool refactoredOnPivots_ = false;
  bool straight_ = false;  // One piece, and no threads to share it.
  ShareChoices refactorChoice_;
  ShareChoices solveChoice_;
  ReviewedShareChoice runsChoice_;  // Of the solve by runs.
  CompileClock refactorClock_;
  CompileClock solveClock_;
  UnrolledRoutine<T> solve_;
  // A part of the whole solve that a thread makes has at least about this many operations and products.
  static constexpr size_t kStepsOfASolvePart = 2000;
  std::vector<Piece> pieces_;
  // A thread that waits for a chunk gives up its processor after this many rounds, for one that the system has
  // descheduled.
  static constexpr int kSpinsBeforeYielding = 2000;
  // The columns of a single piece in chunks for the threads, and the use of the refactorisation in which each chunk
  // was taken and done last.
  bool scheduled_ = false;
  ColumnSchedule schedule_;
  std::vector<std::atomic<uint32_t>> chunkTaken_;
  std::vector<std::atomic<uint32_t>> chunkDone_;
  std::vector<typename PivotedFactors<T>::Real> chunkGrowth_;
  uint32_t use_ = 0;
  std::vector<Worker> workers_;  // Of each job.
  // Whether the threads may share the solve: by its independent blocks, or by runs of a single block's columns.
  bool sharesSolve_ = false;
  std::vector<SharedSolve> solveRuns_;  // By the number of threads.
  // The threads whose runs the last solve was shared by, if it was or if the timing keeps that way.
  int solvedByRunsOf_ = 0;
  std::vector<int> columnOrder_;  // Every column, in order.
  long refactoredByRuns_ = 0;
  long solvedInRounds_ = 0;
  uint32_t refactorisations_ = 0;  // Since the threads could share the solve.
  // The blocks that may be solved at once, level after level, in the jobs of the threads.
  std::vector<std::vector<std::vector<int>>> levels_;
  FusedRound fused_;
  T* solvedInto_ = nullptr;  // By the last refactorisation, for the Solve that follows it.
  bool looked_ = false;  // The last refactorisation took the look that it was given.
  SparseColumns<int> couplingByRow_;
  // By block, and the places that wait for the end: see FindBlocksThatGiveBack.
  std::vector<char> givesBack_;
  std::vector<int> keptBack_;
  std::vector<std::vector<UnrolledRoutine<T>>> levelSolves_;  // For each job of each level, once the solve is compiled.
  // The blocks' solve is shared only after a shared refactorisation: its jobs go to the threads that refactored their
  // blocks, which then find the factors in their caches. After a refactorisation alone they would fetch them all from
  // the run's thread, so the timing's trials of the solve are made on shared refactorisations too.
  bool refactoredShared_ = false;
};

// A sweep has too few frequencies to pay for compiling, so complex values always take the loops.
template <class T>
class ComplexSolver : public PivotedFactors<std::complex<T>> {
 public:
  using PivotedFactors<std::complex<T>>::lu;

  bool Refactor() { return lu.Refactor() <= lu.growthLimit; }

  void Solve(T* real, T* imag) {
    Gather(lu.rowEquation, real, imag);
    lu.Solve();
    Scatter(lu.pattern->columnEquation, real, imag);
  }

  void SolveTransposed(T* real, T* imag) {
    Gather(lu.pattern->columnEquation, real, imag);
    lu.SolveTransposed();
    Scatter(lu.rowEquation, real, imag);
  }

 private:
  void Gather(const std::vector<int>& equations, const T* real, const T* imag) {
    for (size_t k = 0; k < equations.size(); ++k) lu.vector[k] = {real[equations[k]], imag[equations[k]]};
  }

  void Scatter(const std::vector<int>& equations, T* real, T* imag) const {
    for (size_t k = 0; k < equations.size(); ++k) {
      real[equations[k]] = lu.vector[k].real();
      imag[equations[k]] = lu.vector[k].imag();
    }
    real[0] = imag[0] = 0;
  }
};

}  // namespace orvane
