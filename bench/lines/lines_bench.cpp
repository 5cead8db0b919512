// The time to fit the responses of a lossy line, to convolve with them in a step, and to run an LTRA line for long.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/models/lines/line_response.h"
#include "engine/models/lines/recursive_convolution.h"
#include "engine/run_simulation.h"
#include "foundation/files.h"
#include "foundation/format.h"

namespace orvane::normal {
namespace {

// 50 Ω and 5 ns, with R·length from 1 to 1000 Ω.
LineConstants Line(benchmark::State& state) { return {static_cast<Wide>(state.range(0)), 250e-9, 0, 100e-12}; }

void FitALossyLine(benchmark::State& state) {
  const LineConstants line = Line(state);
  for (auto _ : state) benchmark::DoNotOptimize(FitLossyWave(line, 1));
}
BENCHMARK(FitALossyLine)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What one mode of a line does in a time point: its three responses, each at both ends, with a corner of the delayed
// inputs within the step. The steps vary, as they do under the control of the truncation error.
void StepALossyLine(benchmark::State& state) {
  const LineWave wave = FitLossyWave(Line(state), 1);
  RecursiveConvolution admittance(std::array{wave.admittance});
  RecursiveConvolution transfers(std::array{wave.transfer, wave.propagation});
  for (const int end : {0, 1}) {
    admittance.Settle(end, {0});
    transfers.Settle(end, {0, 0});
  }
  Real step = 1e-10;
  Real sum = 0;
  for (auto _ : state) {
    step *= 1.0001;
    const RecursiveConvolution::Stretch corner[] = {{step / 3, {{{0.5, 0.01}, {0.2, 0.004}}}}};
    admittance.BeginStep({}, step);
    transfers.BeginStep(corner, step - step / 3);
    for (const int end : {0, 1}) {
      sum += admittance.Memory(end) + admittance.Gain(0) + transfers.Memory(end) + transfers.Gain(0);
      admittance.Advance(end, {1});
      transfers.Advance(end, {1, 0.02});
    }
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(StepALossyLine)->Arg(1)->Arg(100)->Arg(1000);

// A lossy line that has settled after a few microseconds, run for longer and longer: the cost of a simulated
// microsecond must stay the same, as the compacted history does not grow.
void RunASettledLtraLine(benchmark::State& state) {
  const TempFolder folder;
  const std::string path = folder.PathOf("ltra.cir");
  const std::string netlist = Format(
      "settled\n.options plotwinsize=0\nV1 s 0 PULSE(0 1 0 1n 1n 1 2)\nR1 s a 50\nO1 a 0 b 0 m\n"
      ".model m ltra r=10 l=250n c=100p len=1\nR2 b 0 200\n.tran 0 %du\n.save V(b)\n",
      static_cast<int>(state.range(0)));
  if (!SaveFile(path, netlist)) std::abort();
  RunRequest request = {.netlistPath = path, .rawPath = folder.PathOf("ltra.raw")};
  request.settings.maxThreads = 1;
  for (auto _ : state) {
    EngineGuiFlags noWindow;
    if (!RunSimulation(request, noWindow).ok) std::abort();
  }
  state.counters["per_us"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(RunASettledLtraLine)->ArgName("us")->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane::normal
