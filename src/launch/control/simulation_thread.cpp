/*
 * Runs simulations one after another on detached threads, and carries the engine's calls to the
 * window thread while the engine waits. Both threads share a Run object, which the engine's thread
 * keeps alive after its SimulationThread is gone. Abandoning a run sets its cancel flag, frees the
 * engine from calls that have not begun, and keeps later ones from reaching the window. Files left
 * for removal go once the simulator has returned.
 */
#include "launch/control/simulation_thread.h"

#include <QCoreApplication>
#include <future>
#include <system_error>
#include <thread>

#include "foundation/files.h"
#include "launch/run_launch.h"
#include "platform/event_loop.h"

namespace orvane {
namespace {

// Counts SimulationThread objects, not threads: an abandoned run may still be working when this is
// 0. It has no lock because the window thread alone changes it.
int existingCount = 0;
// Becomes ready when the newest run's thread has ended. It is not valid before the first run.
std::shared_future<void> lastRunEnd;

}  // namespace

// Shared by the two threads. As the engine's listener, it passes each call on to the window's.
class SimulationThread::Run : public EngineListener, public std::enable_shared_from_this<Run> {
 public:
  Run(RunWindowListener& window, std::function<void(const RunResult&)> finished)
      : window_(window), finished_(std::move(finished)) {}

  void Simulate(const Simulator& simulate, const RunRequest& request) {
    RunResult result;
    try {
      result = simulate(request, flags);
    } catch (const std::exception& error) {
      // An exception becomes the error text of an ordinary result, so that the window still hears
      // of the end.
      result.errorText = error.what();
    }
    const std::scoped_lock lock(mutex_);
    // Set under the lock that RemoveAtEnd takes as well. If the paths arrive first they are
    // removed here, and if the end comes first RemoveAtEnd removes them itself.
    ended_ = true;
    inputs_ = result.inputs;
    RemoveLeftovers();
    if (abandoned_) return;
    // The window may abandon the run after this is posted, so the flag is tested again on the
    // window thread.
    PostToWindowThread([self = shared_from_this(), result] {
      if (!self->abandoned_) self->finished_(result);
    });
  }

  // Delivers a failure as the end of a run that never began.
  void Fail(std::string text) {
    const std::scoped_lock lock(mutex_);
    ended_ = true;
    RemoveLeftovers();
    // Posted even though this already runs on the window thread: `finished_` must not be called
    // while the constructor of SimulationThread is still at work.
    PostToWindowThread([self = shared_from_this(), text = std::move(text)] {
      RunResult result;
      result.errorText = text;
      if (!self->abandoned_) self->finished_(result);
    });
  }

  void Abandon() {
    // May be called twice, as when the destructor follows an explicit Abandon. The notification
    // wakes an engine that waits in Call or in ChooseSavedVariables.
    flags.Cancel();
    const std::scoped_lock lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
  }

  void RemoveAtEnd(std::vector<std::string> paths, std::vector<std::string> folders) {
    const std::scoped_lock lock(mutex_);
    // A later call replaces lists that are still waiting.
    leftovers_ = std::move(paths);
    leftoverFolders_ = std::move(folders);
    if (ended_) RemoveLeftovers();
  }

  LiveReply LoadLiveDisplay() override { return Ask(LiveReply{}, &EngineListener::LoadLiveDisplay); }
  LiveReply AppendLivePoints(std::span<const std::byte> records, std::int64_t count) override {
    return Ask(LiveReply{}, &EngineListener::AppendLivePoints, records, count);
  }
  void EndLiveDisplay(bool clearedAgainSoon, bool dropDataSet) override {
    Call([&] { window_.EndLiveDisplay(clearedAgainSoon, dropDataSet); });
  }
  void WidenTimeAxis(double time) override {
    Call([&] { window_.WidenTimeAxis(time); });
  }
  void OpenFrequencyResponse(const std::string& path, const std::string& trace) override {
    Call([&] { window_.OpenFrequencyResponse(path, trace); });
  }
  void ReadBackFailed() override {
    Call([&] { window_.ReadBackFailed(); });
  }
  RunAnswer ChooseSavedVariables(std::vector<SaveCandidate>& candidates, const std::string& prompt) override {
    std::optional<std::vector<bool>> chosen;
    bool answered = false;
    const auto done = [&, self = shared_from_this()](std::optional<std::vector<bool>> marks) {
      // Abandoning ends the engine's wait, and with it the life of the locals captured by
      // reference. This test must therefore come before they are touched.
      if (abandoned_) return;
      const std::scoped_lock lock(mutex_);
      chosen = std::move(marks);
      answered = true;
      changed_.notify_all();
    };
    // Call returns as soon as the dialog has been opened, so a second wait is needed for the
    // answer itself.
    Call([&] { window_.BeginChoosingSavedVariables(candidates, prompt, done); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return answered || abandoned_; });
    // No marks means that the user cancelled or that the run was abandoned.
    if (!chosen) return RunAnswer::kStop;
    // The marks go by position, so there must be one for each candidate: true, false, true selects
    // the first and the third of three.
    for (size_t i = 0; i < candidates.size(); ++i) candidates[i].selected = (*chosen)[i];
    return RunAnswer::kGoOn;
  }
  RunAnswer TimeDomainModelUsed(const std::string& model, const std::string& analysis) override {
    return Ask(RunAnswer::kStop, &EngineListener::TimeDomainModelUsed, model, analysis);
  }
  RunAnswer ModelMissing(const std::string& model, const std::string& text) override {
    return Ask(RunAnswer::kStop, &EngineListener::ModelMissing, model, text);
  }
  RunAnswer TempUsedInParameters() override { return Ask(RunAnswer::kStop, &EngineListener::TempUsedInParameters); }
  void ShowNotice(const std::string& text, int milliseconds) override {
    Call([&] { window_.ShowNotice(text, milliseconds); });
  }
  void RefreshStatus() override {
    Call([&] { window_.RefreshStatus(); });
  }
  void ShowStepProgress(const std::string& description) override {
    Call([&] { window_.ShowStepProgress(description); });
  }
  std::string BackAnnotate(CRawData& data) override { return Ask(std::string(), &EngineListener::BackAnnotate, data); }
  void Detach() override {
    Call([&] { window_.Detach(); });
  }

  EngineGuiFlags flags{this};

 private:
  // kQueued is posted but not begun, and may be given up. kRunning is using the engine's
  // arguments, and may not.
  enum class CallState { kNone, kQueued, kRunning };

  // `unanswered` is returned as it came in if the call never begins. An abandoned run thus gets
  // kStop for its questions and a default LiveReply for its display.
  template <class Reply, class Method, class... Args>
  Reply Ask(Reply unanswered, Method method, Args&... args) {
    Call([&] { unanswered = (window_.*method)(args...); });
    return unanswered;
  }

  // A call that has begun uses the engine's arguments, so it is waited for even when the run is abandoned.
  void Call(const std::function<void()>& action) {
    // Keeps a second call from starting while state_ still describes the first. It is always taken
    // before mutex_.
    const std::scoped_lock oneAtATime(callMutex_);
    std::unique_lock lock(mutex_);
    if (abandoned_) return;
    state_ = CallState::kQueued;
    // `action` lives on the engine's stack and is captured by reference. Either the wait below
    // keeps it there, or the run is abandoned and the test in the lambda leaves it alone.
    PostToWindowThread([self = shared_from_this(), &action] {
      if (self->abandoned_) return;
      self->SetState(CallState::kRunning);
      // Runs without mutex_ held, because the window may call Abandon or RemoveAtEnd from here,
      // and both lock it.
      action();
      self->SetState(CallState::kNone);
    });
    changed_.wait(lock, [&] { return state_ == CallState::kNone || (abandoned_ && state_ == CallState::kQueued); });
  }

  void SetState(CallState state) {
    const std::scoped_lock lock(mutex_);
    state_ = state;
    changed_.notify_all();
  }

  void RemoveLeftovers() {
    // The caller holds mutex_. The exchange empties the lists, so a second call finds nothing to
    // do. Files go before the folders that hold them.
    RemoveRunFiles(std::exchange(leftovers_, {}), inputs_);
    for (const std::string& folder : std::exchange(leftoverFolders_, {})) RemoveFolderTree(folder);
  }

  // The window may be gone once the run is abandoned, so abandoned_ is tested on the window thread
  // before this is used.
  RunWindowListener& window_;
  std::function<void(const RunResult&)> finished_;
  std::mutex callMutex_;
  std::mutex mutex_;
  std::condition_variable changed_;
  CallState state_ = CallState::kNone;
  bool abandoned_ = false;  // Only the window thread writes it, so that one may read it without the lock.
  bool ended_ = false;
  std::vector<std::string> leftovers_;
  std::vector<std::string> inputs_;  // Of the run, once it has ended.
  std::vector<std::string> leftoverFolders_;
};

SimulationThread::SimulationThread(Simulator simulate, RunRequest request, RunWindowListener& listener,
                                   std::function<void(const RunResult&)> finished)
    : run_(std::make_shared<Run>(listener, std::move(finished))) {
  std::promise<void> end;
  // The new run takes the old future to wait on and leaves its own for the next, which makes a
  // chain in order of creation.
  const std::shared_future<void> previousEnd = std::exchange(lastRunEnd, end.get_future().share());
  auto body = [run = run_, simulate = std::move(simulate), request = std::move(request), previousEnd,
               end = std::move(end)]() mutable {
    if (previousEnd.valid()) previousEnd.wait();
    run->Simulate(simulate, request);
    // Ready only when the thread is really ending, after its thread-local objects are destroyed,
    // so the next run does not overlap with them.
    end.set_value_at_thread_exit();
  };
  ++existingCount;
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    // Without a thread the run fails at once, as any run would, and the next one need not wait for it.
    lastRunEnd = previousEnd;
    run_->Fail("The simulation could not be started: the system has no thread to spare.");
  }
}

SimulationThread::~SimulationThread() {
  run_->Abandon();
  --existingCount;
}

void SimulationThread::Abandon() const { run_->Abandon(); }

EngineGuiFlags& SimulationThread::Flags() const { return run_->flags; }

void SimulationThread::RemoveAtEnd(std::vector<std::string> paths, std::vector<std::string> folders) const {
  run_->RemoveAtEnd(std::move(paths), std::move(folders));
}

bool SimulationThread::AnyExists() { return existingCount > 0; }

void SimulationThread::FinishAll() {
  constexpr std::chrono::milliseconds kPollInterval(5);
  // The newest run is enough to watch, since it has itself waited for those before it. Short waits
  // leave room to handle events in between.
  while (lastRunEnd.valid() && lastRunEnd.wait_for(kPollInterval) != std::future_status::ready) {
    QCoreApplication::processEvents();
  }
}

}  // namespace orvane
