/*
 * Takes a plot from its first point to finished files. BeginPlot settles the variables, then the
 * raw file's record format, and then builds the PlotRecord, since each step needs the result of
 * the one before. Points pass through OutputDataPoint to that record, real ones by way of the .wav
 * files. EndPlot finishes the plot; after the last one it closes the raw file, or leaves it open
 * when compression rules were deferred, and then ThinAfterMeasuring rewrites and closes it. The
 * raw file and the live feed last for the whole run, the record and the .wav files for one plot.
 */
#include "engine/output/run_output.h"

#include <algorithm>
#include <optional>

#include "engine/common/fatal_error.h"
#include "engine/common/run_log.h"
#include "engine/output/plot_record.h"
#include "engine/output/save_list.h"
#include "engine/output/variable_choice.h"
#include "engine/output/wave_file.h"
#include "engine/output/window_compressor.h"
#include "foundation/text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// A float carries about six significant decimal digits, so numdgt = 7 is the first setting that
// makes PrepareFile choose doubles.
constexpr int kDigitsOfFloat = 6;

bool IsMeasuringCard(const std::string& card) {
  const std::string_view text = TrimLeft(card);
  return IsPrefixNoCase(".meas", text) || IsPrefixNoCase(".four", text);
}

}  // namespace

// Members are built in the order of their declaration, and saveList and waveStatements read
// this->setup because the constructor's parameter of that name has been moved from by then. So
// setup must stay declared ahead of both.
struct RunOutput::State {
  State(OutputSetup setup, const Settings& settings, RunLog& log, EngineGuiFlags& gui)
      : setup(std::move(setup)),
        settings(settings),
        log(log),
        gui(gui),
        saveList(this->setup.controlCards, settings),
        waveStatements(ParseWaveStatements(this->setup.controlCards, settings.accept3k4Notation)),
        thinsAfterMeasuring(std::ranges::any_of(this->setup.controlCards, IsMeasuringCard)) {}

  // Creates the raw file for the first plot, and checks that a later one fits into it.
  void PrepareFile(const PlotRequest& request, const VariableTable& table) {
    const std::optional<OutputVariable> leading = LeadingVariable(request);
    const RecordFormat format{.ascii = settings.asciiRawFiles,
                              .complex = request.kind == PlotKind::kAc,
                              .doubles = request.options.numdgt > kDigitsOfFloat || settings.icCapMode,
                              .columns = leading.has_value() + table.Variables().size()};
    // Later steps go into the file laid out by the first one, so the column count is fixed: a
    // leading column and 5 variables make 6, and a step with only 4 variables ends the run. A
    // change of precision is merely reported, and the first plot's choice stays in force.
    if (file) {
      if (format.columns != file->Layout().columns) FatalError("Invalid .stepped circuit!");
      if (format.doubles != file->Layout().doubles)
        log.Notice("numdgt can not be changed within the same .raw file.\n");
      return;
    }
    if (setup.beforeRawFile) setup.beforeRawFile();
    file.emplace(setup, request, leading, table.Variables(), format, settings.icCapMode);
    const bool marching = settings.marchingWaveforms && !request.options.nomarch && !format.ascii;
    live.emplace(*file, gui, marching && IsRealWaveform(request));
  }

  void AnnounceStep(const PlotRequest& request) {
    if (!request.step || request.step->description.empty() || request.nestedSweep) return;
    log.Printf(".step %s\n", request.step->description);
    gui.Listener().ShowStepProgress(request.step->description);
  }

  template <class Real>
  void AddRealPoint(double reference, std::span<const Real> solution, bool atBreakpoint) {
    // Times in the .wav files count from the first point of the plot: points at 5 ms and 7 ms
    // arrive there as 0 and 2 ms. The record below gets the unshifted time.
    for (WaveFile& wave : waves) {
      if (!waveStartTime) waveStartTime = reference;
      wave.AddPoint(reference - *waveStartTime, solution);
    }
    // Served ahead of the new point, which thereby becomes the first one of the emptied plot.
    ServeClearRequest();
    plot->AddPoint(reference, solution, atBreakpoint);
  }

  void ServeClearRequest() {
    if (gui.clearRequest.load(std::memory_order_relaxed) != ClearRequest::kClearWaveforms) return;
    plot->ClearWaveformPast();
    clearedByUser = true;
    gui.clearRequest = ClearRequest::kNone;
  }

  void FinishPlotFiles() {
    if (!plot) return;
    // The member is emptied before Flush runs, so if that throws, the destructor's call finds no
    // plot and does not flush a second time.
    std::exchange(plot, nullptr)->Flush();
    file->Publish();
    for (WaveFile& wave : std::exchange(waves, {})) wave.Close();
  }

  const OutputSetup setup;
  const Settings& settings;
  RunLog& log;
  EngineGuiFlags& gui;
  SaveList saveList;
  const std::vector<WaveStatement> waveStatements;

  std::optional<RawFileWriter> file;
  // Members are destroyed in reverse order, so the plot record goes before this feed, and the feed
  // before the writer it was built on.
  std::optional<LiveFeed> live;
  const bool thinsAfterMeasuring;
  std::optional<CompressionRules> deferredRules;

  std::unique_ptr<PlotRecord> plot;
  bool isLastPlot = true;
  bool clearedByUser = false;
  std::vector<WaveFile> waves;
  std::optional<double> waveStartTime;
};

RunOutput::RunOutput(OutputSetup setup, const Settings& settings, RunLog& log, EngineGuiFlags& gui)
    : state_(std::make_unique<State>(std::move(setup), settings, log, gui)) {}

RunOutput::~RunOutput() {
  try {
    state_->FinishPlotFiles();
  } catch (const SimulationError&) {
    // A plot is open here only when the run is ending with an earlier error, and that is the one to report.
  }
}

void RunOutput::BeginPlot(const CircuitView& circuit, const PlotRequest& request) {
  State& run = *state_;
  VariableTable table = ChooseVariables(circuit, request, run.saveList, run.settings, run.log, run.gui);
  run.PrepareFile(request, table);
  run.plot = std::make_unique<PlotRecord>(request, std::move(table), *run.file, *run.live, run.settings, run.log,
                                          run.thinsAfterMeasuring ? &run.deferredRules : nullptr);
  // With 3 steps, index 2 gives 3 >= 3 and marks the last plot; a run without steps has just this
  // one.
  run.isLastPlot = !request.step || request.step->index + 1 >= request.step->count;
  run.clearedByUser = false;
  if (request.kind == PlotKind::kTransient) {
    run.waveStartTime.reset();
    for (const WaveStatement& statement : run.waveStatements) {
      run.waves.emplace_back(statement, run.setup.netlistFolder, circuit, request.variables, run.setup.inputs);
    }
  }
  run.AnnounceStep(request);
}

void RunOutput::OutputDataPoint(double reference, std::span<const double> solution, bool atBreakpoint) {
  state_->AddRealPoint(reference, solution, atBreakpoint);
}

void RunOutput::OutputDataPoint(double reference, std::span<const long double> solution, bool atBreakpoint) {
  state_->AddRealPoint(reference, solution, atBreakpoint);
}

void RunOutput::OutputDataPoint(double frequency, std::span<const std::complex<double>> solution) {
  state_->ServeClearRequest();
  state_->plot->AddPoint(frequency, solution);
}

void RunOutput::OutputDataPoint(double frequency, std::span<const std::complex<long double>> solution) {
  state_->ServeClearRequest();
  state_->plot->AddPoint(frequency, solution);
}

std::string RunOutput::ListLastPoint() const { return state_->plot->ListLastPoint(); }

void RunOutput::ClearWaveformPast() { state_->plot->ClearWaveformPast(); }

void RunOutput::KeepWaveformFrom(double from) { state_->plot->KeepWaveformFrom(from); }

bool RunOutput::ClearedByUser() const { return state_->clearedByUser; }

void RunOutput::EndPlot() {
  state_->FinishPlotFiles();
  if (state_->isLastPlot) {
    state_->live->Update();
    // Deferred rules mean that the waveforms are still to be thinned, so the file is written out
    // for the measurements to read but kept open for ThinAfterMeasuring.
    if (state_->deferredRules) {
      state_->file->Flush();
    } else {
      state_->file->Close();
    }
  } else {
    state_->live->UpdateWhenDue();
  }
}

void RunOutput::ThinAfterMeasuring() {
  State& run = *state_;
  if (!run.deferredRules || !run.file || run.plot) return;
  // Taking the rules out makes a second call return at the check above.
  CompressionRules rules = *std::exchange(run.deferredRules, std::nullopt);
  run.live->BeforeCutting();
  const bool readable = run.file->Recompress([&](RowSink& next) { return MakeWindowCompressor(rules, next); });
  if (!readable) run.log.Notice("The waveforms could not be read back to be compressed; they are kept whole.\n");
  run.live->Update();
  run.file->Close();
}

double RunOutput::SecondsWaitingForGui() const { return state_->live ? state_->live->SecondsReloading() : 0; }

}  // namespace orvane
