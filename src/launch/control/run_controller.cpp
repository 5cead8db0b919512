#include "launch/control/run_controller.h"

#include <unistd.h>

#include <QWidget>
#include <utility>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "launch/control/run_questions.h"
#include "platform/standard_commands.h"
#include "platform/status.h"
#include "platform/view.h"
#include "platform/workspace.h"
#include "settings/run_paths.h"
#include "viewer/dialogs/save_traces_dialog.h"

namespace orvane {
namespace {

constexpr int kWatchMilliseconds = 100;

bool CanWrite(const std::string& path) {
  return !DirectoryExists(path) && access((FileExists(path) ? path : StripFileName(path)).c_str(), W_OK) == 0;
}

}  // namespace

RunController::RunController(View& view, RunHost& host, RunPolicy policy)
    : view_(view), host_(host), policy_(std::move(policy)) {
  SetRunFileNames(view.GetDocument().Path());
  AddCommands();
}

RunController::~RunController() = default;

void RunController::AddCommands() {
  CommandMap& commands = view_.Commands();
  const auto working = [this] { return IsRunning() && !IsPaused(); };
  const auto marching = [this] { return IsRunning() && marching_; };
  commands.On(cmd::kRun, [this] { Run(); }).EnabledIf([this] { return CanRun(); });
  commands.On(cmd::kPause, [this] { thread_->Flags().SetPaused(true); }).EnabledIf(working);
  // A paused run is resumed by Run; it is halted only once it goes on.
  commands.On(cmd::kHalt, [this] { Halt(); }).EnabledIf([this] { return IsRunning() && !IsPaused(); });
  commands.On(cmd::kQuitSteps, [this] { thread_->Flags().stepRunQuitRequested = true; }).EnabledIf([this] {
    return IsRunning() && thread_->Flags().stepRunQuitAllowed && !thread_->Flags().stepRunQuitRequested;
  });
  commands.On(cmd::kMarchingStart, [this] { marching_ = true; }).EnabledIf([this] {
    return IsRunning() && !marching_;
  });
  commands.On(cmd::kMarchingPause, [this] { PauseMarching(); }).EnabledIf(marching);
  commands.On(cmd::kClearWaveforms, [this] { Request(ClearRequest::kClearWaveforms); }).EnabledIf([=, this] {
    return marching() && Waveform() && !Waveform()->IsStepped();
  });
  commands.On(cmd::kVisibleTraces, [this] { ShowVisibleTraces(); }).EnabledIf([this] {
    return waveform_ || IsNonEmptyFile(rawPath_);
  });
  // During a run the log shows what has been written so far.
  commands.On(cmd::kViewErrorLog, [this] { host_.ShowErrorLog(); }).EnabledIf([this] { return FileExists(logPath_); });
}

void RunController::SetRunFileNames(const std::string& documentPath) {
  // A draft's path names no file yet: its runs go to the private folder that the host gives.
  if (IsRunning() || documentPath.empty() || view_.GetDocument().IsDraft()) return;
  const RunRequest request = MakeRunRequest(documentPath, LiveSettings());
  rawPath_ = request.rawPath;
  logPath_ = request.logPath;
  filesAreTemporary_ = madeRun_ = draftRun_ = false;
}

bool RunController::CanRun() const { return IsRunning() ? IsPaused() : !preparing_ && !AnyIsRunning(); }

void RunController::Run() {
  if (!CanRun()) return;
  if (IsPaused()) return thread_->Flags().SetPaused(false);

  ReleaseStatusHint();
  SetRunStatusText("Starting SPICE run...");
  preparing_ = true;
  const std::optional<std::string> netlistPath = host_.PrepareNetlist();
  preparing_ = false;
  if (netlistPath) {
    RunRequest request = MakeRunRequest(*netlistPath, LiveSettings());
    KeepResultsWithDocument(request);
    host_.PrepareRequest(request);
    if (ChooseFiles(request)) return Start(std::move(request));
  }
  SetStatusText("");
}

// A netlist that could not be written beside its document went to the folder of temporary files. The results still
// belong beside the document: where they can't be written there, ChooseFiles makes them temporary files, which go
// when the document closes.
void RunController::KeepResultsWithDocument(RunRequest& request) const {
  const std::string& document = view_.GetDocument().Path();
  if (document.empty() || view_.GetDocument().IsDraft()) return;
  const RunRequest beside = MakeRunRequest(document, request.settings);
  request.rawPath = beside.rawPath;
  request.logPath = beside.logPath;
}

// Where the results cannot be written, they go to the folder of temporary files.
bool RunController::ChooseFiles(RunRequest& request) {
  if (const Status distinct = CheckOutputPaths(request); !distinct) {
    MsgBoxF("%s", distinct.Message());
    return false;
  }
  filesAreTemporary_ = !CanWrite(request.rawPath) || !CanWrite(request.logPath);
  if (filesAreTemporary_) {
    const std::string base = MakeTempFileName(request.settings.tempFileDirectory, "tmp");
    request.rawPath = base + ".raw";
    request.logPath = base + ".log";
  }
  rawPath_ = request.rawPath;
  logPath_ = request.logPath;
  return true;
}

void RunController::Start(RunRequest request) {
  AdoptOpenWaveform();
  EndLiveDisplay(false, true);
  if (waveform_ && view_.parentWidget()->isMaximized()) TileBesideWaveform(PlaceOfSource());
  madeRun_ = true;
  waveformExpected_ = static_cast<bool>(waveform_);
  waveformClosed_ = false;
  marching_ = request.settings.marchingWaveforms;
  request.settings.marchingWaveforms = true;  // The engine keeps offering its points, so that marching can start later.

  ShowSolverInStatusBar();
  thread_ =
      std::make_unique<SimulationThread>(policy_.simulate, std::move(request), static_cast<RunWindowListener&>(*this),
                                         [this](const RunResult& result) { Finish(result); });
  watch_.StartRepeating(kWatchMilliseconds, [this] { Watch(); });
}

void RunController::Watch() {
  UserClosedWaveform();
  if (choosing_ && thread_->Flags().Canceled()) saveDialog_->Cancel();
  RefreshStatus();
}

// Closing the waveform window is a way to stop the run.
bool RunController::UserClosedWaveform() {
  if (waveformExpected_ && !waveform_) {
    waveformClosed_ = true;
    waveformExpected_ = marching_ = following_ = false;
    thread_->Flags().Cancel();
  }
  return waveformClosed_;
}

void RunController::Finish(const RunResult& result) {
  UserClosedWaveform();
  watch_.Stop();
  thread_.reset();
  saveDialog_.reset();
  SetRunStatusMarks({});
  SetStatusText("");

  inputsOfRun_ = result.inputs;
  const bool failed = !result.ok && !result.debugOp;
  if (failed && policy_.ownsWaveformWindow) CloseWaveform();
  if (!result.ok && !result.errorText.empty()) MsgBoxF("%s", result.errorText);
  ShowFinalWaveforms(failed);
  host_.OnRunFinished(result);
  QWidget& mainWindow = *view_.window();
  mainWindow.setWindowState(mainWindow.windowState() & ~Qt::WindowMinimized);
  if (result.logHasNotice) host_.ShowErrorLog();
}

void RunController::ShowFinalWaveforms(bool failed) {
  if (!waveform_) {
    if (!failed && !waveformClosed_) OpenRunWaveform();
    return;
  }
  LinkWaveform(*waveform_.Get(), false);
  if (following_) return Waveform()->RefreshViews();
  if (!IsNonEmptyFile(rawPath_) || !Waveform()->ReopenRawFile(rawPath_)) return CloseWaveform();
  host_.OnWaveformLoaded(*waveform_.Get());
}

void RunController::OnDocumentClosed() {
  watch_.Stop();
  const std::unique_ptr<SimulationThread> thread = std::move(thread_);
  if (thread) {
    thread->Abandon();  // At once: the questions below would let it go on talking to a closed document.
    choosing_ = false;
    saveDialog_.reset();
    SetRunStatusMarks({});
    SetStatusText("");
  }
  if (policy_.ownsWaveformWindow) CloseWaveform();
  if (waveform_) Waveform()->LinkToRun({}, false, inputsOfRun_);
  if (waveform_ && thread) Waveform()->RefreshViews();

  std::vector<std::string> paths;
  std::vector<std::string> folders;
  // The folder of a document that was never saved goes, with the results of its runs that went elsewhere.
  if (!privateFolder_.empty()) folders.push_back(std::exchange(privateFolder_, {}));
  if (draftRun_ && madeRun_) {
    paths = {rawPath_, MakeOpRawFileName(rawPath_), logPath_};
  } else if (!draftRun_ && !rawPath_.empty() && (madeRun_ || policy_.cleansUpEarlierRuns)) {
    paths = FilesToDelete();
  }
  if (thread) return thread->RemoveAtEnd(paths, folders);
  RemoveRunFiles(paths, inputsOfRun_);
  for (const std::string& folder : folders) RemoveFolderTree(folder);
}

std::vector<std::string> RunController::FilesToDelete() const {
  std::vector<std::string> paths;
  if (filesAreTemporary_ || ShouldDeleteRunFile(LiveSettings().autoDeleteRawFiles, "data", rawPath_)) {
    paths = {rawPath_, MakeOpRawFileName(rawPath_)};
  }
  // Plot settings saved for temporary results would otherwise stay behind in the temporary folder.
  if (filesAreTemporary_) paths.push_back(ReplaceExtension(rawPath_, ".plt"));
  if (filesAreTemporary_ || ShouldDeleteRunFile(LiveSettings().autoDeleteLogFiles, "log", logPath_))
    paths.push_back(logPath_);
  return paths;
}

void RunController::Halt() {
  if (!thread_) return;
  EngineGuiFlags& flags = thread_->Flags();
  if (flags.skippableStep) {
    flags.skipRequested = true;
  } else {
    flags.Cancel();
  }
}

void RunController::Request(ClearRequest request) {
  if (thread_) thread_->Flags().clearRequest = request;
}

ClearRequest RunController::PendingRequest() const {
  return thread_ ? thread_->Flags().clearRequest.load() : ClearRequest::kNone;
}

void RunController::LinkWaveform(Document& waveform, bool live) const {
  dynamic_cast<WaveformRole&>(waveform).LinkToRun(&view_.GetDocument(), live, inputsOfRun_);
}

// The user may have opened the raw file already. After Save As, our window follows to the new name.
void RunController::AdoptOpenWaveform() {
  Document* open = TheWorkspace().FindTemplateDocument(DocumentKind::kWaveform, rawPath_);
  if (open) {
    waveform_ = open;
    LinkWaveform(*open, false);
  } else if (waveform_) {
    waveform_->SetPath(rawPath_);
  }
}

WaveformRole* RunController::OpenRunWaveform(std::vector<std::string> traces) {
  if (waveform_ || !IsNonEmptyFile(rawPath_)) return Waveform();
  AdoptOpenWaveform();
  const SourcePlace before = PlaceOfSource();  // A new window may take over the maximized state.
  if (!waveform_) {
    const auto link = [this](Document& waveform) { LinkWaveform(waveform, IsRunning()); };
    waveform_ = TheWorkspace().Open(
        DocumentKind::kWaveform, rawPath_,
        {.reason = OpenReason::kRun, .addToRecentFiles = false, .traces = std::move(traces), .prepare = link});
  }
  if (!waveform_) return nullptr;
  TileBesideWaveform(before);
  TheWorkspace().Activate(view_.GetDocument());
  host_.OnWaveformLoaded(*waveform_.Get());
  return Waveform();
}

RunController::SourcePlace RunController::PlaceOfSource() const {
  const QWidget& frame = *view_.parentWidget();
  return {frame.isMaximized(), frame.geometry()};
}

void RunController::TileBesideWaveform(const SourcePlace& before) {
  placeBeforeTiling_ = before;
  TheWorkspace().Tile();
}

// The source takes back the room that it gave to the waveform window.
void RunController::CloseWaveform() {
  waveformExpected_ = following_ = false;
  if (!waveform_) return;
  TheWorkspace().Close(*waveform_.Get());
  const std::optional<SourcePlace> place = std::exchange(placeBeforeTiling_, std::nullopt);
  if (!place || !view_.GetDocument().IsOpen()) return;
  if (place->maximized) return TheWorkspace().Maximize(view_.GetDocument());
  QWidget& frame = *view_.parentWidget();
  if (frame.isMaximized()) frame.showNormal();
  frame.setGeometry(place->geometry);
}

void RunController::PauseMarching() {
  marching_ = following_ = false;
  if (waveform_) Waveform()->RefreshViews();
}

void RunController::ShowVisibleTraces() {
  if (waveform_) {
    TheWorkspace().Activate(*waveform_.Get());
    Waveform()->OnVisibleTraces();
  } else if (IsRunning()) {
    marching_ = true;
  } else {
    OpenRunWaveform();
  }
}

}  // namespace orvane
