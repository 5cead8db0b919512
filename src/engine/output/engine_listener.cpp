/*
 * Guards the pause, cancel and status text of a run with one mutex, whose condition variable wakes
 * a paused simulation thread.
 */
#include "engine/output/engine_listener.h"

#include <utility>

namespace orvane {

void EngineGuiFlags::DetachGui() {
  Listener().Detach();
  listener_ = nullptr;
}

void EngineGuiFlags::Cancel() {
  const std::lock_guard lock(mutex_);
  // Set under the mutex, so that a waiter cannot miss the change between its test and its sleep.
  canceled_ = true;
  changed_.notify_all();
}

void EngineGuiFlags::SetPaused(bool paused) {
  const std::lock_guard lock(mutex_);
  paused_ = paused;
  changed_.notify_all();
}

void EngineGuiFlags::WaitWhilePaused() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !Paused() || Canceled(); });
}

void EngineGuiFlags::SetStatusText(std::string text) {
  const std::lock_guard lock(mutex_);
  statusText_ = std::move(text);
}

std::string EngineGuiFlags::StatusText() const {
  const std::lock_guard lock(mutex_);
  return statusText_;
}

}  // namespace orvane
