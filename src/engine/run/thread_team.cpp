#include "engine/run/thread_team.h"

#include <algorithm>
#include <cassert>

namespace orvane {

ThreadTeam::~ThreadTeam() {
  dismissed_ = true;
  state_.fetch_add(std::uint64_t{1} << kHelperBits);
  ++wakeUps_;
  wakeUps_.notify_all();
  helpers_.clear();
}

void ThreadTeam::Run(int threads, int jobs, const std::function<void(int)>& job) {
  const int helpers = std::clamp(threads - 1, 0, kMostThreads - 1);
  Start(helpers, jobs, job, [&](int run) { return jobs * (run + 1) / (helpers + 1); });
}

void ThreadTeam::Run(std::span<const int> runEnds, const std::function<void(int)>& job) {
  assert(!runEnds.empty() && std::ssize(runEnds) <= kMostThreads);
  Start(static_cast<int>(runEnds.size()) - 1, runEnds.back(), job, [&](int run) { return runEnds[run]; });
}

void ThreadTeam::Start(int helpers, int jobs, const std::function<void(int)>& job, auto runEnd) {
  assert(jobs <= kMostJobs);
  while (std::ssize(helpers_) < helpers) {
    // It starts from the present round, which it need not see: a thread that starts late still joins the next.
    helpers_.emplace_back(&ThreadTeam::Serve, this, static_cast<int>(helpers_.size()),
                          RoundOf(state_.load(std::memory_order_relaxed)));
  }
  job_ = &job;
  failures_.assign(jobs, nullptr);
  done_.store(0, std::memory_order_relaxed);
  const std::uint64_t round = RoundOf(state_.load(std::memory_order_relaxed)) + 1;
  const int shares = helpers + 1;
  for (int share = 0, begin = 0; share < shares; ++share) {
    const int end = runEnd(share);
    shares_[share].word.store(ShareWord(round, begin, end), std::memory_order_relaxed);
    begin = end;
  }
  // Sequentially consistent, as is a helper's count of itself before it sleeps: either it sees the new round, or
  // this sees it asleep. It also publishes the shares.
  state_ = round << kHelperBits | std::uint64_t(helpers);
  if (helpers > 0 && sleepers_ > 0) {
    ++wakeUps_;
    wakeUps_.notify_all();
  }
  Work(round, 0, shares);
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

void ThreadTeam::Work(std::uint64_t round, int share, int shares) {
  for (int offset = 0; offset < shares; ++offset) WorkOn(round, shares_[(share + offset) % shares], offset == 0);
}

void ThreadTeam::WorkOn(std::uint64_t round, Share& share, bool own) {
  const auto next = [](std::uint64_t word) { return static_cast<int>(word & 0xffff); };
  const auto end = [](std::uint64_t word) { return static_cast<int>(word >> 16 & 0xffff); };
  // Taking the first job raises the start of the run; taking the last lowers its end.
  const std::uint64_t taking = own ? 1 : -(std::uint64_t{1} << 16);
  std::uint64_t word = share.word.load(std::memory_order_acquire);
  while (word >> 32 == (round & 0xffffffff) && next(word) < end(word)) {
    if (!share.word.compare_exchange_weak(word, word + taking, std::memory_order_acquire)) continue;
    // The round cannot end before this job is done, so its job and its failures stay.
    const int number = own ? next(word) : end(word) - 1;
    try {
      (*job_)(number);
    } catch (...) {
      failures_[number] = std::current_exception();
    }
    done_.fetch_add(1, std::memory_order_release);
    word = share.word.load(std::memory_order_acquire);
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
    if (number < HelpersOf(word)) Work(RoundOf(word), number + 1, HelpersOf(word) + 1);
  }
}

}  // namespace orvane
