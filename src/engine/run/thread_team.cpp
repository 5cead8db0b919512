#include "engine/run/thread_team.h"

#include <algorithm>

namespace orvane {

ThreadTeam::~ThreadTeam() {
  dismissed_ = true;
  state_.fetch_add(std::uint64_t{1} << (2 * kJobBits + kHelperBits));
  ++wakeUps_;
  wakeUps_.notify_all();
  helpers_.clear();
}

void ThreadTeam::Run(int threads, int jobs, const std::function<void(int)>& job) {
  const int helpers = std::clamp(threads - 1, 0, static_cast<int>(kHelperMask));
  while (std::ssize(helpers_) < helpers) {
    // It starts from the present round, which it need not see: a thread that starts late still joins the next.
    helpers_.emplace_back(&ThreadTeam::Serve, this, static_cast<int>(helpers_.size()),
                          RoundOf(state_.load(std::memory_order_relaxed)));
  }
  job_ = &job;
  failures_.assign(jobs, nullptr);
  done_.store(0, std::memory_order_relaxed);
  const std::uint64_t round = RoundOf(state_.load(std::memory_order_relaxed)) + 1;
  // Sequentially consistent, as is a helper's count of itself before it sleeps: either it sees the new round, or
  // this sees it asleep.
  state_ = round << (2 * kJobBits + kHelperBits) | std::uint64_t(helpers) << (2 * kJobBits) |
           std::uint64_t(jobs) << kJobBits;
  if (helpers > 0 && sleepers_ > 0) {
    ++wakeUps_;
    wakeUps_.notify_all();
  }
  Work(round);
  for (int spin = 0; done_.load(std::memory_order_acquire) < jobs; ++spin) {
    if (spin < spinCount_) {
      __builtin_ia32_pause();
    } else {
      std::this_thread::yield();
    }
  }
  for (const std::exception_ptr& failure : failures_) {
    if (failure) std::rethrow_exception(failure);
  }
}

void ThreadTeam::Work(std::uint64_t round) {
  std::uint64_t word = state_.load(std::memory_order_acquire);
  while (RoundOf(word) == round && NextOf(word) < JobsOf(word)) {
    if (!state_.compare_exchange_weak(word, word + 1, std::memory_order_acquire)) continue;
    // The round cannot end before this job is done, so its job and its failures stay.
    const int number = NextOf(word);
    try {
      (*job_)(number);
    } catch (...) {
      failures_[number] = std::current_exception();
    }
    done_.fetch_add(1, std::memory_order_release);
    word = state_.load(std::memory_order_acquire);
  }
}

void ThreadTeam::Serve(int number, std::uint64_t seen) {
  while (true) {
    std::uint64_t word = state_.load(std::memory_order_acquire);
    for (int spin = 0; spin < spinCount_ && RoundOf(word) == seen; ++spin) {
      __builtin_ia32_pause();
      word = state_.load(std::memory_order_acquire);
    }
    if (RoundOf(word) == seen) {
      ++sleepers_;
      while (true) {
        const int wakeUps = wakeUps_;
        if (RoundOf(word = state_.load()) != seen) break;
        wakeUps_.wait(wakeUps);
      }
      --sleepers_;
    }
    if (dismissed_) return;
    seen = RoundOf(word);
    if (number < HelpersOf(word)) Work(RoundOf(word));
  }
}

}  // namespace orvane
