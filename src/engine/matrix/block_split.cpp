#include "engine/matrix/block_split.h"

#include <algorithm>

namespace orvane {
namespace {

// A thread is handed its work in about a microsecond, which pays for this many steps of the factors: a product, or an
// entry written.
constexpr long kLeastWorkPerJob = 1000;
constexpr int kMostJobs = 64;

// Cuts the work of a list of items into at most kMostJobs runs of about equal work. Returns the first item of each
// run, and then the end. One item that holds half the work leaves nothing to share.
std::vector<int> CutIntoRuns(const std::vector<long>& work) {
  long total = 0;
  for (const long item : work) total += item;
  const long largest = work.empty() ? 0 : std::ranges::max(work);
  const long runs = 2 * largest > total
                        ? 1
                        : std::clamp<long>(total / kLeastWorkPerJob, 1, std::min<long>(kMostJobs, std::ssize(work)));
  std::vector<int> starts = {0};
  long done = 0;
  for (int item = 0; item < std::ssize(work); ++item) {
    if (done * runs >= total * std::ssize(starts) && item > starts.back()) starts.push_back(item);
    done += work[item];
  }
  starts.push_back(static_cast<int>(work.size()));
  return starts;
}

}  // namespace

template <class T>
std::vector<int> SplitRefactorization(const LuFactors<T>& lu) {
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  std::vector<long> work(blockStart.size() - 1);
  for (size_t block = 0; block < work.size(); ++block) {
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) {
      work[block] += 1 + lu.blockElements.Count(k) + lu.lower.Count(k) + lu.upper.Count(k);
      for (const int column : lu.upper.Rows(k)) work[block] += lu.lower.Count(column);
    }
  }
  return CutIntoRuns(work);
}

template <class T>
SolveLevels SplitSolve(const LuFactors<T>& lu) {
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
  std::vector<std::vector<int>> members(levels);
  for (int block = blocks - 1; block >= 0; --block) members[level[block]].push_back(block);
  for (int l = 0; l < levels; ++l) {
    std::vector<long> levelWork;
    for (const int block : members[l]) levelWork.push_back(work[block]);
    const std::vector<int> starts = CutIntoRuns(levelWork);
    for (size_t run = 0; run + 1 < starts.size(); ++run) {
      split[l].emplace_back(members[l].begin() + starts[run], members[l].begin() + starts[run + 1]);
    }
  }
  return split;
}

template std::vector<int> SplitRefactorization(const LuFactors<double>&);
template std::vector<int> SplitRefactorization(const LuFactors<long double>&);
template SolveLevels SplitSolve(const LuFactors<double>&);
template SolveLevels SplitSolve(const LuFactors<long double>&);

}  // namespace orvane
