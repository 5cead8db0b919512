// Redrawing and autoranging long traces in a window of 1600 by 900 pixels. "slice" is the longest time for which a
// redraw keeps the window from handling input.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <random>

#include "foundation/clock.h"
#include "foundation/files.h"
#include "platform/picture.h"
#include "plot/plot_renderer.h"
#include "settings/settings.h"
#include "support/sample_raw.h"

namespace orvane {
namespace {

// Both benchmarks below read one file of this many points, with time, noise and sine side by side.
constexpr std::size_t kPoints = 10'000'000;

// Qt keeps references to the argument count and array for as long as the application lives, so
// both are static, and the application is never deleted. Calling this again builds nothing new.
void StartQt() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int count = 1;
  static char name[] = "plot_bench";
  static char* arguments[] = {name};
  static const auto* application = new QGuiApplication(count, arguments);
  benchmark::DoNotOptimize(application);
}

// The noise fills every column from top to bottom, which is the most that a trace can draw.
std::shared_ptr<CRawData> LongRun() {
  // Declared before the data, so that at exit the folder is destroyed after the data opened from
  // it.
  static const TempFolder folder;
  static const std::shared_ptr<CRawData> data = [] {
    std::minstd_rand random;
    SampleRaw sample = SampleRaw::Transient(Ramp(0, 1, kPoints));
    // At 24 bits, one draw of this generator (about 31 bits) makes each value; a full 53 would
    // take two. The default seed gives the same noise in every process.
    sample.Add("V(noise)", [&](double) { return std::generate_canonical<double, 24>(random); });
    sample.Add("V(sine)", [](double t) { return std::sin(100 * t); });
    const std::string path = folder.PathOf("long.raw");
    return SaveFile(path, sample.Bytes()) ? CRawData::Open(path) : nullptr;
  }();
  return data;
}

void Redraw(benchmark::State& state, const char* trace, const char* xExpression, int penWidth) {
  StartQt();
  // The setting outlives this benchmark, so each case sets its own width.
  LiveSettings().dataPenWidth = penWidth;
  PaneStack stack(LongRun());
  stack.ActivePane().AddTrace(trace);
  stack.ActivePane().xExpression = xExpression;
  stack.ActivePane().Autorange(XRange::kFit);
  PlotRenderer renderer(stack);
  Picture picture({1600, 900});
  // The maximum runs over all slices of all frames in this call, so a single slow slice decides
  // the counter.
  double longestSlice = 0;
  for (auto _ : state) {
    picture.Draw([&](Canvas& canvas) {
      canvas.FillRect(canvas.Bounds(), kBlack);
      renderer.Begin(canvas, canvas.Bounds(), 2);
      // DrawSlice returns true while some of the frame is left. Each call is timed on its own
      // here, as one may take longer than the time passed to it.
      for (bool more = true; more;) {
        const double start = ElapsedSeconds();
        more = renderer.DrawSlice(canvas, 0.015);
        longestSlice = std::max(longestSlice, ElapsedSeconds() - start);
      }
    });
  }
  state.counters["slice_ms"] = 1000 * longestSlice;
}
BENCHMARK_CAPTURE(Redraw, sine, "V(sine)", "", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Redraw, noise, "V(noise)", "", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Redraw, noise_thick, "V(noise)", "", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Redraw, expression, "V(sine)*V(noise)", "", 1)->Unit(benchmark::kMillisecond);
// With x = cos(100*time) and y = sin(100*time) the trace goes round one circle again and again, so
// x does not rise from point to point.
BENCHMARK_CAPTURE(Redraw, parametric, "V(sine)", "cos(100*time)", 1)->Unit(benchmark::kMillisecond);

void Autorange(benchmark::State& state, const char* trace) {
  PaneStack stack(LongRun());
  stack.ActivePane().AddTrace(trace);
  // Loaded ahead of the loop, so that the rounds time the search for the range and not the reading
  // of the file.
  stack.LoadNeededTraces();
  for (auto _ : state) stack.ActivePane().Autorange(XRange::kFit);
}
BENCHMARK_CAPTURE(Autorange, variable, "V(noise)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Autorange, expression, "V(sine)*V(noise)")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
