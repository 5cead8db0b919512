// The cost of storing a million points of four smooth traces, by the size of the compression window (0: none).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/common/run_log.h"
#include "engine/output/engine_listener.h"
#include "engine/output/run_output.h"
#include "foundation/files.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kPoints = 1'000'000;
constexpr double kRadiansPerPoint = 1e-3;

struct CircuitWithoutDevices : CircuitView {
  int InstanceCount() const override { return 0; }
  void DescribeInstance(int, ProbedInstance&) const override {}
  std::vector<CallPort> Ports() const override { return {}; }
  std::vector<PortConnection> PortConnections() const override { return {}; }
  void ReadCurrents(std::span<const ProbeRef>, std::span<double>) const override {}
  void ReadAcCurrents(std::span<const ProbeRef>, std::span<std::complex<double>>) const override {}
};

void StoreTransient(benchmark::State& state) {
  std::vector<std::array<double, 4>> solutions;
  for (int i = 0; i < kPoints; ++i) {
    const double phase = kRadiansPerPoint * i;
    solutions.push_back({5, std::sin(phase), 2 + std::cos(3 * phase), std::tanh(10 * std::sin(phase))});
  }
  const PlotRequest request{.kind = PlotKind::kTransient,
                            .variables = {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}},
                            .options = {.plotwinsize = static_cast<int>(state.range(0))},
                            .smoothRinging = true};
  const TempFolder folder;
  const Settings settings;
  const CircuitWithoutDevices circuit;
  RunLog log;
  EngineGuiFlags noWindow;
  for ([[maybe_unused]] auto round : state) {
    RunOutput output({.rawPath = folder.PathOf("bench.raw")}, settings, log, noWindow);
    output.BeginPlot(circuit, request);
    for (int i = 0; i < kPoints; ++i) output.OutputDataPoint(i, solutions[i]);
    output.EndPlot();
  }
}

BENCHMARK(StoreTransient)->Arg(0)->Arg(300)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
