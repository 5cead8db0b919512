// The threads that share a pass over the devices. They are started when first needed, and sleep after a short spin.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace orvane {

class ThreadTeam {
 public:
  // `spinCount`: how often an idle thread looks for news before it sleeps.
  explicit ThreadTeam(int spinCount) : spinCount_(spinCount) {}
  ~ThreadTeam();

  // Calls job(0) to job(jobs - 1), each once, on this thread and on up to threads - 1 others, and waits for all. The
  // jobs are taken in turn by whichever thread is free, so a thread that the machine holds up, or that wakes late,
  // delays the rest by no more than the job in its hands. If any throws, so does this: the exception of the lowest
  // number.
  void Run(int threads, int jobs, const std::function<void(int)>& job);

 private:
  // The state of the round in one word, so that a thread that takes a job also sees that the round is still on:
  // the round's number, how many helpers may join it, how many jobs it has and the next job to take.
  static constexpr int kJobBits = 20;
  static constexpr int kHelperBits = 8;
  static constexpr std::uint64_t kJobMask = (std::uint64_t{1} << kJobBits) - 1;
  static constexpr std::uint64_t kHelperMask = (std::uint64_t{1} << kHelperBits) - 1;
  static std::uint64_t RoundOf(std::uint64_t word) { return word >> (2 * kJobBits + kHelperBits); }
  static int HelpersOf(std::uint64_t word) { return static_cast<int>(word >> (2 * kJobBits) & kHelperMask); }
  static int JobsOf(std::uint64_t word) { return static_cast<int>(word >> kJobBits & kJobMask); }
  static int NextOf(std::uint64_t word) { return static_cast<int>(word & kJobMask); }

  // Takes and does jobs of the round while there are any.
  void Work(std::uint64_t round);
  // `seen`: the last round that the helper has seen begin.
  void Serve(int number, std::uint64_t seen);

  int spinCount_;
  const std::function<void(int)>* job_ = nullptr;
  std::vector<std::exception_ptr> failures_;  // One for each job of the round.
  alignas(64) std::atomic<std::uint64_t> state_ = 0;
  alignas(64) std::atomic<int> done_ = 0;  // Jobs of the round that are finished.
  alignas(64) std::atomic<int> sleepers_ = 0;
  // Counts the calls that wake sleepers. A word of its own, of the width that the system waits on directly.
  std::atomic<int> wakeUps_ = 0;
  std::atomic<bool> dismissed_ = false;
  std::vector<std::jthread> helpers_;  // Last, so that they end before the members that they use.
};

}  // namespace orvane
