// The cost of storing a million points of four smooth traces, by the size of the compression window (0: none), and
// that of beginning the raw file of an operating point with many variables.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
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

// Each round writes the plot's points to a raw file, as a run does.
void StorePlot(benchmark::State& state, const CircuitView& circuit, const PlotRequest& request,
               std::span<const std::span<const double>> points) {
  const TempFolder folder;
  const Settings settings;
  RunLog log;
  EngineGuiFlags noWindow;
  for ([[maybe_unused]] auto round : state) {
    RunOutput output({.rawPath = folder.PathOf("bench.raw")}, settings, log, noWindow);
    output.BeginPlot(circuit, request);
    for (size_t i = 0; i < points.size(); ++i) output.OutputDataPoint(static_cast<double>(i), points[i]);
    output.EndPlot();
  }
}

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
  const std::vector<std::span<const double>> points(solutions.begin(), solutions.end());
  StorePlot(state, CircuitWithoutDevices(), request, points);
}

BENCHMARK(StoreTransient)->Arg(0)->Arg(300)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Transistors of four currents each, as an operating point lists them all.
struct ManyTransistors : CircuitView {
  explicit ManyTransistors(int count) {
    for (int i = 0; i < count; ++i) names.push_back("m" + std::to_string(i));
  }
  int InstanceCount() const override { return static_cast<int>(names.size()); }
  void DescribeInstance(int instance, ProbedInstance& out) const override {
    out = {.name = names[instance], .probes = {{"Id", 0}, {"Ig", 1}, {"Is", 2}, {"Ib", 3}}, .isTransistor = true};
  }
  std::vector<CallPort> Ports() const override { return {}; }
  std::vector<PortConnection> PortConnections() const override { return {}; }
  void ReadCurrents(std::span<const ProbeRef>, std::span<double> currents) const override {
    std::ranges::fill(currents, 1e-3);
  }
  void ReadAcCurrents(std::span<const ProbeRef>, std::span<std::complex<double>>) const override {}

  std::vector<std::string> names;
};

// The table of variables and the header of an operating point's raw file, and its one point.
void OperatingPointOfManyTransistors(benchmark::State& state) {
  const ManyTransistors circuit(static_cast<int>(state.range(0)));
  std::vector<std::string> nodes;
  for (int i = 0; i < state.range(0) / 2; ++i) nodes.push_back("n" + std::to_string(i));
  PlotRequest request{.kind = PlotKind::kOperatingPoint};
  for (int i = 0; i < std::ssize(nodes); ++i) request.variables.push_back({nodes[i], i});
  const std::vector<double> solution(nodes.size(), 1.5);
  const std::span<const double> point = solution;
  StorePlot(state, circuit, request, {&point, 1});
}

BENCHMARK(OperatingPointOfManyTransistors)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
