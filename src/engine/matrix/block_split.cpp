#include "engine/matrix/block_split.h"

#include <algorithm>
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

template std::vector<int> SplitRefactorization(const LuFactors<double>&, int);
template std::vector<int> SplitRefactorization(const LuFactors<long double>&, int);
template ColumnSchedule ScheduleColumns(const LuFactors<double>&);
template ColumnSchedule ScheduleColumns(const LuFactors<long double>&);
template SolveLevels SplitSolve(const LuFactors<double>&, const std::vector<int>&);
template SolveLevels SplitSolve(const LuFactors<long double>&, const std::vector<int>&);

}  // namespace orvane
