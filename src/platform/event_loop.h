// Work for later on the window thread.
#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace orvane {

// Stops when it is destroyed. Starting it again replaces the earlier action.
class Timer {
 public:
  Timer();
  ~Timer();

  void StartRepeating(int milliseconds, std::function<void()> action);
  void StartOnce(int milliseconds, std::function<void()> action);
  void Stop();
  bool IsRunning() const;

 private:
  void Start(int milliseconds, bool once, std::function<void()> action);

  std::unique_ptr<QTimer> timer_;
  std::function<void()> action_;
};

// Queues the action. May be called from any thread.
void PostToWindowThread(std::function<void()> action);
bool IsWindowThread();
// Carries the action out on the window thread, and waits for it.
void CallOnWindowThread(const std::function<void()>& action);

}  // namespace orvane
