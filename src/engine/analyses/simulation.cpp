#include "engine/analyses/simulation.h"

#include <exception>
#include <memory>
#include <thread>

#include "engine/analyses/bias_file.h"
#include "engine/analyses/built_circuit.h"
#include "engine/analyses/dc_sweep.h"
#include "engine/analyses/op_analysis.h"
#include "engine/analyses/operating_point.h"
#include "engine/analyses/small_signal.h"
#include "engine/analyses/transient.h"
#include "engine/core/circuit_probes.h"
#include "engine/devices/sources/voltage_source.h"
#include "engine/run/post_processing.h"
#include "engine/run/sweep_grid.h"
#include "foundation/files.h"
#include "foundation/left_to_exit.h"
#include "foundation/text.h"
#include "settings/run_paths.h"
#include "waveform/rawdata/fast_access.h"
#include "waveform/rawdata/variable_names.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The ports of each call in their order, by which a schematic matches their currents to the pins of its symbols.
void AddBackAnnotations(const Netlist& netlist, OutputSetup& setup) {
  for (const SubcircuitCall& call : netlist.calls) {
    std::vector<std::string_view> ports;
    for (int i = 0; i < call.portCount; ++i) ports.push_back(netlist.ports[call.firstPort + i].name);
    setup.backAnnotations.emplace_back(StripHierarchyMarks(call.name), Join(ports, " "));
  }
}

OutputSetup MakeOutputSetup(const SimRun& run, const Netlist& netlist, const std::string& rawPath,
                            std::span<const ControlCard> cards) {
  OutputSetup setup{.title = run.reader->Title(),
                    .rawPath = rawPath,
                    .netlistFolder = run.netlistFolder,
                    .extendedPrecision = std::is_same_v<Real, long double>,
                    .inputs = &run.inputs};
  for (const ControlCard& card : cards) setup.controlCards.push_back(card.original);
  if (netlist.backAnnotate) AddBackAnnotations(netlist, setup);
  return setup;
}

class Simulation {
 public:
  Simulation(SimRun& run, const std::string& rawPath) : run_(run), rawPath_(rawPath), steps_(run.reader->Steps()) {}

  // A file that is still being written aside is finished, and whatever ended the run stays its error.
  ~Simulation() {
    if (biasWriter_.joinable()) biasWriter_.join();
  }

  void Run() {
    for (int step = 0; step < steps_.PointCount() && !run_.gui.stepRunQuitRequested; ++step) RunStep(step);
    FinishBiasFile();
    if (output_) run_.DiscountSeconds(output_->SecondsWaitingForGui());
    if (built_) PostProcess(built_->circuit);
    output_.reset();
    if (built_ && run_.processEndsWithRun) {
      built_->StopSolverForExit();
      LeaveToExit(std::move(built_));
    }
  }

 private:
  void RunStep(int step) {
    const std::vector<SweepSetting> settings = steps_.SettingsAt(step);
    if (!settings.empty()) EnterStep(step, settings);
    FinishBiasFile();
    built_.reset();  // So that two circuits never take up memory at once.
    run_.ShowStatus("Building the circuit...");
    std::string listing;
    const bool list = step == 0 && run_.settings.generateExpandedListing;
    built_ = std::make_unique<BuiltCircuit>(run_, settings, list ? &listing : nullptr);
    run_.log.Write(listing);

    const Netlist& netlist = built_->circuit.netlist;
    if (!output_) {
      // Both files are written or removed, and all that the run reads has been read.
      run_.inputs.CheckOutput(rawPath_);
      run_.inputs.CheckOutput(MakeOpRawFileName(rawPath_));
      OutputSetup setup = MakeOutputSetup(run_, netlist, rawPath_, netlist.controlCards);
      // An operating point of an earlier run would be shown with these waveforms. A run that fails before it writes
      // anything leaves both files as they were.
      setup.beforeRawFile = [this] {
        if (!opRawWritten_) RemoveFile(MakeOpRawFileName(rawPath_));
      };
      output_.emplace(std::move(setup), run_.settings, run_.log, run_.gui);
    }
    std::visit([this](const auto& job) { Analyse(job); }, netlist.jobs.back().settings);
    const SimCircuit& circuit = built_->circuit;
    postProcessing_.RecordStep(circuit.netlist, circuit.options.temp,
                               [&](const std::string& name) { return LookupSourceWaveformParam(circuit, name); });
  }

  void EnterStep(int step, const std::vector<SweepSetting>& settings) {
    const auto& [target, value] = settings.front();
    run_.step = {
        step, steps_.PointCount(), target.Label(), StepQuantityKind(target), value, FormatStepDescription(settings)};
    run_.gui.stepIndex = step;
    run_.gui.stepCount = steps_.PointCount();
    run_.gui.stepRunQuitAllowed = step + 1 < steps_.PointCount();
  }

  void Analyse(const OpJob&) {
    SimCircuit& circuit = built_->circuit;
    if (circuit.options.debugop && !run_.IsStepped()) {
      TraceOperatingPoint(built_->Solver(), *output_);
    } else {
      // One point is no waveform: the window of an earlier run, which would show it, goes, and the operating point
      // is shown as a table when the run ends.
      if (!run_.IsStepped()) run_.gui.DetachGui();
      LineariseAtOperatingPoint(built_->Solver());
      PlotOperatingPoint(circuit, OperatingPointRequest(circuit), *output_, ListingOfOpCard());
    }
    SaveBias();
  }

  void Analyse(const DcJob& job) {
    if (HasOpCardBeside()) FindAndPlotBias();
    RunDcSweep(*built_, job, *output_);
  }

  void Analyse(const TransientJob& job) {
    if (HasOpCardBeside()) FindAndPlotBias();
    FindTransientStart(built_->Solver(), job);
    if (!HasOpCardBeside() && !job.uic) PlotBias(/*aside=*/true);
    RunTransient(built_->Solver(), job, *output_);
  }

  template <class SmallSignalJob>
  void Analyse(const SmallSignalJob& job) {
    FindAndPlotBias();
    SaveBias();
    RunSmallSignal(built_->Solver(), job, *output_);
  }

  bool HasOpCardBeside() const { return built_->circuit.netlist.jobs.size() > 1; }

  // The steps of a sweep would bury the log.
  OpListing ListingOfOpCard() const { return run_.IsStepped() ? OpListing::kNone : OpListing::kToLog; }

  void FindAndPlotBias() {
    LineariseAtOperatingPoint(built_->Solver());
    PlotBias();
  }

  // The operating point beside another analysis goes to a file of its own, from which the schematic shows its
  // voltages. That holds the first step, and neither the .save cards nor the window have a say in it. Before a
  // transient on threads, whose processors are mostly idle while its first point is ordered and whose instances keep
  // their names and kinds, the file may be named and written `aside`, on a thread of its own, from the point's
  // solution and currents as they are now; the log does not list this point. Not where a window follows the run: it
  // reads this file as soon as the transient's waveform opens, which may come before the file is whole.
  void PlotBias(bool aside = false) {
    if (run_.step && run_.step->index > 0) return;
    SimCircuit& circuit = built_->circuit;
    PlotRequest request = OperatingPointRequest(circuit);
    request.step.reset();
    if (request.variables.empty()) return;
    opRawWritten_ = true;
    OutputSetup setup = MakeOutputSetup(run_, circuit.netlist, MakeOpRawFileName(rawPath_), {});
    if (aside && circuit.sharing.threads > 1 && !run_.gui.HasWindow()) {
      biasWriter_ = std::thread([this, setup = std::move(setup), request = std::move(request),
                                 point = std::make_unique<const ProbesAtPoint>(circuit), solution = circuit.solution] {
        try {
          RunLog silentLog;
          EngineGuiFlags noWindow;
          RunOutput output(setup, run_.settings, silentLog, noWindow);
          output.BeginPlot(*point, request);
          output.OutputDataPoint(0, std::span(solution));
          output.EndPlot();
        } catch (...) {
          biasError_ = std::current_exception();
        }
      });
      return;
    }
    RunLog silentLog;
    EngineGuiFlags noWindow;
    RunOutput output(std::move(setup), run_.settings, silentLog, noWindow);
    PlotOperatingPoint(circuit, request, output, HasOpCardBeside() ? OpListing::kToLog : OpListing::kNone);
    --run_.figures.points;
  }

  // Waits for the file that PlotBias writes aside, whose failure ends the run.
  void FinishBiasFile() {
    if (!biasWriter_.joinable()) return;
    biasWriter_.join();
    if (biasError_) std::rethrow_exception(std::exchange(biasError_, nullptr));
  }

  void SaveBias() const {
    if (const auto& job = built_->circuit.netlist.saveBias) WriteBiasFile(built_->circuit, *job);
  }

  // The raw file is complete. `circuit` is that of the last step.
  void PostProcess(const SimCircuit& circuit) {
    postProcessing_.Run(rawPath_, circuit.netlist, circuit.options);
    if (output_) output_->ThinAfterMeasuring();
    if (circuit.options.fastaccess) ConvertRawFile();
  }

  void ConvertRawFile() {
    const auto progress = [this](const std::string& text) {
      run_.ShowStatus(text);
      return !run_.gui.Canceled();
    };
    const std::string trouble = ConvertToFastAccess(rawPath_, {run_.settings.fastAccessRam, progress});
    if (!trouble.empty()) run_.log.Notice("Trouble converting %s to Fast Access format.\n\n   %s\n", rawPath_, trouble);
  }

  SimRun& run_;
  const std::string rawPath_;
  const SweepGrid steps_;
  std::unique_ptr<BuiltCircuit> built_;
  std::optional<RunOutput> output_;
  bool opRawWritten_ = false;  // This run has written its own operating-point file.
  PostProcessing postProcessing_{run_};
  // Writes the operating point's file while the run goes on, and reads the circuit that built_ holds.
  std::thread biasWriter_;
  std::exception_ptr biasError_;
};

}  // namespace

void Simulate(SimRun& run, const std::string& rawPath) {
  run.rawPath = rawPath;
  Simulation(run, rawPath).Run();
}

std::string ListExpandedNetlist(SimRun& run) {
  std::string listing;
  const BuiltCircuit built(run, SweepGrid(run.reader->Steps()).SettingsAt(0), &listing);
  return listing;
}

}  // namespace orvane::ORVANE_PRECISION
