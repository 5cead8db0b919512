// The run controller's answers to the engine. They run on the window thread while the engine waits.

#include <algorithm>

#include "foundation/messages.h"
#include "launch/control/run_controller.h"
#include "launch/control/run_questions.h"
#include "platform/status.h"
#include "platform/view.h"
#include "platform/workspace.h"
#include "viewer/dialogs/save_traces_dialog.h"
#include "viewer/raw_doc.h"

namespace orvane {

// While marching is paused the engine is asked to go on offering the whole file, which costs nothing.
LiveReply RunController::Reply() const {
  // This case comes first: after the user has closed the waveform window the engine gets a
  // default-built reply, whatever following_ says. The last case relies on following_ being true
  // only with a window to ask, so 500 points on display give {kIncremental, 500}.
  if (waveformClosed_) return {};
  if (!following_) return {LiveMode::kReload, 0};
  return {LiveMode::kIncremental, Waveform()->PointCount()};
}

LiveReply RunController::LoadLiveDisplay() {
  // Cleared before the first exit, so that a load made while marching is paused answers kReload
  // and not kIncremental with an old point count.
  following_ = false;
  if (UserClosedWaveform() || !marching_) return Reply();
  if (!waveform_) {
    OpenRunWaveform();
  } else {
    // An open window is linked again as live and reads the new header. If it refuses the header it
    // is closed, which is why waveform_ is tested again afterwards.
    LinkWaveform(*waveform_.Get(), true);
    if (Waveform()->OnRawHeaderWritten(rawPath_)) {
      host_.OnWaveformLoaded(*waveform_.Get());
    } else {
      CloseWaveform();
    }
  }
  // One test sets all three flags. Without a window marching_ goes false too, so the next load
  // leaves at the top and does not repeat the message.
  waveformExpected_ = following_ = marching_ = static_cast<bool>(waveform_);
  if (following_) {
    Waveform()->SetLiveTimeRange(liveTimeRange_);
  } else {
    MsgBoxF("Can't start marching waves");
  }
  UserClosedWaveform();
  return Reply();
}

LiveReply RunController::AppendLivePoints(std::span<const std::byte> records, std::int64_t count) {
  // OnNewPoints returns false when there is no room for the points. The run is then cancelled and
  // both flags are cleared before the message is shown, so the reply no longer claims that the
  // window is following.
  if (!UserClosedWaveform() && following_ && !Waveform()->OnNewPoints(records, count)) {
    thread_->Flags().Cancel();
    marching_ = following_ = false;
    ReportLiveDisplayOutOfMemory();
  }
  return Reply();
}

void RunController::EndLiveDisplay(bool clearedAgainSoon, bool dropDataSet) {
  // marching_ stays as it was, so that the next LoadLiveDisplay can take up the display again.
  following_ = false;
  liveTimeRange_ = 0;
  if (waveform_) {
    Waveform()->SetLiveTimeRange(0);
    Waveform()->OnPlotRestart(clearedAgainSoon, dropDataSet);
  }
  if (dropDataSet) host_.OnResultsDropped();
}

void RunController::WidenTimeAxis(double time) {
  // The range only grows until EndLiveDisplay resets it: 2 ms followed by 1 ms stays 2 ms. It is
  // kept even without a window, and LoadLiveDisplay hands it to one that opens later.
  liveTimeRange_ = std::max(liveTimeRange_, time);
  if (waveform_) Waveform()->SetLiveTimeRange(liveTimeRange_);
}

void RunController::OpenFrequencyResponse(const std::string& path, const std::string& trace) {
  if (Document* stale = TheWorkspace().FindTemplateDocument(DocumentKind::kWaveform, path))
    TheWorkspace().Close(*stale);
  TheWorkspace().Open(DocumentKind::kWaveform, path, {.traces = {trace}});
}

void RunController::ReadBackFailed() { ReportReadBackError(rawPath_); }

void RunController::BeginChoosingSavedVariables(const std::vector<SaveCandidate>& candidates, const std::string& prompt,
                                                std::function<void(std::optional<std::vector<bool>>)> done) {
  std::vector<std::string> names;
  std::vector<bool> selected;
  for (const SaveCandidate& candidate : candidates) {
    names.push_back(candidate.name);
    // Names and marks keep the order of the candidates, since the answer goes back as marks by
    // position.
    selected.push_back(candidate.selected || candidate.preselected);
  }
  saveDialog_ = std::make_unique<CSaveTracesDlg>(names, selected, prompt);
  choosing_ = true;
  // This returns while the engine goes on waiting for `done`. The dialog is a member because it
  // must outlive this call.
  saveDialog_->Show([this, done = std::move(done)](bool ok) {
    // Cleared before `done`, which lets the engine continue. Cancelling passes no marks, and that
    // stops the run.
    choosing_ = false;
    done(ok ? std::optional(saveDialog_->Selected()) : std::nullopt);
  });
}

RunAnswer RunController::TimeDomainModelUsed(const std::string& model, const std::string& analysis) {
  return AskAboutTimeDomainModel(model, analysis);
}

RunAnswer RunController::ModelMissing(const std::string& model, const std::string& text) {
  return AskAboutMissingModel(model, text);
}

RunAnswer RunController::TempUsedInParameters() { return ShowTempInNetlistWarning(); }

void RunController::ShowNotice(const std::string& text, int milliseconds) { ShowMessagePopup(text, milliseconds); }

void RunController::RefreshStatus() {
  const EngineGuiFlags& flags = thread_->Flags();
  SetRunStatusMarks({flags.stepIndex, flags.stepCount, flags.stepRunQuitAllowed && !flags.stepRunQuitRequested});
  // An empty text leaves the status line as it is.
  if (const std::string text = flags.StatusText(); !text.empty()) SetRunStatusText(text);
}

void RunController::ShowStepProgress(const std::string& description) {
  if (following_ && waveform_) Waveform()->AddStep(description);
}

std::string RunController::BackAnnotate(CRawData& data) {
  // A document that is no WaveformSource has no pins to name, and the engine gets a message
  // instead of an empty string.
  auto* schematic = dynamic_cast<WaveformSource*>(&view_.GetDocument());
  if (!schematic) return "SPICE directive \".backanno\" has no meaning for netlists.\n";
  schematic->NamePinCurrents(data);
  return {};
}

void RunController::Detach() { CloseWaveform(); }

}  // namespace orvane
