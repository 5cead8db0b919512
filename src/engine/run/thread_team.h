// The threads that share a pass over the devices. They are started when first needed; between rounds they stay awake
// for about as long as the gaps between rounds have lately been, if that is short, and sleep after that.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <thread>
#include <vector>

namespace orvane {

class ThreadTeam {
 public:
  // `spinCount`: how often an idle thread looks for news at least before it sleeps.
  explicit ThreadTeam(int spinCount);
  ~ThreadTeam();

  // Lets the helpers end, and does not wait for them: for a process that is about to end, which keeps the team to the
  // last, while its helpers leave their processors (see LeaveToExit). The team then runs no more rounds.
  void Dismiss();

  static constexpr int kMostThreads = 64;
  static constexpr int kMostJobs = 0xffff;

  // Calls job(0) to job(jobs - 1), each once, on this thread and on up to threads - 1 others, and waits for all. Each
  // thread starts on a run of jobs of its own, the same from one round to the next, so that it finds the data of its
  // jobs in its cache; then it takes, from the far end, those of other runs that their threads have not yet begun. So
  // a thread that the machine holds up, or that wakes late, delays the rest by no more than the job in its hands. If
  // any throws, so does this: the exception of the lowest number.
  void Run(int threads, int jobs, const std::function<void(int)>& job);
  // The same with runs of the caller's choice: thread k starts on the jobs from runEnds[k - 1] (0 for the first) to
  // runEnds[k], and there are as many threads as runs.
  void Run(std::span<const int> runEnds, const std::function<void(int)>& job);

  // Whether the machine seems to have processors to spare, so that a thread of the team that waits may spin: not
  // while the system often takes the processors from the team (see NoticeCrowding).
  bool Uncrowded() const { return MaySpin(RoundOf(state_.load(std::memory_order_relaxed))); }

  // The last round of more than one thread: how many threads it had, and on how many processors they began their
  // jobs. Where other work takes some of the processors that the team may use, the system soon puts the team's
  // threads on those that it leaves free, and so two of them share one.
  struct Spread {
    int threads = 0;
    int processors = 0;
  };
  Spread LastSpread() const { return spread_; }

 private:
  using Clock = std::chrono::steady_clock;
  // A helper stays awake for the next round at most this long. A helper that sleeps pays more than its wake-up: its
  // processor may idle or serve others meanwhile, and its next pieces then find their records and elements gone from
  // its caches. So it spins through the serial work between the passes of an iteration, the solve and the pivot
  // searches, and sleeps only when the gaps are longer than these.
  static constexpr std::int64_t kLongestSpin = 20'000'000;  // Nanoseconds.
  // Rounds without spinning after the system has made the team's threads wait for other work so many times for each
  // thread within so many rounds. On an idle machine eight spinning threads were switched out up to 15 times in such a
  // window, on a busy one hundreds of times (docs/performance.md).
  static constexpr std::uint64_t kCrowdedRounds = 256;
  static constexpr int kSwitchesPerThread = 4;
  // Sleeping helpers are woken by those that are awake: the running thread wakes kFirstWakes of them, and each helper
  // that slept wakes those of the round that still sleep, as many as it comes to before the others. On a busy machine
  // a call that wakes a helper costs its caller some 5 µs, and the woken helper runs some tens of microseconds later,
  // so the running thread pays for few and those that it wakes share the rest.
  static constexpr int kFirstWakes = 2;

  // The round in one word: its number and how many helpers may join it.
  static constexpr int kHelperBits = 8;
  static constexpr std::uint64_t kHelperMask = (std::uint64_t{1} << kHelperBits) - 1;
  static std::uint64_t RoundOf(std::uint64_t word) { return word >> kHelperBits; }
  static int HelpersOf(std::uint64_t word) { return static_cast<int>(word & kHelperMask); }

  // The jobs that one thread starts on, as one word, so that a thread that takes one also sees that the round is still
  // on: the low half of the round's number, the end of the run and the next job to take.
  struct alignas(64) Share {
    std::atomic<std::uint64_t> word = 0;
    // The low half of the round in which the share's thread last began it, and the processor it began on.
    std::atomic<std::uint64_t> processor = 0;
  };
  static std::uint64_t ShareWord(std::uint64_t round, int begin, int end) {
    return (round & 0xffffffff) << 32 | std::uint64_t(end) << 16 | std::uint64_t(begin);
  }

  // `runEnd(k)` gives the end of the k-th run.
  void Start(int helpers, int jobs, const std::function<void(int)>& job, auto runEnd);
  // Takes and does jobs of the round while there are any, first from its own share.
  void Work(std::uint64_t round, int share, int shares);
  // Does the jobs of one share that no thread has taken yet: from the front of its own, from the back of another's, so
  // that its thread keeps the jobs that it would soon reach. Returns how many it did.
  int WorkOn(std::uint64_t round, Share& share, bool own);
  // `seen`: the last round that the helper has seen begin.
  void Serve(int number, std::uint64_t seen);
  // Wakes up to `most` of the round's first `helpers` that sleep and that no other thread has woken yet. The round
  // must be announced, and this thread must have seen that (see Serve).
  void Wake(int helpers, int most);
  // `preemptions`: the thread's count when it last looked, which this updates.
  void NoticeCrowding(std::uint64_t round, long& preemptions);
  // Of the round in hand, which has `shares` runs, once its jobs are done.
  static constexpr int kMostProcessors = 1024;  // Beyond that, the numbers wrap.
  Spread SpreadOf(std::uint64_t round, int shares) const;
  bool MaySpin(std::uint64_t round) const;
  // Looks for `ready()` at least `spinCount_` times and for at least `nanoseconds`, pausing between.
  bool SpinUntil(const auto& ready, std::int64_t nanoseconds) const;

  int spinCount_;
  // The team's threads do not outnumber the processors, so that a spinning helper takes nothing from work.
  std::atomic<bool> mayStayAwake_ = true;
  std::atomic<std::uint64_t> spinFrom_ = 0;  // The round from which the team may spin again.
  std::atomic<std::uint64_t> preemptionCount_ = 0;  // See NoticeCrowding.
  std::atomic<int> teamThreads_ = 1;  // Of the last round.
  long runnerPreemptions_ = 0;  // Of the running thread, when it last waited for a round.
  Spread spread_;
  const std::function<void(int)>* job_ = nullptr;
  std::vector<std::exception_ptr> failures_;  // For each job of the round, null unless it threw.
  std::atomic<bool> failed_ = false;  // Whether a job of the round threw.
  std::array<Share, kMostThreads> shares_;
  alignas(64) std::atomic<std::uint64_t> state_ = 0;
  alignas(64) std::atomic<int> done_ = 0;  // Jobs of the round that are finished.
  // A helper's bed: whether it sleeps (which the thread that wakes it clears, so that no two wake it), and a count of
  // the calls that wake it, of the width that the system waits on directly. Each helper has its own, so that a call
  // wakes that helper and no other.
  struct alignas(64) Bed {
    std::atomic<int> wakeUps = 0;
    std::atomic<bool> asleep = false;
  };
  std::array<Bed, kMostThreads - 1> beds_;
  std::atomic<bool> dismissed_ = false;
  std::vector<std::jthread> helpers_;  // Last, so that they end before the members that they use.
};

}  // namespace orvane
