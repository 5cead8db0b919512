// One frame of a sheet of 10,000 parts in a window of 1600 by 1000 pixels, at several zooms; and one hover over it.
#include <benchmark/benchmark.h>

#include "platform/picture.h"
#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/sheet_drawing.h"
#include "schematic/kit/sheets.h"
#include "window_kit/user_input.h"

namespace orvane {
namespace {

const SchematicSheet& LargeSheet() {
  static const SchematicSheet sheet = SheetOf(ResistorGridText(10'000));
  return sheet;
}

// The argument is the scale in percent; at 6 the whole sheet shows.
void DrawFrame(benchmark::State& state) {
  StartQt();
  const SchematicSheet& sheet = LargeSheet();
  Picture picture({1600, 1000});
  for (auto _ : state) {
    picture.Draw([&](Canvas& canvas) {
      SheetPainter painter(canvas, {state.range(0) / 100.0, {}});
      painter.FillBackground();
      DrawSheet(painter, sheet);
    });
  }
}
BENCHMARK(DrawFrame)->Arg(6)->Arg(12)->Arg(17)->Arg(22)->Arg(30)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void Hover(benchmark::State& state) {
  StartQt();
  const SchematicSheet& sheet = LargeSheet();
  for (auto _ : state) benchmark::DoNotOptimize(HitTestItem(sheet, {8120, 8130}));
}
BENCHMARK(Hover)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
