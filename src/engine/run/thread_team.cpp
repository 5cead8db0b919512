#include "engine/run/thread_team.h"

namespace orvane {

ThreadTeam::~ThreadTeam() {
  for (Helper& helper : helpers_) Enter(helper, Phase::kDismissed);
}

void ThreadTeam::Run(int count, const std::function<void(int)>& job) {
  while (std::ssize(helpers_) < count - 1) {
    Helper& helper = helpers_.emplace_back();
    helper.thread = std::jthread(&ThreadTeam::Serve, this, std::ref(helper), static_cast<int>(helpers_.size()));
  }
  job_ = &job;
  for (int i = 0; i < count - 1; ++i) Enter(helpers_[i], Phase::kWorking);
  std::exception_ptr failure = Attempt(0);
  for (int i = 0; i < count - 1; ++i) {
    WaitWhile(helpers_[i], Phase::kWorking);
    if (!failure) failure = helpers_[i].failure;
  }
  if (failure) std::rethrow_exception(failure);
}

void ThreadTeam::Enter(Helper& helper, Phase phase) {
  helper.phase = phase;
  helper.phase.notify_all();
}

ThreadTeam::Phase ThreadTeam::WaitWhile(Helper& helper, Phase phase) const {
  for (int spin = 0; spin < spinCount_ && helper.phase == phase; ++spin) __builtin_ia32_pause();
  helper.phase.wait(phase);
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
  while (WaitWhile(helper, Phase::kIdle) == Phase::kWorking) {
    helper.failure = Attempt(number);
    Enter(helper, Phase::kIdle);
  }
}

}  // namespace orvane
