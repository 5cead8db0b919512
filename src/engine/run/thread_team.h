// The threads that share a pass over the devices. They are started when first needed, and sleep after a short spin.
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <thread>

namespace orvane {

class ThreadTeam {
 public:
  // `spinCount`: how often an idle thread looks for news before it sleeps.
  explicit ThreadTeam(int spinCount) : spinCount_(spinCount) {}
  ~ThreadTeam();

  // Calls job(0) on this thread and job(1) to job(count - 1) on others, and waits for all. If any throws, so does this:
  // the exception of the lowest number.
  void Run(int count, const std::function<void(int)>& job);

 private:
  enum class Phase { kIdle, kWorking, kDismissed };

  struct alignas(64) Helper {
    std::atomic<Phase> phase = Phase::kIdle;
    // Whether the helper sleeps until there is work, and whether the team sleeps until the helper is done. Waking a
    // thread costs a call of the system, which is left out while it spins.
    std::atomic<bool> helperAsleep = false;
    std::atomic<bool> teamAsleep = false;
    std::exception_ptr failure;
    std::jthread thread;  // Last, so that it ends before the members that it uses.
  };

  static void Enter(Helper& helper, Phase phase, const std::atomic<bool>& sleeper);
  Phase WaitWhile(Helper& helper, Phase phase, std::atomic<bool>& sleeper) const;
  std::exception_ptr Attempt(int number) const;
  void Serve(Helper& helper, int number);

  int spinCount_;
  const std::function<void(int)>* job_ = nullptr;
  std::deque<Helper> helpers_;
};

}  // namespace orvane
