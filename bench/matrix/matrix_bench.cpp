// One refactorisation and one solve, in each mode of the matrix and by KLU, on the matrices of typical circuits.
#include <benchmark/benchmark.h>
#include <suitesparse/klu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <random>

#include "engine/matrix/sparse_matrix.h"
#include "engine/run/thread_team.h"

namespace orvane {
namespace {

// The stamps of a circuit at one time step.
struct Stamps {
  // Unknowns are numbered from 1, as 0 stands for ground. Nodes and branch currents share the
  // numbering.
  int size = 0;
  std::map<std::pair<int, int>, double> values;  // By column, then row.

  int NewUnknown() { return ++size; }
  // Drops the row and column of ground, so callers can pass 0 as a terminal without a test. Values
  // at the same place add up, as those of parallel elements must.
  void Add(int row, int column, double value) {
    if (row != 0 && column != 0) values[{column, row}] += value;
  }
  // A current g·(V(plus) − V(minus)) that leaves node from and enters node to. Rows are the
  // equations, columns the controlling unknowns.
  void Transconductance(int from, int to, int plus, int minus, double g) {
    Add(from, plus, g);
    Add(from, minus, -g);
    Add(to, plus, -g);
    Add(to, minus, g);
  }
  // A current controlled by the voltage across its own terminals, which gives the symmetric stamp:
  // g on both diagonals, −g off them.
  void Conductance(int a, int b, double g) { Transconductance(a, b, a, b, g); }
  // Adds the current from a to b as an unknown, with the row V(a) − V(b) for its equation. Nothing
  // is put on the branch's own diagonal, so a factorisation can't simply take the diagonal entries
  // as pivots in order. The caller may add a term there, as LcLadder does.
  int Branch(int a, int b) {
    const int branch = NewUnknown();
    Transconductance(a, b, branch, 0, 1);
    Transconductance(branch, 0, a, b, 1);
    return branch;
  }
  // Takes two unknowns: the node and the current of its source to ground.
  int Supply() {
    const int node = NewUnknown();
    Branch(node, 0);
    return node;
  }
  // The linearised transistor: three conductances and the collector current that the base-emitter
  // voltage controls. It adds no unknowns.
  void Transistor(int collector, int base, int emitter) {
    Conductance(base, emitter, 2e-4);
    Conductance(base, collector, 3e-5);
    Conductance(collector, emitter, 1e-5);
    Transconductance(collector, emitter, base, emitter, 1e-3);
  }
};

Stamps LcLadder(int size) {
  Stamps stamps;
  // The supply takes two unknowns and each section two more, so the size is rounded up to an even
  // number: 3 gives 4.
  for (int node = stamps.Supply(); stamps.size < size;) {
    const int next = stamps.NewUnknown();
    const int inductor = stamps.Branch(node, next);
    // Completes the branch's row to V(node) − V(next) − 20·i, the form that an inductor takes at a
    // fixed time step.
    stamps.Add(inductor, inductor, -20);
    stamps.Conductance(next, 0, 0.05);
    node = next;
  }
  return stamps;
}

// Two-input CMOS gates, each driven by two of the few before it.
Stamps Logic(int size) {
  Stamps stamps;
  // The seed is fixed and the standard defines this generator's sequence, so each mode and KLU get
  // the same circuit for a given size.
  std::mt19937 random(1);
  const int supply = stamps.Supply();
  // A second supply stands in as the first output, so that the first gate has an input to pick.
  std::vector<int> outputs = {stamps.Supply()};
  const auto recentOutput = [&] {
    // With ten outputs this picks one of the indices 6 to 9, and with a single one index 0. Both
    // inputs of a gate may get the same output.
    return outputs[outputs.size() - 1 - random() % std::min<size_t>(outputs.size(), 4)];
  };
  while (stamps.size < size) {
    const int a = recentOutput();
    const int b = recentOutput();
    const int middle = stamps.NewUnknown();
    const int output = stamps.NewUnknown();
    // Two pull-ups in parallel and two pull-downs in series through middle: a NAND.
    stamps.Transistor(output, a, supply);
    stamps.Transistor(output, b, supply);
    stamps.Transistor(output, a, middle);
    stamps.Transistor(middle, b, 0);
    stamps.Conductance(output, 0, 1e-2);
    outputs.push_back(output);
  }
  return stamps;
}

// A chain of bipolar amplifiers with feedback, on a supply that has a resistance.
Stamps Amplifiers(int size) {
  Stamps stamps;
  const int rail = stamps.NewUnknown();
  stamps.Conductance(stamps.Supply(), rail, 1);
  const auto transistor = [&](int collector, int base, int emitter) {
    // Each base has its own series resistance, and so one more unknown for each transistor.
    const int innerBase = stamps.NewUnknown();
    stamps.Conductance(base, innerBase, 1e-2);
    stamps.Transistor(collector, innerBase, emitter);
  };
  // Five unknowns exist before the first stage, and a stage adds ten: five nodes and five inner
  // bases. The size therefore overshoots: 30 gives 35.
  for (int input = stamps.Supply(); stamps.size < size;) {
    const int tail = stamps.NewUnknown();
    const int mirror = stamps.NewUnknown();
    const int gain = stamps.NewUnknown();
    const int output = stamps.NewUnknown();
    const int feedback = stamps.NewUnknown();
    transistor(gain, input, tail);
    transistor(mirror, feedback, tail);
    // Collector and base on one node make the diode side of the current mirror; the next
    // transistor copies it into gain.
    transistor(mirror, mirror, rail);
    transistor(gain, mirror, rail);
    transistor(output, gain, rail);
    stamps.Conductance(tail, 0, 1e-5);
    stamps.Conductance(output, feedback, 1e-4);
    stamps.Conductance(feedback, 0, 1e-3);
    stamps.Conductance(output, 0, 1e-2);
    stamps.Conductance(gain, 0, 1e-3);
    input = output;
  }
  return stamps;
}

Stamps Mesh(int side) {
  // The nodes exist from the start, numbered row by row from 1, so the branch below becomes
  // unknown side² + 1. The argument is the side, not the size: 100 gives 10,001 unknowns.
  Stamps stamps{.size = side * side};
  for (int node = 1; node <= side * side; ++node) {
    stamps.Conductance(node, 0, 4e-3);
    // The last node of a row has no right neighbour. With a side of 10, node 10 is skipped here,
    // and node 11 is the first to link upwards, to node 1.
    if (node % side != 0) stamps.Conductance(node, node + 1, 1);
    if (node > side) stamps.Conductance(node, node - side, 1);
  }
  stamps.Branch(1, 0);
  return stamps;
}

// Rings of five inverters on one supply, as in a logic check: a thousand independent blocks, tied through the
// supply's node and the source's current.
Stamps Rings(int rings) {
  Stamps stamps;
  const int supply = stamps.Supply();
  for (int ring = 0; ring < rings; ++ring) {
    // The five stages take consecutive numbers from here, which lets output and input be computed
    // from the stage.
    const int first = stamps.size + 1;
    for (int stage = 0; stage < 5; ++stage) stamps.NewUnknown();
    for (int stage = 0; stage < 5; ++stage) {
      const int output = first + stage;
      // The stage before, with stage 0 driven by stage 4, which closes the ring.
      const int input = first + (stage + 4) % 5;
      stamps.Conductance(output, 0, 1e-5);
      stamps.Transconductance(output, 0, input, 0, 2e-4);
      stamps.Conductance(output, supply, 3e-5);
      stamps.Transconductance(output, supply, input, supply, 1e-4);
      stamps.Conductance(output, 0, 1e-3);  // The load's capacitance at a step.
    }
  }
  return stamps;
}

using Circuit = Stamps (*)(int);

void Load(BasicSparseMatrix<double>& matrix, const Stamps& stamps) {
  // The keys hold the column first, but GetElement takes the row first. Plain assignment will do,
  // since Stamps has already added up the shared places.
  for (const auto& [place, value] : stamps.values) matrix.GetElement(place.second, place.first)->real = value;
}

// One use of the matrix as a Newton iteration makes it: factor, then solve for a right-hand side of ones.
void FactorAndSolve(benchmark::State& state, BasicSparseMatrix<double>& matrix, std::vector<double>& vector) {
  if (!matrix.Factor()) return state.SkipWithError("singular");
  // Solve gets the right-hand side and a place for its result in one vector, so it is refilled
  // before each solve.
  std::ranges::fill(vector, 1);
  matrix.Solve(vector.data());
}

void TimeMode(benchmark::State& state, Circuit circuit, MatrixMode mode) {
  const Stamps stamps = circuit(static_cast<int>(state.range(0)));
  BasicSparseMatrix<double> matrix({.mode = mode});
  Load(matrix, stamps);
  // One longer than the system, because index 0 belongs to ground.
  std::vector<double> vector(stamps.size + 1);
  const auto step = [&] { FactorAndSolve(state, matrix, vector); };
  step();
  // Long enough for the matrix to compile.
  for (int i = 0; mode != MatrixMode::kLoops && i < 64 + 2000 / stamps.size; ++i) step();
  double solving = 0;
  for (auto _ : state) {
    if (!matrix.Factor()) return state.SkipWithError("singular");
    std::ranges::fill(vector, 1);
    const auto start = std::chrono::steady_clock::now();
    matrix.Solve(vector.data());
    solving += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The benchmark's own time covers factoring, filling and solving; this counter is the solve's
  // share, in seconds per iteration.
  state.counters["solve"] = benchmark::Counter(solving, benchmark::Counter::kAvgIterations);
}

void TimeKlu(benchmark::State& state, Circuit circuit) {
  const Stamps stamps = circuit(static_cast<int>(state.range(0)));
  std::vector<int> start(stamps.size + 1);
  std::vector<int> rows;
  std::vector<double> values;
  for (const auto& [place, value] : stamps.values) {
    // Columns count from 1, so the count of column c lands one place on from its zero-based index,
    // and the running sum makes it the offset where the next column starts. Counts of 2 and 3 give
    // 0, 2, 5. The map's order already sorts the rows within each column.
    ++start[place.first];
    rows.push_back(place.second - 1);
    values.push_back(value);
  }
  std::partial_sum(start.begin(), start.end(), start.begin());

  klu_common common;
  klu_defaults(&common);
  common.scale = -1;  // No scaling and no checks: its fastest setting.
  klu_symbolic* symbolic = klu_analyze(stamps.size, start.data(), rows.data(), &common);
  klu_numeric* numeric = klu_factor(start.data(), rows.data(), values.data(), symbolic, &common);
  std::vector<double> vector(stamps.size);
  for (auto _ : state) {
    // Reuses the ordering and the pivots found above and recomputes the numbers only, which
    // compares with the repeated Factor of TimeMode.
    klu_refactor(start.data(), rows.data(), values.data(), symbolic, numeric, &common);
    std::ranges::fill(vector, 1);
    klu_solve(symbolic, numeric, stamps.size, 1, vector.data(), &common);
  }
  klu_free_numeric(&numeric, &common);
  klu_free_symbolic(&symbolic, &common);
}

// All that an operating point of a resistor chain asks of the matrix: set-up, ordering, pivot search and solve.
void ChainFromScratch(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Built inside the loop, so that no ordering or storage carries over from one iteration to the
    // next.
    BasicSparseMatrix<double> matrix;
    for (int node = 1; node <= size; ++node) {
      // Must add, as neighbouring resistors share a diagonal: each inner node ends at 2, the last
      // one at 1.
      matrix.GetElement(node, node)->real += 1;
      matrix.GetElement(node - 1, node - 1)->real += 1;
      matrix.GetElement(node, node - 1)->real -= 1;
      matrix.GetElement(node - 1, node)->real -= 1;
    }
    std::vector<double> vector(size + 1, 1);
    if (matrix.Factor()) matrix.Solve(vector.data());
  }
}
BENCHMARK(ChainFromScratch)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The matrix on several threads: the independent blocks of the rings, or the columns of one block.
void TimeOnThreads(benchmark::State& state, Circuit circuit) {
  const Stamps stamps = circuit(static_cast<int>(state.range(0)));
  const int threads = static_cast<int>(state.range(1));
  // Declared before the matrix and so destroyed after it, since the matrix holds callbacks that
  // refer to the team and to threads.
  ThreadTeam team(500);
  BasicSparseMatrix<double> matrix;
  matrix.ShareBlocks({.count = [&] { return threads; },
                      .run = [&](int jobs, const std::function<void(int)>& job) { team.Run(threads, jobs, job); }});
  Load(matrix, stamps);
  std::vector<double> vector(stamps.size + 1);
  const auto step = [&] { FactorAndSolve(state, matrix, vector); };
  // Warm-up outside the timing, so the first factorisation is not measured.
  for (int i = 0; i < 100; ++i) step();
  double factoring = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!matrix.Factor()) return state.SkipWithError("singular");
    factoring += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ranges::fill(vector, 1);
    matrix.Solve(vector.data());
  }
  state.counters["runs"] = matrix.Statistics().blockRuns;
  state.counters["factor"] = benchmark::Counter(factoring, benchmark::Counter::kAvgIterations);
}

// Puts the four solvers side by side for each size, under names such as Ladder/klu/3.
bool Register(const std::string& name, Circuit circuit, std::initializer_list<int> sizes) {
  for (const int size : sizes) {
    benchmark::RegisterBenchmark((name + "/klu").c_str(), TimeKlu, circuit)->Arg(size);
    benchmark::RegisterBenchmark((name + "/loops").c_str(), TimeMode, circuit, MatrixMode::kLoops)->Arg(size);
    benchmark::RegisterBenchmark((name + "/list").c_str(), TimeMode, circuit, MatrixMode::kOperationList)->Arg(size);
    benchmark::RegisterBenchmark((name + "/code").c_str(), TimeMode, circuit, MatrixMode::kMachineCode)->Arg(size);
  }
  return true;
}

bool RegisterOnThreads(const std::string& name, Circuit circuit, int size) {
  // The product of one size and four thread counts makes four runs.
  benchmark::RegisterBenchmark(name.c_str(), TimeOnThreads, circuit)
      ->ArgsProduct({{size}, {1, 2, 4, 8}})
      ->Unit(benchmark::kMicrosecond);
  return true;
}

// Initialising this constant registers the benchmarks before main runs. The chain stops at the
// first false, so both functions must return true for the rest to be registered.
const bool kRegistered =
    RegisterOnThreads("RingsOnThreads", Rings, 1000) && RegisterOnThreads("LogicOnThreads", Logic, 100'000) &&
    RegisterOnThreads("MeshOnThreads", Mesh, 100) &&
    Register("Ladder", LcLadder, {3, 30, 300, 3000, 10'000, 100'000}) &&
    Register("Logic", Logic, {30, 300, 3000, 10'000, 100'000}) &&
    Register("Amplifiers", Amplifiers, {30, 300, 3000, 10'000}) && Register("Mesh", Mesh, {10, 30, 100, 300});

}  // namespace
}  // namespace orvane
