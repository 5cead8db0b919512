/*
 * Keeps the clock and the status text of a run, and holds the computing thread during a pause or
 * throws to stop it.
 */
#include "engine/run/sim_run.h"

namespace orvane {
namespace {

constexpr std::chrono::milliseconds kStatusInterval{200};

}  // namespace

void SimRun::ShowStatus(std::string text) {
  if (!gui.HasWindow()) return;
  lastStatus_ = Clock::now();
  gui.SetStatusText(std::move(text));
}

double SimRun::ElapsedSeconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count() - waitedSeconds_;
}

void SimRun::ServePauseAndCancel() {
  if (gui.Paused()) {
    const Clock::time_point pausedAt = Clock::now();
    // Saved before the pause message replaces it, and shown again afterwards.
    std::string status = gui.StatusText();
    ShowStatus("<< Simulation Paused >>");
    gui.Listener().RefreshStatus();
    gui.WaitWhilePaused();
    ShowStatus(std::move(status));
    // Moving the start forward hides the pause: started at 0 s and paused from 10 to 15 s, a run
    // has 15 s elapsed at 20 s.
    start_ += Clock::now() - pausedAt;
  }
  // Tested after the wait, so that a stop during a pause takes effect at once.
  if (gui.Canceled()) throw RunCanceled{};
}

bool SimRun::StatusIntervalHasPassed() const { return Clock::now() - lastStatus_ >= kStatusInterval; }

}  // namespace orvane
