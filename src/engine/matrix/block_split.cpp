#include "engine/matrix/block_split.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <utility>

namespace orvane {
namespace {

// A thread is handed its work in about a microsecond, which pays for this many steps of the factors: a product, or an
// entry written.
constexpr long kLeastWorkPerJob = 1000;
constexpr int kMostJobs = 64;
// Less than this is refactored faster by one thread than by several, whose columns wait for each other's.
constexpr long kLeastWorkToSchedule = 32 * kLeastWorkPerJob;
// The columns of a single block are cut into this many ranges of equal work, each of which is a thread's for the
// columns that need none of the others. Fewer ranges leave more columns local, more share out better.
constexpr int kColumnRanges = 16;
// The entries of L and U from which the solve of one block is shared: below this, a solve reads its factors from
// the caches of its own processor in less time than the threads take to hand its rounds over.
constexpr long kLeastEntriesToShareSolve = 100'000;
// How much more than its share of a branch's work a thread may have before the largest subtree of the branch is cut
// into its children, and its root left to the trunk.
constexpr double kMostImbalance = 1.15;
// The entries that a slice of a run's gathering takes at least, so that handing it to another thread pays.
constexpr long kLeastGatherPerSlice = 2000;
// The least products of the sources before a run for each slice of its columns that takes them apart.
constexpr long kLeastRefactorPerSlice = 50'000;

// Cuts the work of a list of items into at most kMostJobs runs of about equal work, or into `wanted` runs where there
// is enough to share at all. Returns the first item of each run, and then the end. One item that holds half the work
// leaves nothing to share.
std::vector<int> CutIntoRuns(const std::vector<long>& work, int wanted = 0) {
  long total = 0;
  for (const long item : work) total += item;
  const long largest = work.empty() ? 0 : std::ranges::max(work);
  const long most = std::min<long>(kMostJobs, std::ssize(work));
  long runs = 2 * largest > total ? 1 : std::clamp<long>(total / kLeastWorkPerJob, 1, most);
  if (runs > 1 && wanted > 1) runs = std::min<long>(wanted, most);
  std::vector<int> starts = {0};
  long done = 0;
  for (int item = 0; item < std::ssize(work); ++item) {
    if (done * runs >= total * std::ssize(starts) && item > starts.back()) starts.push_back(item);
    done += work[item];
  }
  starts.push_back(static_cast<int>(work.size()));
  return starts;
}

// The steps of refactoring a column.
template <class T>
long ColumnWork(const LuFactors<T>& lu, int k) {
  long work = 1 + lu.blockElements.Count(k) + lu.lower.Count(k) + lu.upper.Count(k);
  for (const int column : lu.upper.Rows(k)) work += lu.lower.Count(column);
  return work;
}

}  // namespace

template <class T>
std::vector<int> SplitRefactorization(const LuFactors<T>& lu, int runs) {
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  std::vector<long> work(blockStart.size() - 1);
  for (size_t block = 0; block < work.size(); ++block) {
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) work[block] += ColumnWork(lu, k);
  }
  return CutIntoRuns(work, runs);
}

template <class T>
ColumnSchedule ScheduleColumns(const LuFactors<T>& lu) {
  const int size = lu.Size();
  std::vector<long> work(size);
  std::vector<long> chain(size);  // The most work on a path of sources that ends with the column.
  long total = 0;
  long longest = 0;
  for (int k = 0; k < size; ++k) {
    work[k] = ColumnWork(lu, k);
    for (const int source : lu.upper.Rows(k)) chain[k] = std::max(chain[k], chain[source]);
    chain[k] += work[k];
    total += work[k];
    longest = std::max(longest, chain[k]);
  }
  ColumnSchedule schedule;
  if (total < kLeastWorkToSchedule || 2 * longest > total) return schedule;

  // A column whose sources, and theirs, all lie in its own range of columns is local: the ranges' local columns
  // need nothing of each other. The others go by levels: a column comes a level after the latest of its sources that
  // is not local.
  std::vector<int> range(size);
  std::vector<char> local(size);
  std::vector<int> level(size);
  std::vector<std::vector<int>> members(kColumnRanges + 1);  // The local columns of each range, then each level.
  long done = 0;
  for (int k = 0; k < size; ++k) {
    range[k] = static_cast<int>(done * kColumnRanges / total);
    done += work[k];
    local[k] = std::ranges::all_of(lu.upper.Rows(k), [&](int j) { return local[j] && range[j] == range[k]; });
    if (local[k]) {
      members[range[k]].push_back(k);
      continue;
    }
    for (const int source : lu.upper.Rows(k)) {
      if (!local[source]) level[k] = std::max(level[k], level[source] + 1);
    }
    if (kColumnRanges + level[k] >= std::ssize(members)) members.resize(kColumnRanges + level[k] + 1);
    members[kColumnRanges + level[k]].push_back(k);
  }

  std::vector<int> chunkOf(size);
  std::vector<int> seen;  // The last chunk that named each chunk, which names itself.
  int chunk = -1;
  // Adds a chunk, or more columns to the one in hand.
  const auto add = [&](std::span<const int> columns, bool open) {
    if (!open) {
      chunk = schedule.Chunks();
      seen.push_back(chunk);
    }
    for (const int k : columns) {
      chunkOf[k] = chunk;
      schedule.chunks.rows.push_back(k);
      for (const int source : lu.upper.Rows(k)) {
        if (std::exchange(seen[chunkOf[source]], chunk) != chunk) schedule.waits.rows.push_back(chunkOf[source]);
      }
    }
  };
  const auto close = [&] {
    // Any order of a chunk's columns in which each comes after its sources will do: that of the columns keeps the
    // factors of its sources nearest in the caches.
    std::sort(schedule.chunks.rows.begin() + schedule.chunks.start.back(), schedule.chunks.rows.end());
    schedule.chunks.CloseColumn();
    schedule.waits.CloseColumn();
  };
  schedule.levelStart.push_back(0);
  for (int r = 0; r < kColumnRanges; ++r) {
    if (members[r].empty()) continue;
    add(members[r], false);
    close();
  }
  // A level of a single chunk is added to the chunk before it when that is the only one of its level too: a chain of
  // narrow levels stays on one thread, in its cache, instead of passing from thread to thread.
  bool open = false;
  for (auto columns = members.begin() + kColumnRanges; columns != members.end(); ++columns) {
    if (columns->empty()) continue;
    std::vector<long> levelWork;
    for (const int k : *columns) levelWork.push_back(work[k]);
    const std::vector<int> starts = CutIntoRuns(levelWork);
    const bool single = starts.size() == 2;
    if (open && !single) {
      close();
      open = false;
    }
    if (!open) schedule.levelStart.push_back(schedule.Chunks());
    for (size_t run = 0; run + 1 < starts.size(); ++run) {
      add(std::span(*columns).subspan(starts[run], starts[run + 1] - starts[run]), open);
      open = single;
      if (!open) close();
    }
  }
  if (open) close();
  schedule.levelStart.push_back(schedule.Chunks());
  return schedule;
}

template <class T>
SolveLevels SplitSolve(const LuFactors<T>& lu, const std::vector<int>& runStarts) {
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  const int blocks = static_cast<int>(blockStart.size()) - 1;
  std::vector<int> blockOfRow(lu.Size());
  std::vector<long> work(blocks);
  for (int block = 0; block < blocks; ++block) {
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) {
      blockOfRow[k] = block;
      work[block] += 1 + lu.lower.Count(k) + lu.upper.Count(k);
    }
  }
  // A block comes after the blocks that it takes from, which lie after it.
  std::vector<int> level(blocks);
  int levels = 0;
  for (int block = blocks - 1; block >= 0; --block) {
    for (int entry = lu.coupling.Begin(blockStart[block]); entry < lu.coupling.Begin(blockStart[block + 1]); ++entry) {
      const int target = blockOfRow[lu.coupling.rows[entry]];
      level[target] = std::max(level[target], level[block] + 1);
      ++work[target];
    }
    levels = std::max(levels, level[block] + 1);
  }

  SolveLevels split(levels);
  long total = 0;
  for (int block = blocks - 1; block >= 0; --block) total += work[block];
  if (total < 2 * kLeastWorkPerJob) return {};
  const int runs = std::max(1, static_cast<int>(runStarts.size()) - 1);
  for (int block = blocks - 1; block >= 0; --block) {
    std::vector<std::vector<int>>& jobs = split[level[block]];
    jobs.resize(runs);
    const int run = static_cast<int>(std::ranges::upper_bound(runStarts, block) - runStarts.begin()) - 1;
    jobs[std::clamp(run, 0, runs - 1)].push_back(block);
  }
  for (std::vector<std::vector<int>>& jobs : split) {
    if (std::ranges::count_if(jobs, [](const std::vector<int>& job) { return !job.empty(); }) > 1) continue;
    std::vector<int> all;
    for (const std::vector<int>& job : jobs) all.insert(all.end(), job.begin(), job.end());
    jobs.assign(1, std::move(all));
  }
  return split;
}

// The block of the most columns.
template <class T>
int LargestBlock(const LuFactors<T>& lu) {
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  int largest = 0;
  for (int block = 1; block + 1 < std::ssize(blockStart); ++block) {
    if (blockStart[block + 1] - blockStart[block] > blockStart[largest + 1] - blockStart[largest]) largest = block;
  }
  return largest;
}

template <class T>
bool MayShareSolve(const LuFactors<T>& lu) {
  const int block = LargestBlock(lu);
  const int first = lu.pattern->blockStart[block], end = lu.pattern->blockStart[block + 1];
  return lu.lower.Begin(end) - lu.lower.Begin(first) + lu.upper.Begin(end) - lu.upper.Begin(first) >=
         kLeastEntriesToShareSolve;
}

namespace {

// The columns of the elimination tree, cut among threads: whole subtrees to single threads, and the roots that are
// cut away from them to the first thread of the branch that they join.
class TreeCut {
 public:
  // Of the columns from `first` up to `end`, a diagonal block.
  template <class T>
  TreeCut(const LuFactors<T>& lu, int first, int end) : work_(lu.Size()), key_(lu.Size()), owner_(lu.Size()) {
    std::vector<int> parent(lu.Size(), -1);
    childStart_.assign(lu.Size() + 1, 0);
    for (int k = first; k < end; ++k) {
      work_[k] += 1 + lu.lower.Count(k) + lu.upper.Count(k);
      if (lu.lower.Count(k) == 0) continue;
      parent[k] = lu.lower.rows[lu.lower.Begin(k)];
      work_[parent[k]] += work_[k];
      ++childStart_[parent[k] + 1];
    }
    for (int k = 0; k < lu.Size(); ++k) childStart_[k + 1] += childStart_[k];
    children_.resize(childStart_.back());
    std::vector<int> next(childStart_.begin(), childStart_.end() - 1);
    for (int k = first; k < end; ++k) {
      if (parent[k] >= 0) {
        children_[next[parent[k]]++] = k;
      } else {
        roots_.push_back(k);
      }
    }
  }

  void Cut(int threads) { Share(roots_, 0, threads); }

  // Columns of the same key and owner that follow each other form a run.
  int Key(int k) const { return key_[k]; }
  int Owner(int k) const { return owner_[k]; }

 private:
  // The subtrees of `items` among the threads from `first` up to `end`: halved in proportion to their work while the
  // halves come out even enough, else the largest is cut.
  void Share(std::vector<int> items, int first, int end) {
    while (!items.empty()) {
      if (end - first == 1) {
        for (const int root : items) Give(root, first);
        return;
      }
      std::ranges::sort(items, [&](int a, int b) { return work_[a] > work_[b]; });
      if (items.size() > 1) {
        const long lowThreads = (end - first) / 2;
        const long highThreads = end - first - lowThreads;
        std::vector<int> low, high;
        long lowWork = 0, highWork = 0;
        for (const int root : items) {
          if (lowWork * highThreads <= highWork * lowThreads) {
            low.push_back(root);
            lowWork += work_[root];
          } else {
            high.push_back(root);
            highWork += work_[root];
          }
        }
        const double share = static_cast<double>(lowWork + highWork) / (end - first);
        if (std::max(static_cast<double>(lowWork) / lowThreads, static_cast<double>(highWork) / highThreads) <=
            kMostImbalance * share) {
          Share(std::move(low), first, first + lowThreads);
          Share(std::move(high), first + lowThreads, end);
          return;
        }
      }
      const int cut = items.front();
      key_[cut] = -1 - (first * (kMostThreads + 1) + end);
      owner_[cut] = first;
      items.erase(items.begin());
      items.insert(items.end(), children_.begin() + childStart_[cut], children_.begin() + childStart_[cut + 1]);
    }
  }

  // The subtree of `root`, to one thread.
  void Give(int root, int thread) {
    const int group = groups_++;
    std::vector<int> stack = {root};
    while (!stack.empty()) {
      const int k = stack.back();
      stack.pop_back();
      key_[k] = group;
      owner_[k] = thread;
      stack.insert(stack.end(), children_.begin() + childStart_[k], children_.begin() + childStart_[k + 1]);
    }
  }

  static constexpr int kMostThreads = 64;  // Of a run, in its key.

  std::vector<long> work_;  // Of each column's subtree.
  std::vector<int> childStart_;
  std::vector<int> children_;
  std::vector<int> roots_;
  std::vector<int> key_;  // A subtree's own number, or (negative) the branch at which it was cut away.
  std::vector<int> owner_;
  int groups_ = 0;
};

// Of each row, the entries of `factors` in the columns of other runs, in the order in which the columns are taken.
// `runOf` is -1 outside the block from `first` up to `end`.
template <class Scalar>
SparseColumns<int> ByRowFromOtherRuns(const SparseColumns<Scalar>& factors, const std::vector<int>& runOf, int first,
                                      int end, bool descending) {
  const int size = static_cast<int>(runOf.size());
  SparseColumns<int> byRow;
  byRow.start.assign(size + 1, 0);
  for (int k = first; k < end; ++k) {
    for (const int row : factors.Rows(k)) byRow.start[row + 1] += runOf[row] != runOf[k];
  }
  for (int row = 0; row < size; ++row) byRow.start[row + 1] += byRow.start[row];
  byRow.rows.resize(byRow.start[size]);
  byRow.values.resize(byRow.start[size]);
  std::vector<int> next(byRow.start.begin(), byRow.start.end() - 1);
  for (int step = 0; step < end - first; ++step) {
    const int k = descending ? end - 1 - step : first + step;
    for (int entry = factors.Begin(k); entry < factors.End(k); ++entry) {
      const int row = factors.rows[entry];
      if (runOf[row] == runOf[k]) continue;
      byRow.rows[next[row]] = k;
      byRow.values[next[row]++] = entry;
    }
  }
  return byRow;
}

// The runs from which each run's rows take products by `byRow`, without itself.
std::vector<std::vector<int>> SourcesOfRuns(const SolveRuns& cut, const SparseColumns<int>& byRow,
                                            const std::vector<int>& runOf, int runs) {
  std::vector<std::vector<int>> sources(runs);
  for (int run = 0; run < runs; ++run) {
    std::vector<int>& from = sources[run];
    for (int row = cut.runStart[run]; row < cut.runStart[run + 1]; ++row) {
      for (const int k : byRow.Rows(row)) from.push_back(runOf[k]);
    }
    std::ranges::sort(from);
    from.erase(std::unique(from.begin(), from.end()), from.end());
  }
  return sources;
}

}  // namespace

// Tasks that wait only for tasks of lower numbers, in the order of the longest chain of waits beneath them, and so
// each thread's: a thread takes first those that wait for the fewest others in a row, so that it does not wait for
// one branch of the tree while its tasks of another could go. Returns the order of all the tasks.
std::vector<int> OrderByChains(const ColumnPattern& waits, std::vector<std::vector<int>>& tasksOf) {
  const int tasks = static_cast<int>(waits.start.size()) - 1;
  std::vector<int> chain(tasks, 0);
  for (int task = 0; task < tasks; ++task) {
    for (const int wait : waits.Rows(task)) chain[task] = std::max(chain[task], chain[wait] + 1);
  }
  const auto earlier = [&](int a, int b) { return std::pair(chain[a], a) < std::pair(chain[b], b); };
  for (std::vector<int>& own : tasksOf) std::ranges::sort(own, earlier);
  std::vector<int> order(tasks);
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, earlier);
  return order;
}

// See SolveRuns::refactorTasks.
template <class T>
void CutRefactorization(const LuFactors<T>& lu, SolveRuns& cut, const std::vector<int>& runOf,
                        const std::vector<int>& ownerOf) {
  const int first = cut.runStart.front();
  const int runs = static_cast<int>(ownerOf.size());
  cut.refactorTasksOf.resize(cut.threads);
  std::vector<int> lastTask(runs), sources, waits;
  std::vector<long> before;  // Of each column of the run, the products of the sources before it.
  for (int run = 0; run < runs; ++run) {
    const int from = cut.runStart[run], to = cut.runStart[run + 1];
    sources.clear();
    before.assign(to - from, 0);
    for (int k = from; k < to; ++k) {
      for (const int row : lu.upper.Rows(k)) {
        if (row < first || row >= from) continue;
        sources.push_back(runOf[row]);
        before[k - from] += lu.lower.Count(row);
      }
    }
    std::ranges::sort(sources);
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    waits.clear();
    for (const int source : sources) waits.push_back(lastTask[source]);
    const long products = std::accumulate(before.begin(), before.end(), 0L);
    const long slices = std::clamp<long>(products / kLeastRefactorPerSlice, 1, cut.threads);
    const auto addTask = [&](SolveRuns::RefactorStep step, int begin, int end, int thread) {
      cut.refactorTasksOf[thread].push_back(static_cast<int>(cut.refactorTasks.size()));
      cut.refactorTasks.push_back({step, run, begin, end});
      cut.refactorWaits.rows.insert(cut.refactorWaits.rows.end(), waits.begin(), waits.end());
      cut.refactorWaits.CloseColumn();
    };
    if (slices > 1) {
      std::vector<int> sliceTasks;
      long taken = 0;
      for (int slice = 0, k = from; slice < slices; ++slice) {
        const int sliceStart = k;
        while (k < to && (slice + 1 == slices || taken * slices < products * (slice + 1))) taken += before[k++ - from];
        if (k == sliceStart) continue;
        sliceTasks.push_back(static_cast<int>(cut.refactorTasks.size()));
        addTask(SolveRuns::RefactorStep::kBefore, sliceStart, k, (ownerOf[run] + slice) % cut.threads);
      }
      waits = sliceTasks;
    }
    lastTask[run] = static_cast<int>(cut.refactorTasks.size());
    addTask(slices > 1 ? SolveRuns::RefactorStep::kOwn : SolveRuns::RefactorStep::kWhole, from, to, ownerOf[run]);
  }
  cut.refactorOrder = OrderByChains(cut.refactorWaits, cut.refactorTasksOf);
}

template <class T>
SolveRuns CutSolve(const LuFactors<T>& lu, int threads) {
  SolveRuns cut;
  cut.threads = threads;
  cut.block = LargestBlock(lu);
  const int first = lu.pattern->blockStart[cut.block], end = lu.pattern->blockStart[cut.block + 1];
  TreeCut tree(lu, first, end);
  tree.Cut(threads);
  std::vector<int> runOf(lu.Size(), -1);
  std::vector<int> ownerOf;
  for (int k = first; k < end; ++k) {
    if (k == first || tree.Key(k) != tree.Key(k - 1) || tree.Owner(k) != tree.Owner(k - 1)) {
      cut.runStart.push_back(k);
      ownerOf.push_back(tree.Owner(k));
    }
    runOf[k] = static_cast<int>(cut.runStart.size()) - 1;
  }
  cut.runStart.push_back(end);
  const int runs = static_cast<int>(ownerOf.size());
  CutRefactorization(lu, cut, runOf, ownerOf);
  cut.lowerByRow = ByRowFromOtherRuns(lu.lower, runOf, first, end, false);
  cut.upperByRow = ByRowFromOtherRuns(lu.upper, runOf, first, end, true);
  const std::vector<std::vector<int>> forward = SourcesOfRuns(cut, cut.lowerByRow, runOf, runs);
  const std::vector<std::vector<int>> backward = SourcesOfRuns(cut, cut.upperByRow, runOf, runs);
  std::vector<std::vector<int>> readers(runs);
  for (int run = 0; run < runs; ++run) {
    for (const int source : forward[run]) readers[source].push_back(run);
  }
  // The run whose rows take in each place of the right-hand side.
  std::vector<int> readerOfPlace(lu.Size() + 1, -1);
  for (int k = first; k < end; ++k) readerOfPlace[lu.rowEquation[k]] = runOf[k];
  for (int run = 0; run < runs; ++run) {
    for (int k = cut.runStart[run]; k < cut.runStart[run + 1]; ++k) {
      const int reader = readerOfPlace[lu.pattern->columnEquation[k]];
      if (reader >= 0 && reader != run) readers[run].push_back(reader);
    }
  }
  cut.tasksOf.resize(threads);
  std::vector<int> forwardTask(runs), backwardTask(runs);
  // The slices of a run's gathering, each waiting for `waits`, and then its substitution.
  const auto addTasks = [&](int run, bool isForward, const std::vector<int>& waits) {
    const SparseColumns<int>& byRow = isForward ? cut.lowerByRow : cut.upperByRow;
    const int from = cut.runStart[run], to = cut.runStart[run + 1];
    const long entries = byRow.Begin(to) - byRow.Begin(from);
    const long slices = std::clamp<long>(entries / kLeastGatherPerSlice, 1, threads);
    std::vector<int> gatherings;
    for (int slice = 0, row = from; slice < slices; ++slice) {
      const int sliceStart = row;
      while (row < to &&
             (slice + 1 == slices || (byRow.Begin(row) - byRow.Begin(from)) * slices < entries * (slice + 1))) {
        ++row;
      }
      if (row == sliceStart && slice + 1 < slices) continue;
      gatherings.push_back(static_cast<int>(cut.tasks.size()));
      cut.tasksOf[(ownerOf[run] + slice) % threads].push_back(gatherings.back());
      cut.tasks.push_back(
          {isForward ? SolveRuns::Step::kGatherForward : SolveRuns::Step::kGatherBackward, sliceStart, row});
      cut.waits.rows.insert(cut.waits.rows.end(), waits.begin(), waits.end());
      cut.waits.CloseColumn();
    }
    (isForward ? forwardTask : backwardTask)[run] = static_cast<int>(cut.tasks.size());
    cut.tasksOf[ownerOf[run]].push_back(static_cast<int>(cut.tasks.size()));
    cut.tasks.push_back({isForward ? SolveRuns::Step::kForward : SolveRuns::Step::kBackward, from, to});
    cut.waits.rows.insert(cut.waits.rows.end(), gatherings.begin(), gatherings.end());
    cut.waits.CloseColumn();
  };
  std::vector<int> waits;
  for (int run = 0; run < runs; ++run) {
    waits.clear();
    for (const int source : forward[run]) waits.push_back(forwardTask[source]);
    addTasks(run, true, waits);
  }
  for (int run = runs - 1; run >= 0; --run) {
    waits.assign(1, forwardTask[run]);
    for (const int reader : readers[run]) waits.push_back(forwardTask[reader]);
    for (const int source : backward[run]) waits.push_back(backwardTask[source]);
    std::ranges::sort(waits);
    waits.erase(std::unique(waits.begin(), waits.end()), waits.end());
    addTasks(run, false, waits);
  }
  cut.order = OrderByChains(cut.waits, cut.tasksOf);
  return cut;
}

template std::vector<int> SplitRefactorization(const LuFactors<double>&, int);
template std::vector<int> SplitRefactorization(const LuFactors<long double>&, int);
template ColumnSchedule ScheduleColumns(const LuFactors<double>&);
template ColumnSchedule ScheduleColumns(const LuFactors<long double>&);
template SolveLevels SplitSolve(const LuFactors<double>&, const std::vector<int>&);
template SolveLevels SplitSolve(const LuFactors<long double>&, const std::vector<int>&);
template bool MayShareSolve(const LuFactors<double>&);
template bool MayShareSolve(const LuFactors<long double>&);
template SolveRuns CutSolve(const LuFactors<double>&, int);
template SolveRuns CutSolve(const LuFactors<long double>&, int);

}  // namespace orvane
