// What an edit, an undo snapshot and a run cost on a sheet of 10,000 parts.
#include <benchmark/benchmark.h>

#include "schematic/files/netlister.h"
#include "schematic/kit/sheets.h"

namespace orvane {
namespace {

constexpr int kPartCount = 10'000;

void ReadAndNetlist(benchmark::State& state) {
  const std::string text = ResistorGridText(kPartCount);
  for (auto _ : state) {
    SchematicSheet sheet = ParseAscText(text, {}).value();
    benchmark::DoNotOptimize(NetlistHierarchy(sheet, {}));
  }
}
BENCHMARK(ReadAndNetlist)->Unit(benchmark::kMillisecond);

void RebuildAfterEdit(benchmark::State& state) {
  SchematicSheet sheet = SheetOf(ResistorGridText(kPartCount));
  for (auto _ : state) RebuildSheetConnectivity(sheet, TwinWires::kCancel);
}
BENCHMARK(RebuildAfterEdit)->Unit(benchmark::kMillisecond);

void CopySheet(benchmark::State& state) {
  const SchematicSheet sheet = SheetOf(ResistorGridText(kPartCount));
  for (auto _ : state) benchmark::DoNotOptimize(SchematicSheet(sheet));
}
BENCHMARK(CopySheet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
