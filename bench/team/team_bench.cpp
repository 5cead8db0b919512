// What handing a pass to the thread team costs: the rounds of a Newton iteration, with the run's thread alone for a
// while between them. Reported per round: `own_us`, how long after the round began the first job of the run's
// thread's own share began (what handing the round over costs that thread, chiefly waking the helpers), `late_us`,
// how long after the round began its helpers took their first job, `overhead_us`, the round's time beyond its jobs'
// own work, and `crowded`, the share of rounds that began while the team counted the machine as crowded, so that its
// helpers slept between rounds.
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

// Arguments: threads, the work of each job in microseconds, the run's thread's work before each round, and the jobs of
// each thread (one, or as many as a pass of loads gives each thread).
void HandOver(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const auto work = std::chrono::microseconds(state.range(1));
  const auto gap = std::chrono::microseconds(state.range(2));
  const int jobs = threads * static_cast<int>(state.range(3));
  ThreadTeam team(500);
  std::vector<Clock::time_point> started(jobs);
  double own = 0;
  double late = 0;
  double overhead = 0;
  long helperRounds = 0;
  long crowded = 0;
  const auto round = [&] {
    crowded += !team.Uncrowded();
    const Clock::time_point begin = Clock::now();
    team.Run(threads, jobs, [&](int job) {
      started[job] = Clock::now();
      BusyFor(work);
    });
    const Clock::time_point end = Clock::now();
    overhead += std::chrono::duration<double>(end - begin - work * (jobs / threads)).count();
    own += std::chrono::duration<double>(started[0] - begin).count();
    // The first job of each helper's share.
    for (int share = 1; share < threads; ++share) {
      late += std::chrono::duration<double>(started[jobs / threads * share] - begin).count();
    }
    helperRounds += threads - 1;
  };
  for (int warm = 0; warm < 20; ++warm) round();
  own = late = overhead = 0;
  helperRounds = crowded = 0;
  for (auto _ : state) {
    BusyFor(gap);
    round();
  }
  state.counters["own_us"] = 1e6 * own / double(state.iterations());
  state.counters["late_us"] = helperRounds ? 1e6 * late / double(helperRounds) : 0;
  state.counters["overhead_us"] = 1e6 * overhead / double(state.iterations());
  state.counters["crowded"] = double(crowded) / double(state.iterations());
}
BENCHMARK(HandOver)
    ->ArgNames({"threads", "work", "gap", "jobs"})
    ->ArgsProduct({{8}, {0, 20, 200}, {0, 10, 50, 200, 1000}, {1}})
    ->Args({4, 20, 50, 1})
    ->Args({2, 20, 50, 1})
    ->Args({8, 40, 100, 8})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane
