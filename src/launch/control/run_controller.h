// The runs of one schematic or netlist window: it handles Run, Halt and the other commands of a run, answers the
// engine, and opens and feeds the waveform window.
#pragma once

#include <QRect>
#include <memory>
#include <optional>
#include <string>

#include "launch/control/simulation_thread.h"
#include "launch/run_launch.h"
#include "platform/document_roles.h"
#include "platform/event_loop.h"

namespace orvane {

class CSaveTracesDlg;

// What differs between the two kinds of window.
class RunHost {
 public:
  virtual ~RunHost() = default;

  // Saves or writes the netlist, and gives its path. Nothing ends the run; the host has said why.
  virtual std::optional<std::string> PrepareNetlist() = 0;
  // What the run asks of the engine beyond the settings, once the netlist is written.
  virtual void PrepareRequest(RunRequest& /*request*/) {}
  virtual void ShowErrorLog() = 0;
  // The results of the last run no longer hold.
  virtual void OnResultsDropped() {}
  // The waveform window has read the header of this window's raw file.
  virtual void OnWaveformLoaded(Document& /*waveform*/) {}
  // After the waveform window has been brought up to date, before the log is shown.
  virtual void OnRunFinished(const RunResult& /*result*/) {}
};

struct RunPolicy {
  bool ownsWaveformWindow = false;  // It closes after a failed run, and with this window.
  bool cleansUpEarlierRuns = true;  // The automatic deletion also takes files that were there before this window.
  Simulator simulate = LaunchSimulation;
};

class RunController : private RunWindowListener {
 public:
  // Adds to the view's commands: cmd::kRun, kPause, kHalt, kMarchingStart, kMarchingPause, kClearWaveforms,
  // kQuitSteps, kVisibleTraces and kViewErrorLog.
  RunController(View& view, RunHost& host, RunPolicy policy = {});
  ~RunController() override;

  // Names the raw file and the log after the document, so that earlier results can be shown. Call it when the
  // document gets its path.
  void SetRunFileNames(const std::string& documentPath);
  const std::string& RawPath() const { return rawPath_; }
  const std::string& LogPath() const { return logPath_; }
  // From Document::OnClose: cancels the run and deletes its files as the settings say.
  void OnDocumentClosed();
  // A document that was never saved runs in a folder of its own, which goes with all its files when it closes.
  void SetPrivateFolder(const std::string& folder) {
    privateFolder_ = folder;
    draftRun_ = true;
  }

  bool CanRun() const;
  // Or resumes a paused run.
  void Run();
  bool IsRunning() const { return thread_ != nullptr; }
  bool IsPaused() const { return thread_ && thread_->Flags().Paused(); }
  static bool AnyIsRunning() { return SimulationThread::AnyExists(); }

  // Cancels the run, or skips the step that the engine offers to skip.
  void Halt();
  // For the marks of the efficiency report.
  void Request(ClearRequest request);
  ClearRequest PendingRequest() const;

  // While the run waits for the user to choose what it saves, clicks in a schematic may choose too.
  CSaveTracesDlg* SaveTracesDialog() const { return choosing_ ? saveDialog_.get() : nullptr; }

  // Null while no window shows the results.
  Document* WaveformDocument() const { return waveform_.Get(); }
  WaveformRole* Waveform() const { return dynamic_cast<WaveformRole*>(waveform_.Get()); }
  // Opens the raw file beside this window, unless that is done. Null for results that are not plotted.
  WaveformRole* OpenRunWaveform(std::vector<std::string> traces = {});

 private:
  void AddCommands();
  void KeepResultsWithDocument(RunRequest& request) const;
  bool ChooseFiles(RunRequest& request);
  void Start(RunRequest request);
  void Watch();
  void Finish(const RunResult& result);
  void ShowFinalWaveforms(bool failed);
  std::vector<std::string> FilesToDelete() const;
  void AdoptOpenWaveform();
  void LinkWaveform(Document& waveform, bool live) const;
  void CloseWaveform();
  void PauseMarching();
  void ShowVisibleTraces();
  bool UserClosedWaveform();
  LiveReply Reply() const;

  LiveReply LoadLiveDisplay() override;
  LiveReply AppendLivePoints(std::span<const std::byte> records, std::int64_t count) override;
  void EndLiveDisplay(bool clearedAgainSoon, bool dropDataSet) override;
  void WidenTimeAxis(double time) override;
  void OpenFrequencyResponse(const std::string& path, const std::string& trace) override;
  void ReadBackFailed() override;
  void BeginChoosingSavedVariables(const std::vector<SaveCandidate>& candidates, const std::string& prompt,
                                   std::function<void(std::optional<std::vector<bool>>)> done) override;
  RunAnswer TimeDomainModelUsed(const std::string& model, const std::string& analysis) override;
  RunAnswer ModelMissing(const std::string& model, const std::string& text) override;
  RunAnswer TempUsedInParameters() override;
  void ShowNotice(const std::string& text, int milliseconds) override;
  void RefreshStatus() override;
  void ShowStepProgress(const std::string& description) override;
  std::string BackAnnotate(CRawData& data) override;
  void Detach() override;

  View& view_;
  RunHost& host_;
  RunPolicy policy_;
  std::string rawPath_;
  std::string logPath_;
  bool filesAreTemporary_ = false;
  std::string privateFolder_;
  bool draftRun_ = false;  // The files of the runs belong to the private folder's document, which has no path.
  bool madeRun_ = false;
  std::vector<std::string> inputsOfRun_;  // Of the last run that finished.
  bool preparing_ = false;

  DocumentRef<> waveform_;
  bool waveformExpected_ = false;  // This run has had a waveform window, and has not closed it itself.
  bool waveformClosed_ = false;    // By the user, during this run.
  bool marching_ = false;          // The user wants to see new points.
  bool following_ = false;         // The waveform window holds all the points so far.
  double liveTimeRange_ = 0;
  // Where the source window was before the run tiled it beside its waveform window.
  struct SourcePlace {
    bool maximized = false;
    QRect geometry;
  };
  std::optional<SourcePlace> placeBeforeTiling_;
  SourcePlace PlaceOfSource() const;
  void TileBesideWaveform(const SourcePlace& before);

  bool choosing_ = false;
  std::unique_ptr<CSaveTracesDlg> saveDialog_;
  Timer watch_;
  std::unique_ptr<SimulationThread> thread_;
};

}  // namespace orvane
