// The small types that the users and the inner workings of the sparse matrix share.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>

namespace orvane {

// One value of the matrix. Its address stays the same for as long as the matrix lives. Its imaginary part lies apart,
// kImagDistance places on, where the real analyses never read it: the real parts then fill their cache lines alone.
template <class T>
struct BasicMatrixElement {
  static constexpr std::size_t kImagDistance = 4096;

  T& imag() { return (this + kImagDistance)->real; }
  const T& imag() const { return (this + kImagDistance)->real; }

  T real = 0;
};

// Equation numbers, counted from 1.
struct MatrixPosition {
  int row = 0;
  int column = 0;
};

// How a real matrix is refactored and solved. The numbers are those of the setting `MatrixCompilerMode`.
enum class MatrixMode { kLoops = 0, kOperationList = 1, kMachineCode = 2 };

struct MatrixOptions {
  double pivtol = 1e-13;  // A pivot below this is taken only when its column offers no larger one.
  double pivrel = 1e-3;   // The least ratio of a pivot to the largest candidate of its column.
  MatrixMode mode = MatrixMode::kMachineCode;
};

// How the matrix may share its work: `count` tells how many threads would share it now, and `run` calls job(0) to
// job(jobs - 1), each once, on them, and returns when all are done. `widest` and `runWidely` do the same on all the
// threads that the run may have, whatever the loads of the devices use: the solve of a large block, whose threads
// keep their parts of the factors from one solve to the next. Without them the solve takes `count` and `run`.
struct MatrixThreads {
  std::function<int()> count;
  std::function<void(int jobs, const std::function<void(int)>& job)> run;
  int widest = 0;
  std::function<void(int jobs, const std::function<void(int)>& job)> runWidely;
  // Into how many runs the independent blocks are best cut, if any: where job k of so many lies in the data that the
  // same thread has just loaded.
  std::function<int()> runs;
  // Shares every refactorisation and solve that may be shared, without timing either way: for checking the shared
  // ways' bits, which the timing would otherwise leave to chance.
  bool alwaysShare = false;
};

// A look at the unknowns of a solution, which the threads that solve the blocks may take at the unknowns that each
// gives back, while they lie in its cache. look(unknowns), the equations in ascending order, returns the lowest of them
// that each of two tests picks out, or 0 where none does; the matrix merges what the threads found into the lowest of
// each over all its unknowns.
using SolutionLook = std::function<std::array<int, 2>(std::span<const int> unknowns)>;

struct MatrixStatistics {
  long fillIns = 0;
  long pivotSearches = 0;
  MatrixMode modeInUse = MatrixMode::kLoops;  // A run starts with loops, and compiles when that pays.
  int blockRuns = 0;  // Into which the blocks are cut for the threads; 1 when they are not shared.
  long refactoredByRuns = 0;  // Refactorisations of a large block by the runs of its shared solve.
  long solvedInRounds = 0;  // Refactorisations whose round solved the blocks too, each on its thread.
};

}  // namespace orvane
