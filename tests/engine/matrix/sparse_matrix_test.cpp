#include "engine/matrix/sparse_matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/matrix/machine_code.h"

namespace orvane {
namespace {

using Matrix = BasicSparseMatrix<double>;
constexpr MatrixMode kModes[] = {MatrixMode::kLoops, MatrixMode::kOperationList, MatrixMode::kMachineCode};

struct Entry {
  int row;
  int column;
  std::complex<double> value;
};
using Entries = std::vector<Entry>;

// A resistive mesh with one-way stages and voltage sources: a dense tail, several blocks and zero diagonals.
Entries MeshWithSources(int side, unsigned seed) {
  std::mt19937 random(seed);
  const auto draw = [&] { return std::uniform_real_distribution(0.5, 2.0)(random); };
  Entries entries;
  const auto admittance = [&](int a, int b) {
    const std::complex y{draw(), draw()};
    entries.insert(entries.end(), {{a, a, y}, {b, b, y}, {a, b, -y}, {b, a, -y}});
  };
  int size = side * side;
  for (int node = 1; node <= side * side; ++node) {
    if (node % side != 0) admittance(node, node + 1);
    admittance(node, std::max(node - side, 0));
    if (node % 5 == 0) {
      admittance(++size, 0);
      entries.push_back({size, node, draw()});
    }
    if (node % 7 == 2) {
      const int other = node % 2 ? 0 : node - 1;
      ++size;
      entries.insert(entries.end(), {{node, size, 1}, {size, node, 1}, {other, size, -1}, {size, other, -1}});
    }
  }
  return entries;
}

template <class T>
void Load(BasicSparseMatrix<T>& matrix, const Entries& entries) {
  matrix.Clear();
  for (const Entry& entry : entries) {
    auto* element = matrix.GetElement(entry.row, entry.column);
    element->real += entry.value.real();
    element->imag() += entry.value.imag();
  }
}

// Solves for the right-hand side whose solution is x[i] = i, and returns the largest error.
template <class T>
T SolutionError(BasicSparseMatrix<T>& matrix, const Entries& entries) {
  std::vector<T> vector(matrix.Size() + 1);
  for (const Entry& entry : entries) vector[entry.row] += T(entry.value.real()) * entry.column;
  matrix.Solve(vector.data());
  T error = 0;
  for (int i = 0; i <= matrix.Size(); ++i) {
    if (!(std::abs(vector[i] - i) <= error)) error = std::abs(vector[i] - i);
  }
  return error;
}

template <class T>
void RunUntilCompiled(BasicSparseMatrix<T>& matrix) {
  for (int i = 0; i < 100 + 2000 / matrix.Size(); ++i) {
    ASSERT_TRUE(matrix.Factor());
    std::vector<T> vector(matrix.Size() + 1);
    matrix.Solve(vector.data());
  }
}

template <class T>
void CheckMode(MatrixMode mode, MatrixMode expected, T tolerance) {
  for (const int side : {1, 3, 8, 30}) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << ", side " << side);
    BasicSparseMatrix<T> matrix({.mode = mode});
    Load(matrix, MeshWithSources(side, 1));
    ASSERT_TRUE(matrix.Factor());
    EXPECT_LT(SolutionError(matrix, MeshWithSources(side, 1)), tolerance);
    EXPECT_EQ(matrix.Statistics().modeInUse, MatrixMode::kLoops);

    RunUntilCompiled(matrix);
    Load(matrix, MeshWithSources(side, 2));
    ASSERT_TRUE(matrix.Factor());
    matrix.Clear();  // The factors stand on their own.
    EXPECT_LT(SolutionError(matrix, MeshWithSources(side, 2)), tolerance);
    EXPECT_EQ(matrix.Statistics().modeInUse, expected);
    EXPECT_EQ(matrix.Statistics().pivotSearches, 1);
  }
}

TEST(SparseMatrix, EveryModeSolvesNewValuesOnTheOldPivots) {
  for (const MatrixMode mode : kModes) {
    const MatrixMode interpreted = std::min(mode, MatrixMode::kOperationList);
    CheckMode<double>(mode, MachineCode::IsSupported() ? mode : interpreted, 1e-8);
    CheckMode<long double>(mode, interpreted, 1e-11);
  }
}

// The mesh, and a pair of unknowns that its first node takes from, whose diagonal may all but vanish: the search after
// a refactorisation then starts within the pair, and keeps what the refactorisation gave the mesh.
Entries MeshWithAPair(int side, unsigned seed, double diagonal) {
  Entries entries = MeshWithSources(side, seed);
  int size = 0;
  for (const Entry& entry : entries) size = std::max({size, entry.row, entry.column});
  const int a = size + 1;
  const int b = size + 2;
  entries.insert(entries.end(), {{a, a, diagonal}, {b, b, diagonal}, {a, b, 1}, {b, a, 1}, {1, a, 0.5}});
  return entries;
}

// The loops, the list and the code apply the same products to each value in the same order, so they agree to the bit:
// with supernodes, a dense tail that stays with the loops, coupling between blocks, and a search that keeps the
// columns before a pivot that collapsed.
template <class T>
void CheckModesAgree() {
  for (const int side : {8, 30}) {
    std::vector<std::vector<T>> solutions;
    for (const MatrixMode mode : kModes) {
      BasicSparseMatrix<T> matrix({.mode = mode});
      Load(matrix, MeshWithAPair(side, 1, 3));
      RunUntilCompiled(matrix);
      for (const double diagonal : {3.0, 1e-12}) {
        Load(matrix, MeshWithAPair(side, 2, diagonal));
        ASSERT_TRUE(matrix.Factor());
        std::vector<T> vector(matrix.Size() + 1);
        for (int i = 1; i <= matrix.Size(); ++i) vector[i] = std::sin(T(i));
        matrix.Solve(vector.data());
        solutions.push_back(vector);
      }
      EXPECT_EQ(matrix.Statistics().pivotSearches, 2);
    }
    for (size_t solution = 2; solution < solutions.size(); ++solution) {
      EXPECT_EQ(solutions[solution], solutions[solution % 2]) << "solution " << solution << ", side " << side;
    }
  }
}

TEST(SparseMatrix, EveryModeGivesTheSameBits) {
  CheckModesAgree<double>();
  CheckModesAgree<long double>();
}

// Rings of one-way stages on a supply that a source holds: the rings are independent blocks, the supply's node and
// the source's current blocks of their own, and the coupling reaches from the supply to the rings and back.
Entries RingsOnASupply(int rings, unsigned seed) {
  std::mt19937 random(seed);
  const auto draw = [&] { return std::uniform_real_distribution(0.5, 2.0)(random); };
  const int supply = 1;
  const int branch = 2;
  Entries entries = {{branch, supply, 1}, {supply, branch, 1}, {supply, supply, 1e-3}};
  for (int ring = 0; ring < rings; ++ring) {
    const int first = 3 + 5 * ring;
    for (int stage = 0; stage < 5; ++stage) {
      const int node = first + stage;
      const int input = first + (stage + 4) % 5;
      entries.insert(entries.end(), {{node, node, 3 + draw()},
                                     {node, input, -draw()},
                                     {node, supply, -draw()},
                                     {supply, node, -draw()},
                                     {supply, input, draw()}});
    }
  }
  return entries;
}

// Runs the jobs on `threads` threads of its own, each taking every n-th, and counts the rounds. With `runs`, it asks
// for the blocks in so many runs; with `always`, for every step shared that may be.
MatrixThreads OwnThreads(int threads, int& rounds, int runs = 0, bool always = false) {
  return {.count = [threads] { return threads; },
          .run =
              [threads, &rounds](int jobs, const std::function<void(int)>& job) {
                ++rounds;
                std::vector<std::jthread> helpers;
                for (int t = 1; t < threads; ++t) {
                  helpers.emplace_back([&, t] {
                    for (int number = t; number < jobs; number += threads) job(number);
                  });
                }
                for (int number = 0; number < jobs; number += threads) job(number);
              },
          .runs = [runs] { return runs; },
          .alwaysShare = always};
}

// Every solution of a sequence of refactorisations, through the compiling and the timing of each way, alone and
// shared, in every mode and on one thread and on four of its own, with the blocks cut as the matrix chooses or into
// as many runs as asked: the same bits, and the same pivot searches. With `alwaysShared`, each number of threads
// beyond one also shares every step that it may, as the timing leaves the shared ways to chance.
template <class Check>
void CheckSharedBits(int steps, const std::function<Entries(int step)>& entriesAt, const Check& checkStatistics,
                     std::initializer_list<int> threadCounts = {1, 4}, int solvesPerStep = 1,
                     bool alwaysShared = false) {
  std::vector<std::vector<double>> first;
  long firstSearches = 0;
  for (const MatrixMode mode : kModes) {
    struct Way {
      int threads;
      int runs;  // Asked for.
      bool always;
      bool solveInto;  // The factorisation is told the vector of the solve after it.
    };
    std::vector<Way> ways;
    for (const int threads : threadCounts) {
      ways.push_back({threads, 0, false, false});
      if (threads > 1) ways.push_back({threads, 0, false, true});
      if (alwaysShared && threads > 1) {
        ways.push_back({threads, 0, true, false});
        ways.push_back({threads, 0, true, true});
      }
    }
    ways.push_back({4, 61, false, false});
    for (const auto& [threads, runs, always, solveInto] : ways) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " on " << threads << " in " << runs
                                      << (always ? ", always shared" : "") << (solveInto ? ", solving into" : ""));
      Matrix matrix({.mode = mode});
      int rounds = 0;
      matrix.ShareBlocks(OwnThreads(threads, rounds, runs, always));
      std::vector<std::vector<double>> solutions;
      int looks = 0;  // Taken by the threads.
      for (int step = 0; step < steps; ++step) {
        const Entries entries = entriesAt(step);
        Load(matrix, entries);
        const auto rightHandSide = [&](int solve) {
          std::vector<double> vector(matrix.Size() + 1);
          for (int i = 1; i <= matrix.Size(); ++i) vector[i] = std::sin(i + step + 0.1 * solve);
          return vector;
        };
        std::vector<double> vector = rightHandSide(0);
        // The lowest unknowns of the solution above a half and below minus a half.
        const auto lowest = [&](std::span<const int> unknowns) {
          std::array<int, 2> found{};
          for (const int unknown : unknowns) {
            for (int test = 0; test < 2; ++test) {
              if (found[test] == 0 && (test == 0 ? vector[unknown] > 0.5 : vector[unknown] < -0.5)) found[test] = unknown;
            }
          }
          return found;
        };
        const SolutionLook look = lowest;
        ASSERT_TRUE(matrix.Factor(solveInto ? vector.data() : nullptr, solveInto ? &look : nullptr));
        for (int solve = 0; solve < solvesPerStep; ++solve) {
          if (solve > 0) vector = rightHandSide(solve);
          matrix.Solve(vector.data());
          solutions.push_back(vector);
          if (solve > 0 || !matrix.LookedAt()) continue;
          ++looks;
          std::vector<int> all(matrix.Size());
          std::iota(all.begin(), all.end(), 1);
          EXPECT_EQ(*matrix.LookedAt(), lowest(all)) << "step " << step;
        }
        if (step == 0) {
          EXPECT_LT(SolutionError(matrix, entries), 1e-9);
        }
      }
      EXPECT_EQ(looks, matrix.Statistics().solvedInRounds) << "with a look at every step";
      if constexpr (std::is_invocable_v<Check, const MatrixStatistics&, int, bool>) {
        checkStatistics(matrix.Statistics(), threads, always && solveInto);
      } else if constexpr (std::is_invocable_v<Check, const MatrixStatistics&, int>) {
        checkStatistics(matrix.Statistics(), threads);
      } else {
        checkStatistics(matrix.Statistics());
      }
      if (runs > 0 && matrix.Statistics().blockRuns > 1) {
        EXPECT_EQ(matrix.Statistics().blockRuns, runs);
      }
      EXPECT_EQ(rounds > 0, threads > 1);
      if (first.empty()) {
        first = solutions;
        firstSearches = matrix.Statistics().pivotSearches;
      }
      EXPECT_EQ(solutions, first);
      EXPECT_EQ(matrix.Statistics().pivotSearches, firstSearches);
    }
  }
}

// The supply's row takes the products of all the rings: as partial sums, each formed where its ring is solved.
TEST(SparseMatrix, SharesIndependentBlocksWithTheBitsOfOneThread) {
  CheckSharedBits(
      300, [](int step) { return RingsOnASupply(1000, 1 + step % 3); },
      [](const MatrixStatistics& statistics) { EXPECT_GT(statistics.blockRuns, 4); }, {1, 3, 8}, 1, true);
}

// Told the vector of the solve after it, the refactorisation of the rings solves their blocks in the same round, each
// run on the thread that refactors it, after the supply's node, and the supply's current after them. At the tenth
// step the pivots of one ring collapse in that round: the right-hand side must come back as it was for the pivot
// search that follows, as on one thread.
TEST(SparseMatrix, RefactorsAndSolvesEachRunOfBlocksInOneRoundWithTheBitsOfOneThread) {
  const auto entriesAt = [](int step) {
    Entries entries = RingsOnASupply(1000, 1 + step % 3);
    if (step == 10) {
      for (Entry& entry : entries) {
        if (entry.row == entry.column && entry.row >= 398 && entry.row < 403) entry.value *= 1e-12;
      }
    }
    return entries;
  };
  CheckSharedBits(
      16, entriesAt,
      [](const MatrixStatistics& statistics, int threads, bool alwaysShared) {
        EXPECT_GE(statistics.pivotSearches, 2);
        if (alwaysShared) {
          EXPECT_GT(statistics.solvedInRounds, 0) << threads;
        }
        if (threads == 1) {
          EXPECT_EQ(statistics.solvedInRounds, 0);
        }
      },
      {1, 3, 8}, 1, true);
}

// The rings on a node that nothing holds form a single block, whose columns the threads share. At the sixth step, one
// of the first refactorisations that are shared, a pivot collapses, and the threads must notice it as one does.
TEST(SparseMatrix, SharesTheColumnsOfOneBlockWithTheBitsOfOneThread) {
  const auto entriesAt = [](int step) {
    Entries entries = RingsOnASupply(1000, 1 + step % 3);
    entries[0] = {2, 2, 1};  // The source's branch becomes an unknown of its own, and the supply floats.
    entries[1] = {1, 1, 1e-3};
    if (step == 6) {
      for (Entry& entry : entries) {
        if (entry.row == 400) entry.value *= 1e-12;
      }
    }
    return entries;
  };
  CheckSharedBits(100, entriesAt, [](const MatrixStatistics& statistics) {
    EXPECT_EQ(statistics.blockRuns, 1);
    EXPECT_EQ(statistics.pivotSearches, 2);
  });
}

// The mesh's large block, with blocks after it and before it that the coupling joins to it and pivots off the
// diagonal, has its solve shared by runs of columns: the first solves after each refactorisation copy the values that
// the runs gather, and on three threads the trunk of the elimination tree is cut unevenly. A refactorisation that
// follows a solve by runs is shared by the same runs, as the fourth is, whose solve before it is the first of the
// timing's trials of the shared way. There a pivot collapses, and the threads must notice it as one does.
TEST(SparseMatrix, SharesTheSolveOfALargeBlockWithTheBitsOfOneThread) {
  const auto entriesAt = [](int step) {
    Entries entries = MeshWithSources(80, 1 + step % 3);
    if (step >= 3) {
      for (Entry& entry : entries) {
        if (entry.row == 3000) entry.value *= 1e-12;
      }
    }
    return entries;
  };
  CheckSharedBits(
      8, entriesAt,
      [](const MatrixStatistics& statistics, int threads) {
        EXPECT_EQ(statistics.blockRuns, 1);
        EXPECT_EQ(statistics.pivotSearches, 2);
        EXPECT_EQ(statistics.refactoredByRuns > 0, threads > 1);
      },
      {1, 3, 8}, 7);
}

// The mesh's large block, solved by runs, beside a hundred blocks of one unknown, and a row that reads them all and
// the large block too: it takes a partial from each, the large block's once all of its runs are done.
TEST(SparseMatrix, SharesTheSolveOfALargeBlockThatARowReadsWithManyOthers) {
  const auto entriesAt = [](int step) {
    Entries entries = MeshWithSources(80, 1 + step % 3);
    int size = 0;
    for (const Entry& entry : entries) size = std::max({size, entry.row, entry.column});
    const int reader = size + 1;
    entries.push_back({reader, reader, 1});
    for (int tap = 0; tap < 100; ++tap) {
      const int node = reader + 1 + tap;
      entries.insert(entries.end(), {{node, node, 2.0 + tap}, {reader, node, 0.5}, {reader, 1 + 61 * tap, 0.25}});
    }
    return entries;
  };
  CheckSharedBits(
      8, entriesAt,
      [](const MatrixStatistics& statistics, int threads) {
        EXPECT_EQ(statistics.blockRuns, 1);
        EXPECT_EQ(statistics.refactoredByRuns > 0, threads > 1);
      },
      {1, 3, 8}, 7);
}

// Each thread tests the pivots of its own blocks that no multiplier guards: a pair of nodes beside the rings, which a
// large conductance joins, loses what ties it to ground in the rounding of its kept pivot.
TEST(SparseMatrix, SharedBlocksNoticeAPivotWornDownToRounding) {
  const auto entriesAt = [](double tie) {
    Entries entries = RingsOnASupply(1000, 1);
    const int a = 3 + 5 * 1000;
    entries.insert(
        entries.end(),
        {{a, a, (0.1 + 0.2) * 1e12 + tie}, {a, a + 1, -0.3e12}, {a + 1, a, -0.3e12}, {a + 1, a + 1, 0.3e12}});
    return entries;
  };
  for (const MatrixMode mode : kModes) {
    Matrix matrix({.mode = mode});
    int rounds = 0;
    matrix.ShareBlocks(OwnThreads(4, rounds));
    for (int step = 0; step < 40; ++step) {
      Load(matrix, entriesAt(1));
      ASSERT_TRUE(matrix.Factor());
    }
    EXPECT_GT(matrix.Statistics().blockRuns, 4);
    Load(matrix, entriesAt(0));
    EXPECT_FALSE(matrix.Factor()) << static_cast<int>(mode);
    EXPECT_GT(rounds, 0);
  }
}

TEST(SparseMatrix, SolvesComplexAndTransposedSystems) {
  Matrix matrix;
  for (const unsigned seed : {1, 2}) {
    const Entries entries = MeshWithSources(9, seed);
    Load(matrix, entries);
    ASSERT_TRUE(matrix.FactorComplex());
    for (const bool transposed : {false, true}) {
      std::vector<double> real(matrix.Size() + 1);
      std::vector<double> imag = real;
      for (auto [row, column, value] : entries) {
        if (transposed) std::swap(row, column);
        const std::complex term = value * std::complex(1.0 * column, -2.0 * column);
        real[row] += term.real();
        imag[row] += term.imag();
      }
      (matrix.*(transposed ? &Matrix::SolveComplexTransposed : &Matrix::SolveComplex))(real.data(), imag.data());
      for (int i = 0; i <= matrix.Size(); ++i) ASSERT_LT(std::hypot(real[i] - i, imag[i] + 2 * i), 1e-9) << i;
    }
  }
}

TEST(SparseMatrix, PivotsOffTheDiagonalOfRandomMatrices) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int size = 2 + trial;
    Entries entries;
    for (int i = 1; i <= size; ++i) {
      entries.push_back({i, i, 0});
      entries.push_back({i, (i + trial / 2) % size + 1, 5});
      for (int extra = 0; extra < 2; ++extra) entries.push_back({i, static_cast<int>(random() % size) + 1, -1.5});
    }
    Matrix matrix;
    Load(matrix, entries);
    for (const char* pass : {"search", "refactor"}) {
      ASSERT_TRUE(matrix.Factor());
      EXPECT_LT(SolutionError(matrix, entries), 1e-8) << pass << " of size " << size;
    }
  }
}

TEST(SparseMatrix, EveryModeNoticesAPivotThatShrinksOrVanishes) {
  const auto coupled = [](double diagonal) {
    return Entries{{1, 1, diagonal}, {2, 2, diagonal}, {1, 2, 1}, {2, 1, 1}};
  };
  for (const MatrixMode mode : kModes) {
    for (const double diagonal : {1e-12, 0.0, 1.0}) {
      Matrix matrix({.mode = mode});
      Load(matrix, coupled(3));
      RunUntilCompiled(matrix);
      Load(matrix, coupled(diagonal));
      ASSERT_EQ(matrix.Factor(), diagonal != 1);
      if (diagonal == 1) continue;
      EXPECT_LT(SolutionError(matrix, coupled(diagonal)), 1e-14);
    }
  }
}

TEST(SparseMatrix, NamesTheUnknownThatIsLeftOpen) {
  const Entries cases[] = {
      {{1, 1, 1}, {3, 3, 1}},             // No equation at all.
      {{1, 1, 1}, {2, 2, 0}, {3, 3, 1}},  // Only a capacitor.
      {{1, 1, 1}, {2, 1, 1}, {3, 3, 1}},  // Appears in no equation.
      {{1, 1, 1}, {2, 2, std::numeric_limits<double>::quiet_NaN()}, {3, 3, 1}},
      {{2, 0, 1}, {1, 1, 1}},
  };
  for (const Entries& entries : cases) {
    Matrix matrix;
    Load(matrix, entries);
    EXPECT_FALSE(matrix.Factor());
    EXPECT_EQ(matrix.SingularPosition().column, 2);
  }
}

TEST(SparseMatrix, TellsATinyConductanceFromARoundingResidue) {
  Matrix matrix;
  Load(matrix, {{1, 1, 1e-20}});
  EXPECT_TRUE(matrix.Factor());

  Matrix floating;
  Load(floating, {{1, 1, 0.1 + 0.2}, {1, 2, -0.3}, {2, 1, -0.3}, {2, 2, 0.3}});
  EXPECT_FALSE(floating.Factor());

  // Two nodes that a large conductance joins, when what ties them to the rest is lost beside it: the residue is far
  // above pivtol, and the last pivot has no multiplier whose growth would show it.
  const auto pair = [](double tie) {
    return Entries{{1, 1, (0.1 + 0.2) * 1e12 + tie}, {1, 2, -0.3e12}, {2, 1, -0.3e12}, {2, 2, 0.3e12}};
  };
  for (const MatrixMode mode : kModes) {
    Matrix fresh({.mode = mode});
    Load(fresh, pair(0));
    EXPECT_FALSE(fresh.Factor());

    Matrix kept({.mode = mode});
    Load(kept, pair(1));
    RunUntilCompiled(kept);
    Load(kept, pair(0));
    EXPECT_FALSE(kept.Factor()) << static_cast<int>(mode);
  }
}

// An ordering made on a thread of its own is the one that the first factorisation would make, and one whose pattern has
// grown since is made again: the bits are those of a matrix that never ordered aside.
TEST(SparseMatrix, TakesTheOrderingMadeAsideWhileThePatternStaysTheSame) {
  const Entries entries = MeshWithSources(30, 1);
  const auto solve = [&](size_t orderedAfter, bool aside) {
    Matrix matrix;
    for (size_t k = 0; k < entries.size(); ++k) {
      if (aside && k == orderedAfter) matrix.OrderAside();
      matrix.GetElement(entries[k].row, entries[k].column)->real += entries[k].value.real();
    }
    if (aside && orderedAfter == entries.size()) matrix.OrderAside();
    EXPECT_TRUE(matrix.Factor());
    std::vector<double> vector(matrix.Size() + 1);
    for (int i = 1; i <= matrix.Size(); ++i) vector[i] = std::sin(i);
    matrix.Solve(vector.data());
    EXPECT_EQ(matrix.Statistics().pivotSearches, 1);
    return vector;
  };
  const std::vector<double> plain = solve(0, false);
  for (const size_t orderedAfter : {entries.size(), entries.size() - 3, entries.size() / 2}) {
    EXPECT_EQ(solve(orderedAfter, true), plain) << "ordered after " << orderedAfter << " of " << entries.size();
  }
  Matrix unused;  // One that goes before its ordering is taken waits for it.
  Load(unused, entries);
  unused.OrderAside();
}

TEST(SparseMatrix, KeepsAddressesAndRestoresValuesAsItGrows) {
  Matrix matrix;
  EXPECT_TRUE(matrix.Factor());
  auto* first = matrix.GetElement(1, 1);
  first->real = 2;
  matrix.SaveValues();
  ASSERT_TRUE(matrix.Factor());
  for (int i = 1; i <= 10000; ++i) matrix.GetElement(i, i)->real += 1;
  EXPECT_EQ(matrix.GetElement(1, 1), first);
  EXPECT_EQ(matrix.GetElement(0, 5), matrix.Trash());

  ASSERT_TRUE(matrix.Factor());
  std::vector<double> vector(10001, 6);
  matrix.Solve(vector.data());
  EXPECT_EQ(vector[1], 2);
  EXPECT_EQ(vector[10000], 6);

  matrix.RestoreValues();
  EXPECT_EQ(first->real, 2);
  EXPECT_EQ(matrix.GetElement(9000, 9000)->real, 0);
}

// A pool of up to one chunk of elements is restored whole, a larger one in runs, or, where few of its saved values
// are not zero, by zeroing it and writing those; in parts, it is cut by cache lines. A saved negative zero stays one.
TEST(SparseMatrix, RestoresTheSavedValuesOfPoolsSmallAndLarge) {
  struct Case {
    int size;
    int every;  // Saved values other than zero.
  };
  for (const auto [size, every] : {Case{3, 1}, Case{4096, 1}, Case{4097, 1}, Case{9000, 1000}, Case{9000, 4500}}) {
    SCOPED_TRACE(testing::Message() << size << " " << every);
    Matrix matrix;
    const auto set = [&](int i, double real, double imag) {
      matrix.GetElement(i, i)->real = real;
      matrix.GetElement(i, i)->imag() = imag;
    };
    const auto saved = [&](int i) { return i % every != 0 ? 0.0 : i == every ? -0.0 : double(i); };
    for (int i = 1; i < size; ++i) set(i, saved(i), -1);
    matrix.SaveValues();
    const auto check = [&] {
      for (int i = 1; i < size; ++i) {
        const auto* element = matrix.GetElement(i, i);
        ASSERT_TRUE(std::bit_cast<uint64_t>(element->real) == std::bit_cast<uint64_t>(saved(i)) &&
                    element->imag() == 0)
            << i;
      }
      EXPECT_TRUE(matrix.GetElement(size, size)->real == 0 && matrix.GetElement(size, size)->imag() == 0);
    };
    // As the loads of an analysis would, the small-signal ones into a cleared matrix.
    const auto spoil = [&] {
      matrix.Clear();
      for (int i = 1; i <= size; ++i) set(i, 99, 7);
    };
    spoil();  // The last element is made after the save, and becomes zero.
    matrix.RestoreValues();
    check();
    spoil();
    matrix.BeginRestore();
    for (size_t part = 0; part < 3; ++part) matrix.RestoreValues(part, 3);
    check();
  }
}

// The real analyses clear only the real parts. What a small-signal analysis wrote into the imaginary parts is zeroed by
// the next restore, and a Clear zeroes them where they may have been written since they were last zeroed.
TEST(SparseMatrix, ZeroesTheImaginaryPartsThatASmallSignalAnalysisWrote) {
  for (const int size : {3, 9000}) {
    SCOPED_TRACE(size);
    Matrix matrix;
    const auto set = [&](double real, std::optional<double> imag) {
      for (int i = 1; i <= size; ++i) {
        matrix.GetElement(i, i)->real = real;
        if (imag) matrix.GetElement(i, i)->imag() = *imag;
      }
    };
    const auto expect = [&](double real, double imag) {
      for (int i = 1; i <= size; ++i) {
        const auto* element = matrix.GetElement(i, i);
        ASSERT_TRUE(element->real == real && element->imag() == imag) << i;
      }
    };
    set(0, std::nullopt);
    expect(0, 0);
    matrix.Clear();
    set(2, 7);  // A small-signal analysis.
    matrix.ClearRealParts();
    expect(0, 7);
    set(5, std::nullopt);  // The fixed stamps of a real one, and then its loads.
    matrix.SaveValues();
    set(9, std::nullopt);
    matrix.RestoreValues();
    expect(5, 0);
    matrix.Clear();
    expect(0, 0);
    set(1, 3);
    matrix.Clear();
    expect(0, 0);
  }
}

TEST(SparseMatrix, GeneratedCodeIsNotWritable) {
  Matrix matrix;
  Load(matrix, MeshWithSources(3, 1));
  RunUntilCompiled(matrix);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) EXPECT_EQ(line.find(" rwx"), std::string::npos) << line;
}

}  // namespace
}  // namespace orvane
