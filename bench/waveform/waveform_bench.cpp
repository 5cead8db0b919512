// Loading, evaluating and measuring a transient of ten million points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "foundation/files.h"
#include "waveform/expr/real_wave_expr.h"
#include "waveform/meas/meas_evaluator.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

constexpr size_t kPoints = 10'000'000;

// Gives the path once the file is committed, or an empty string when that fails.
std::string WriteLongTransient(const std::string& path) {
  SafeFileWriter file(path);
  // The header states the point count and the order of the variables ahead of the data, so the
  // loop below must write exactly kPoints records with the fields in this order.
  file.Write(FormatRawHeader({.plotName = "Transient Analysis",
                              .pointCount = kPoints,
                              .variables = {MakeRawVariable("time", "time"), MakeRawVariable("V(a)", "voltage"),
                                            MakeRawVariable("I(r)", "current")}}));
  for (size_t point = 0; point < kPoints; ++point) {
    // 8 + 4 + 4 bytes leave no padding, so the struct can be written as it lies in memory: 16
    // bytes a point, 160 MB in all. Every index is below 2^24 = 16,777,216 and so converts to
    // float exactly.
    const struct {
      double time;
      float voltage, current;
    } record = {point * 1e-9, std::sin(point * 1e-3f), std::cos(point * 1e-3f)};
    file.Write(&record, sizeof record);
  }
  return file.Commit() ? path : "";
}

// The file is written on the first call only, while each call opens it anew, so that no round
// finds traces loaded by an earlier one.
std::unique_ptr<CRawData> OpenLongTransient() {
  static const TempFolder folder;
  static const std::string path = WriteLongTransient(folder.PathOf("long.raw"));
  return CRawData::Open(path);
}

void LoadOneTrace(benchmark::State& state) {
  // Has the file written before the timing starts.
  OpenLongTransient();
  for (auto _ : state) {
    const auto data = OpenLongTransient();
    // Variable 0 is time, so 1 is V(a). It must be marked before the load.
    data->MarkNeeded(1);
    data->LoadRawTraces();
  }
}
BENCHMARK(LoadOneTrace)->Unit(benchmark::kMillisecond);

void Evaluate(benchmark::State& state, const char* text) {
  const auto data = OpenLongTransient();
  RealWaveExpr expr;
  // Compiling precedes the load, since the expression is the only thing here that says which
  // traces are needed.
  expr.Compile(text, *data, {});
  data->LoadRawTraces();
  std::vector<double> values(kPoints);
  for (auto _ : state) expr.EvaluatePoints(0, values);
}
BENCHMARK_CAPTURE(Evaluate, power, "V(a)*I(r)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Evaluate, slope, "d(V(a))")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Evaluate, calls, "if(V(a)>0,sqrt(V(a)),abs(I(r)))")->Unit(benchmark::kMillisecond);

void Measure(benchmark::State& state, const char* line) {
  const auto data = OpenLongTransient();
  std::vector<MeasStatement> statements;
  std::string report = CollectMeasLine(line, ComplexFormat::kBode, statements);
  for (auto _ : state) {
    if (!EvaluateMeasStatements(statements, *data, {}, report)) state.SkipWithError("The measurement failed.");
  }
}
BENCHMARK_CAPTURE(Measure, average, ".meas a AVG V(a)")->Unit(benchmark::kMillisecond);
// V(a) is the sine of a phase that reaches 10,000 radians, about 1,591 periods, so the last rising
// crossing lies near point 9,996,500, close to the end.
BENCHMARK_CAPTURE(Measure, crossing, ".meas a WHEN V(a)=0 RISE=LAST")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
