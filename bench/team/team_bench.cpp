// What handing a pass to the thread team costs: the rounds of a Newton iteration, with the run's thread alone for a
// while between them. Reported per round: `late`, how long after the round began its helpers took their first job,
// and `overhead`, the round's time beyond its jobs' own work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "engine/run/thread_team.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

void BusyFor(Clock::duration length) {
  const Clock::time_point end = Clock::now() + length;
  while (Clock::now() < end) {
  }
}

// Arguments: threads, the work of each job in microseconds, and the run's thread's work before each round.
void HandOver(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const auto work = std::chrono::microseconds(state.range(1));
  const auto gap = std::chrono::microseconds(state.range(2));
  ThreadTeam team(500);
  std::vector<Clock::time_point> started(threads);
  double late = 0;
  double overhead = 0;
  long helperRounds = 0;
  const auto round = [&] {
    const Clock::time_point begin = Clock::now();
    team.Run(threads, threads, [&](int job) {
      started[job] = Clock::now();
      BusyFor(work);
    });
    const Clock::time_point end = Clock::now();
    overhead += std::chrono::duration<double>(end - begin - work).count();
    for (int job = 1; job < threads; ++job) late += std::chrono::duration<double>(started[job] - begin).count();
    helperRounds += threads - 1;
  };
  for (int warm = 0; warm < 20; ++warm) round();
  late = overhead = 0;
  helperRounds = 0;
  for (auto _ : state) {
    BusyFor(gap);
    round();
  }
  state.counters["late_us"] = helperRounds ? 1e6 * late / double(helperRounds) : 0;
  state.counters["overhead_us"] = 1e6 * overhead / double(state.iterations());
}
BENCHMARK(HandOver)
    ->ArgNames({"threads", "work", "gap"})
    ->ArgsProduct({{8}, {0, 20, 200}, {0, 10, 50, 200, 1000}})
    ->Args({4, 20, 50})
    ->Args({2, 20, 50})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane
