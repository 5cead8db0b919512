#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/fft.h"

namespace orvane {
namespace {

void Fft(benchmark::State& state) {
  std::vector<std::complex<double>> data(state.range());
  for (auto _ : state) MixedRadixFft(data);
}
// A power of two, a round decimal number, a prime, and the longest transform that the viewer offers.
BENCHMARK(Fft)->Arg(1 << 20)->Arg(1'000'000)->Arg(999'983)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
