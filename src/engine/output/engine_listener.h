// What a run tells the window that started it, and the few words that the two threads share.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace orvane {

class CRawData;

// How the waveform window follows a run.
enum class LiveMode {
  kOff,
  kReload,       // It reads the raw file anew.
  kIncremental,  // It appends the records that it is handed.
};

struct LiveReply {
  LiveMode mode = LiveMode::kOff;  // How the window wants the next points.
  std::int64_t pointCount = 0;     // The points that it holds now.
};

enum class RunAnswer { kGoOn, kStop };

// One row of the dialog in which the user picks what to save.
struct SaveCandidate {
  std::string name;
  bool selected = false;
  bool preselected = false;
};

// Every method is called on the simulation thread, which waits for its return; an implementation that hands the call
// to another thread must give up waiting when the run is cancelled. The defaults are those of a run with no window.
//
// The records that the raw file's header counts do not change until EndLiveDisplay, so the window may read them at any
// time.
class EngineListener {
 public:
  virtual ~EngineListener() = default;

  // Start the live display from the raw file, or read that file anew.
  virtual LiveReply LoadLiveDisplay() { return {}; }
  // `records` holds `count` new point records in the layout of the raw file.
  virtual LiveReply AppendLivePoints(std::span<const std::byte> /*records*/, std::int64_t /*count*/) { return {}; }
  // The raw file is about to be rewritten. `clearedAgainSoon`: the stretch now dropped was shorter than the last one.
  virtual void EndLiveDisplay(bool /*clearedAgainSoon*/, bool /*dropDataSet*/) {}
  virtual void WidenTimeAxis(double /*time*/) {}
  virtual void OpenFrequencyResponse(const std::string& /*path*/, const std::string& /*trace*/) {}
  virtual void ReadBackFailed() {}

  // Lets the user set `selected` of the candidates, and returns when the dialog is finished.
  virtual RunAnswer ChooseSavedVariables(std::vector<SaveCandidate>& /*candidates*/, const std::string& /*prompt*/) {
    return RunAnswer::kGoOn;
  }
  // `mayHaveArtifacts`: compression is on, and not all voltages or not all currents were chosen.
  virtual void CloseSaveDialog(bool /*mayHaveArtifacts*/) {}

  virtual RunAnswer TimeDomainModelUsed(const std::string& /*model*/, const std::string& /*analysis*/) {
    return RunAnswer::kGoOn;
  }
  virtual RunAnswer ModelMissing(const std::string& /*model*/, const std::string& /*text*/) { return RunAnswer::kStop; }
  virtual RunAnswer TempUsedInParameters() { return RunAnswer::kGoOn; }

  virtual void ShowNotice(const std::string& /*text*/, int /*milliseconds*/) {}
  // EngineGuiFlags::StatusText has changed in a way that should show at once.
  virtual void RefreshStatus() {}
  virtual void ShowStepProgress(const std::string& /*description*/) {}
  // Before the .meas statements of a netlist with a .backanno card: a schematic gives the pin currents of the data set
  // the names of its pins. Returns what is to be written to the log.
  virtual std::string BackAnnotate(CRawData& /*data*/) { return {}; }
  // The last call of a run that lets go of its window early.
  virtual void Detach() {}
  virtual void RunFinished() {}
};

// What the user asks of the waveforms of a run in progress.
enum class ClearRequest {
  kNone,
  kClearWaveforms,
  kMarkStart,
  kStartMarked,  // The run's answer to kMarkStart.
  kMarkEnd,
};

// One for each run, alive until the run has returned. Its methods may be called from any thread, unless they say
// otherwise.
class EngineGuiFlags {
 public:
  explicit EngineGuiFlags(EngineListener* listener = nullptr) : listener_(listener) {}

  // For the simulation thread. A run with no window has a listener that does nothing.
  EngineListener& Listener() { return listener_ ? *listener_ : nobody_; }
  bool HasWindow() const { return listener_ != nullptr; }
  void DetachGui();

  void Cancel();
  bool Canceled() const { return canceled_.load(std::memory_order_relaxed); }
  void SetPaused(bool paused);
  bool Paused() const { return paused_.load(std::memory_order_relaxed); }
  // Returns when the run is resumed or cancelled.
  void WaitWhilePaused();

  void SetStatusText(std::string text);
  std::string StatusText() const;

  std::atomic<ClearRequest> clearRequest = ClearRequest::kNone;

  // While the engine compiles the port currents, Halt asks it to skip that step, which it sees at once, rather than
  // to cancel. A skipped step stops the run.
  std::atomic<bool> skippableStep = false;
  std::atomic<bool> skipRequested = false;

  // Of a run with .step, else both 0. While steps remain, the user may ask it to end after the present one.
  std::atomic<int> stepIndex = 0;
  std::atomic<int> stepCount = 0;
  std::atomic<bool> stepRunQuitAllowed = false;
  std::atomic<bool> stepRunQuitRequested = false;

 private:
  EngineListener* listener_;
  EngineListener nobody_;
  std::atomic<bool> canceled_ = false;
  std::atomic<bool> paused_ = false;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string statusText_;
};

}  // namespace orvane
