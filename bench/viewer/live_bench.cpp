// What it costs a run that a waveform window follows it: the same run with marching waveforms off (0) and on (1).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "launch/control/run_controller.h"
#include "platform/frame_window.h"
#include "settings/settings.h"
#include "viewer/waveform_template.h"
#include "window_kit/note_document.h"

namespace orvane {
namespace {

// There is no .end here, because Run puts the options between this text and that line. One second
// at steps of at most 200 ns makes at least 5,000,000 time points.
constexpr const char* kRectifier =
    "* rectifier\nV1 in 0 SINE(0 5 1k)\nD1 in out D\nR1 out 0 1k\nC1 out 0 2u\n.model D D\n.tran 0 1 0 200n\n";

class RunningView : public NoteView, private RunHost {
 public:
  // The view passes itself twice, the second time as the host; as RunHost is a private base, that
  // conversion works only inside the class.
  explicit RunningView(Document& document) : NoteView(document), runs(*this, *this) {}

  RunController runs;

 private:
  std::optional<std::string> PrepareNetlist() override { return GetDocument().Path(); }
  void ShowErrorLog() override {}
};

// Sleeps between events instead of spinning, so the waiting takes little processor time from the
// run.
void RunToEnd(RunController& runs) {
  runs.Run();
  while (runs.IsRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Run(benchmark::State& state, const char* options) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps a reference to the count, so this variable must outlive it.
  int argumentCount = 0;
  const QApplication application(argumentCount, nullptr);
  const TempFolder folder;
  const std::string path = folder.PathOf("rectifier.cir");
  if (!SaveFile(path, std::string(kRectifier) + options + ".end\n")) return state.SkipWithError("No netlist");
  FrameWindow frame({NoteTemplate<RunningView>(DocumentKind::kNetlist), WaveformTemplate()});
  frame.resize(1600, 1000);
  frame.show();

  LiveSettings().marchingWaveforms = state.range(0);
  // The cast holds because the frame's template for netlists makes RunningView.
  RunController& runs = static_cast<RunningView*>(TheWorkspace().Open(DocumentKind::kNetlist, path)->GetView())->runs;
  // An untimed run comes first, since the traces are added through the waveform window that
  // belongs to a run. The timed runs then start with all three traces shown.
  RunToEnd(runs);
  for (const char* trace : {"V(in)", "V(out)", "I(D1)"}) runs.Waveform()->ProbeTraceName(trace);
  for (auto _ : state) RunToEnd(runs);
}
// Wall time is what counts: the main thread's processor time would leave out its sleep in
// RunToEnd.
BENCHMARK_CAPTURE(Run, compressed, "")->DenseRange(0, 1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, every_point, ".options plotwinsize=0\n")
    ->DenseRange(0, 1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
