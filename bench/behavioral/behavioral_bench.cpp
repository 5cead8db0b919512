// The time of a transient of many behavioral sources that share most of their expression, with the common
// subexpressions computed once in each expression (optimize=1) and once for the whole circuit (optimize=2).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/run_simulation.h"
#include "foundation/files.h"
#include "foundation/format.h"

namespace orvane {
namespace {

std::string Netlist(int optimize, int sources) {
  std::string cards = Format("sources\n.options optimize=%d plotwinsize=0\n", optimize);
  cards += "V1 a 0 SINE(0 1 1k)\nR1 a c 1k\nC1 c 0 100n\n.tran 0 1m 0 2u\n.save V(n1)\n";
  for (int k = 1; k <= sources; ++k) {
    AppendFormat(cards,
                 "B%d 0 n%d I=1m*tanh(V(a)*V(c))*exp(-V(c)*V(c))*atan(V(a)-V(c))*V(n%d)+1m*sinh(V(a)*V(c))/cosh(V(c))"
                 " rpar=1\n",
                 k, k, k);
  }
  return cards;
}

void SimulateSharedSources(benchmark::State& state) {
  const TempFolder folder;
  const std::string path = folder.PathOf("sources.cir");
  if (!SaveFile(path, Netlist(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))) std::abort();
  RunRequest request = {.netlistPath = path, .rawPath = folder.PathOf("sources.raw")};
  request.settings.maxThreads = 1;
  for (auto _ : state) {
    EngineGuiFlags noWindow;
    if (!RunSimulation(request, noWindow).ok) std::abort();
  }
}
BENCHMARK(SimulateSharedSources)
    ->ArgNames({"optimize", "sources"})
    ->Args({1, 200})
    ->Args({2, 200})
    ->Args({1, 2000})
    ->Args({2, 2000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
