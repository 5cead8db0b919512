#include "engine/run/thread_team.h"

namespace orvane {

ThreadTeam::~ThreadTeam() {
  for (Helper& helper : helpers_) Enter(helper, Phase::kDismissed, helper.helperAsleep);
}

void ThreadTeam::Run(int count, const std::function<void(int)>& job) {
  while (std::ssize(helpers_) < count - 1) {
    Helper& helper = helpers_.emplace_back();
    helper.thread = std::jthread(&ThreadTeam::Serve, this, std::ref(helper), static_cast<int>(helpers_.size()));
  }
  job_ = &job;
  for (int i = 0; i < count - 1; ++i) Enter(helpers_[i], Phase::kWorking, helpers_[i].helperAsleep);
  std::exception_ptr failure = Attempt(0);
  for (int i = 0; i < count - 1; ++i) {
    WaitWhile(helpers_[i], Phase::kWorking, helpers_[i].teamAsleep);
    if (!failure) failure = helpers_[i].failure;
  }
  if (failure) std::rethrow_exception(failure);
}

// Both sides are sequentially consistent: either the sleeper sees the new phase, or this sees the sleeper.
void ThreadTeam::Enter(Helper& helper, Phase phase, const std::atomic<bool>& sleeper) {
  helper.phase = phase;
  if (sleeper) helper.phase.notify_all();
}

ThreadTeam::Phase ThreadTeam::WaitWhile(Helper& helper, Phase phase, std::atomic<bool>& sleeper) const {
  for (int spin = 0; spin < spinCount_ && helper.phase == phase; ++spin) __builtin_ia32_pause();
  if (helper.phase != phase) return helper.phase;
  sleeper = true;
  helper.phase.wait(phase);
  sleeper = false;
  return helper.phase;
}

std::exception_ptr ThreadTeam::Attempt(int number) const {
  try {
    (*job_)(number);
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

void ThreadTeam::Serve(Helper& helper, int number) {
  while (WaitWhile(helper, Phase::kIdle, helper.helperAsleep) == Phase::kWorking) {
    helper.failure = Attempt(number);
    Enter(helper, Phase::kIdle, helper.teamAsleep);
  }
}

}  // namespace orvane
