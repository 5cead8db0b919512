// How the independent blocks of the factors are shared among threads.
#pragma once

#include <vector>

#include "engine/matrix/lu_factors.h"

namespace orvane {

// The blocks of the refactorisation in runs of consecutive blocks of about equal work: the first block of each run,
// and then the end. A single run when there is too little work to share; else `runs` of them, if given.
template <class T>
std::vector<int> SplitRefactorization(const LuFactors<T>& lu, int runs = 0);

// The columns of a single block's refactorisation in chunks that threads may take at once. A column needs the columns
// of U's rows in it, its sources. The block's columns are cut into ranges of equal work, and the columns of a range
// whose sources all lie in it, and theirs, make its first chunk: these need nothing of the other ranges. The rest come
// in levels, each after the levels of its sources, cut into chunks of about equal work. Every chunk names the earlier
// chunks that hold its sources, and takes its columns in their order. Each value then receives its products in the
// order of one thread.
struct ColumnSchedule {
  ColumnPattern chunks;  // The columns of each chunk, ascending.
  ColumnPattern waits;   // The earlier chunks that each chunk waits for.
  // The first chunk of each level, and then the end. The chunks of the ranges count as a level, and a chain of
  // levels of one chunk each as one chunk of one level.
  std::vector<int> levelStart;

  int Chunks() const { return static_cast<int>(chunks.start.size()) - 1; }
};
// No chunks when there is too little work to share, or when one chain of sources holds half of it.
template <class T>
ColumnSchedule ScheduleColumns(const LuFactors<T>& lu);

// The blocks of the solve in levels: a block's rows need the solution of the later blocks that the coupling takes
// from, so each level holds the blocks whose sources are all in the levels before it. Each level is cut by the runs
// of the refactorisation (`runStarts`, as SplitRefactorization gives them): job k of a level holds its blocks of run k,
// so that the thread that refactored a block, and has its factors in its cache, solves it too. A level whose blocks
// all lie in one run has a single job. Empty when there is too little work to share.
using SolveLevels = std::vector<std::vector<std::vector<int>>>;
template <class T>
SolveLevels SplitSolve(const LuFactors<T>& lu, const std::vector<int>& runStarts);

// The solve of a large block shared so that each thread always solves the same runs of consecutive columns, and
// keeps their factors in its own cache from one solve to the next. The runs follow the elimination tree: each thread
// has whole subtrees, and the trunk above them goes, branch by branch, to the first thread of the branch. A row takes
// first, gathered by rows, the products of the columns before its run (after it, in the backward substitution) in
// the order in which one thread would give them, and then those of its run's own columns, scattered by columns as in
// one thread's solve. So each value receives its products in the order of one thread.
struct SolveRuns {
  int threads = 0;            // For which the runs were cut; none when the block is not shared.
  int block = 0;              // The block shared; the run's thread solves the others, before it and after it.
  std::vector<int> runStart;  // The first column of each run, and then the end.
  // A run's forward substitution is the gathering of its rows, which may be cut into slices of rows for several
  // threads, and then the substitution of its own columns; its backward substitution likewise. The forward tasks come
  // first, run after run, and the backward tasks after them from the last run to the first, so that every task waits
  // only for tasks of lower numbers: the runs whose solution it takes, and for the backward substitution its own
  // forward one and those that read its run's rows, or its places of the right-hand side, before it overwrites them.
  enum class Step { kGatherForward, kForward, kGatherBackward, kBackward };
  struct Task {
    Step step;
    int first;  // Of the rows of a gathering, or of the run.
    int end;
  };
  std::vector<Task> tasks;
  // Each thread takes its own tasks, and then any that no thread has taken, in the order of the longest chain of
  // waits beneath them.
  ColumnPattern waits;                    // Of each task.
  std::vector<std::vector<int>> tasksOf;  // Of each thread.
  std::vector<int> order;                 // Of all the tasks.
  // The refactorisation by the same runs, each thread refactoring its own. A run whose columns take many products of
  // the columns before it takes these first, in slices of its columns that several threads take at once, and then
  // its own; any other run is a single task. A task waits for the tasks that end the runs that hold its sources, and
  // a run's own products for its slices, all of lower numbers. The threads take them as they take the solve's.
  enum class RefactorStep { kWhole, kBefore, kOwn };
  struct RefactorTask {
    RefactorStep step;
    int run;
    int first;  // Of the columns.
    int end;
  };
  std::vector<RefactorTask> refactorTasks;
  ColumnPattern refactorWaits;                    // Of each task.
  std::vector<std::vector<int>> refactorTasksOf;  // Of each thread.
  std::vector<int> refactorOrder;                 // Of all the tasks.
  // Of each row, the columns before its run whose products it takes, ascending, with their places in L; and those
  // after it, descending, with their places in U.
  SparseColumns<int> lowerByRow;
  SparseColumns<int> upperByRow;
};
// Whether a factorisation's largest block is large enough to share its solve.
template <class T>
bool MayShareSolve(const LuFactors<T>& lu);
template <class T>
SolveRuns CutSolve(const LuFactors<T>& lu, int threads);

}  // namespace orvane
