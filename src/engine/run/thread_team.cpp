#include "engine/run/thread_team.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <bitset>
#include <cassert>

namespace orvane {
namespace {

int UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
  return CPU_COUNT(&set);
}

// How often the system has taken the processor from this thread for another that was ready to run.
long Preemptions() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
}

}  // namespace

ThreadTeam::ThreadTeam(int spinCount) : spinCount_(spinCount) {}

ThreadTeam::~ThreadTeam() {
  Dismiss();
  helpers_.clear();
}

void ThreadTeam::Dismiss() {
  dismissed_ = true;
  state_.fetch_add(std::uint64_t{1} << kHelperBits);
  for (std::size_t number = 0; number < helpers_.size(); ++number) {
    ++beds_[number].wakeUps;
    beds_[number].wakeUps.notify_one();
  }
}

void ThreadTeam::Run(int threads, int jobs, const std::function<void(int)>& job) {
  const int helpers = std::clamp(threads - 1, 0, kMostThreads - 1);
  Start(helpers, jobs, job, [&](int run) { return jobs * (run + 1) / (helpers + 1); });
}

void ThreadTeam::Run(std::span<const int> runEnds, const std::function<void(int)>& job) {
  assert(!runEnds.empty() && std::ssize(runEnds) <= kMostThreads);
  Start(static_cast<int>(runEnds.size()) - 1, runEnds.back(), job, [&](int run) { return runEnds[run]; });
}

bool ThreadTeam::SpinUntil(const auto& ready, std::int64_t nanoseconds) const {
  for (int spin = 0; spin < spinCount_; ++spin) {
    if (ready()) return true;
    __builtin_ia32_pause();
  }
  if (nanoseconds <= 0) return ready();
  // The clock is read now and then only: a look and a pause take some tens of nanoseconds.
  const Clock::time_point end = Clock::now() + std::chrono::nanoseconds(nanoseconds);
  while (true) {
    for (int spin = 0; spin < 16; ++spin) {
      if (ready()) return true;
      __builtin_ia32_pause();
    }
    if (Clock::now() >= end) return ready();
  }
}

// The system has taken the processor from the team's threads for other work kSwitchesPerThread times as often, within
// kCrowdedRounds rounds, as the team has threads: the machine has more to run than processors. Then none spins for a
// while: a spinning thread would keep a processor busy that the system could give to a thread of the team that waits
// for one, and a thread that sleeps is served first when it wakes. The preemptions now and then that the system's own
// work makes on a machine that is otherwise idle leave the spinning on.
void ThreadTeam::NoticeCrowding(std::uint64_t round, long& preemptions) {
  const long now = Preemptions();
  if (now == preemptions) return;
  preemptions = now;
  // The window of rounds in the high bits, the preemptions counted in it in the low ones.
  const std::uint64_t window = round / kCrowdedRounds;
  std::uint64_t word = preemptionCount_.load(std::memory_order_relaxed);
  std::uint64_t counted;
  do {
    counted = word >> 16 == window ? word + ((word & 0xffff) < 0xffff) : window << 16 | 1;
  } while (!preemptionCount_.compare_exchange_weak(word, counted, std::memory_order_relaxed));
  if (static_cast<int>(counted & 0xffff) < kSwitchesPerThread * teamThreads_.load(std::memory_order_relaxed)) return;
  spinFrom_.store(round + kCrowdedRounds, std::memory_order_relaxed);
}

bool ThreadTeam::MaySpin(std::uint64_t round) const {
  return mayStayAwake_.load(std::memory_order_relaxed) && round >= spinFrom_.load(std::memory_order_relaxed);
}

void ThreadTeam::Start(int helpers, int jobs, const std::function<void(int)>& job, auto runEnd) {
  assert(jobs <= kMostJobs);
  if (std::ssize(helpers_) < helpers) {
    while (std::ssize(helpers_) < helpers) {
      // It starts from the present round, which it need not see: a thread that starts late still joins the next.
      helpers_.emplace_back(&ThreadTeam::Serve, this, static_cast<int>(helpers_.size()),
                            RoundOf(state_.load(std::memory_order_relaxed)));
    }
    // Spinning threads that outnumber the processors would take them from the threads with work.
    mayStayAwake_.store(std::ssize(helpers_) < UsableProcessors(), std::memory_order_relaxed);
  }
  job_ = &job;
  // Left empty by the round before, so that a round writes nothing for each of its jobs before the helpers start.
  if (std::ssize(failures_) < jobs) failures_.resize(jobs);
  done_.store(0, std::memory_order_relaxed);
  const std::uint64_t round = RoundOf(state_.load(std::memory_order_relaxed)) + 1;
  const int shares = helpers + 1;
  for (int share = 0, begin = 0; share < shares; ++share) {
    const int end = runEnd(share);
    shares_[share].word.store(ShareWord(round, begin, end), std::memory_order_relaxed);
    begin = end;
  }
  // Sequentially consistent, as is a helper's mark that it sleeps: either it sees the new round, or the thread that
  // wakes it sees it asleep. It also publishes the shares.
  state_ = round << kHelperBits | std::uint64_t(helpers);
  Wake(helpers, kFirstWakes);
  Work(round, 0, shares);
  const auto finished = [&] { return done_.load(std::memory_order_acquire) >= jobs; };
  teamThreads_.store(helpers + 1, std::memory_order_relaxed);
  if (helpers > 0) NoticeCrowding(round, runnerPreemptions_);
  if (!SpinUntil(finished, MaySpin(round) ? kLongestSpin : 0)) {
    // A helper that the machine holds up, most likely on a crowded machine: let it have this processor.
    while (!finished()) std::this_thread::yield();
  }
  if (helpers > 0) spread_ = SpreadOf(round, shares);
  if (!failed_.load(std::memory_order_relaxed)) return;
  failed_.store(false, std::memory_order_relaxed);
  std::exception_ptr first;
  for (std::exception_ptr& failure : failures_) {
    if (!first) first = failure;
    failure = nullptr;
  }
  std::rethrow_exception(first);
}

// A helper that came too late for the round has not marked it, and is left out.
ThreadTeam::Spread ThreadTeam::SpreadOf(std::uint64_t round, int shares) const {
  std::bitset<kMostProcessors> processors;
  for (int share = 0; share < shares; ++share) {
    const std::uint64_t mark = shares_[share].processor.load(std::memory_order_relaxed);
    if (mark >> 32 == (round & 0xffffffff)) processors.set((mark & 0xffffffff) % kMostProcessors);
  }
  return {.threads = shares, .processors = static_cast<int>(processors.count())};
}

void ThreadTeam::Work(std::uint64_t round, int share, int shares) {
  if (shares > 1) {
    const unsigned processor = std::max(sched_getcpu(), 0);
    shares_[share].processor.store((round & 0xffffffff) << 32 | processor, std::memory_order_relaxed);
  }
  int done = 0;
  for (int offset = 0; offset < shares; ++offset) done += WorkOn(round, shares_[(share + offset) % shares], offset == 0);
  // Counted once for all, as the round cannot end before they are: a shared count for each job would be contended.
  if (done > 0) done_.fetch_add(done, std::memory_order_release);
}

int ThreadTeam::WorkOn(std::uint64_t round, Share& share, bool own) {
  const auto next = [](std::uint64_t word) { return static_cast<int>(word & 0xffff); };
  const auto end = [](std::uint64_t word) { return static_cast<int>(word >> 16 & 0xffff); };
  // Taking the first job raises the start of the run; taking the last lowers its end.
  const std::uint64_t taking = own ? 1 : -(std::uint64_t{1} << 16);
  int done = 0;
  std::uint64_t word = share.word.load(std::memory_order_acquire);
  while (word >> 32 == (round & 0xffffffff) && next(word) < end(word)) {
    if (!share.word.compare_exchange_weak(word, word + taking, std::memory_order_acquire)) continue;
    // The round cannot end before this job is counted, so its job, its count and its failures stay.
    const int number = own ? next(word) : end(word) - 1;
    try {
      (*job_)(number);
    } catch (...) {
      failures_[number] = std::current_exception();
      failed_.store(true, std::memory_order_relaxed);  // The count of the job publishes it.
    }
    ++done;
    word = share.word.load(std::memory_order_acquire);
  }
  return done;
}

void ThreadTeam::Wake(int helpers, int most) {
  for (int number = 0; number < helpers && most > 0; ++number) {
    Bed& bed = beds_[number];
    // Looked at first, as a helper that is awake keeps the line of its bed unwritten.
    if (!bed.asleep.load() || !bed.asleep.exchange(false)) continue;
    bed.wakeUps.fetch_add(1, std::memory_order_relaxed);
    bed.wakeUps.notify_one();
    --most;
  }
}

// A helper stays awake for twice as long as it has lately waited, if that is short: a pass of a few pieces with a
// short gap before the next, as the passes of one iteration, then finds it awake. The spin rises at once to cover
// a short wait and falls slowly while the waits are shorter, or too long to spin through.
void ThreadTeam::Serve(int number, std::uint64_t seen) {
  std::int64_t spin = 0;
  long preemptions = Preemptions();
  while (true) {
    std::uint64_t word = 0;
    // Sequentially consistent, which costs a look no more than acquiring does on these processors: the helpers that
    // this one wakes then either see the round or are seen asleep (see Wake).
    const auto news = [&] { return RoundOf(word = state_.load()) != seen; };
    const Clock::time_point idle = Clock::now();
    NoticeCrowding(seen, preemptions);
    const bool caught = SpinUntil(news, MaySpin(seen) ? spin : 0);
    if (!caught) {
      Bed& bed = beds_[number];
      while (true) {
        const int wakeUps = bed.wakeUps.load(std::memory_order_relaxed);
        bed.asleep.store(true);
        if (news()) break;
        bed.wakeUps.wait(wakeUps);
      }
      bed.asleep = false;
    }
    if (dismissed_) return;
    const std::int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - idle).count();
    spin -= spin / 8;
    if (waited <= kLongestSpin) spin = std::max(spin, std::min(2 * waited + 20'000, kLongestSpin));
    seen = RoundOf(word);
    if (number >= HelpersOf(word)) continue;
    // Only a helper that slept takes part in waking others: a round that finds them awake costs no more.
    if (!caught) Wake(HelpersOf(word), kMostThreads);
    Work(RoundOf(word), number + 1, HelpersOf(word) + 1);
  }
}

}  // namespace orvane
