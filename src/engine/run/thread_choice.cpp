#include "engine/run/thread_choice.h"

#include <algorithm>
#include <limits>

namespace orvane {

ThreadChoice::ThreadChoice(int most) {
  candidates_.push_back({.threads = most});
  int count = 1;
  while (count * 2 < most) count *= 2;
  for (; count >= 1 && count < most; count /= 2) candidates_.push_back({.threads = count});
  StartTrials();
}

void ThreadChoice::StartTrials() {
  for (Candidate& candidate : candidates_) {
    candidate.fastest = std::numeric_limits<double>::infinity();
    candidate.runs = 0;
  }
  trial_ = 0;
  turn_ = 0;
  crowded_ = false;
  chosen_ = 0;
}

int ThreadChoice::Next(bool crowded) {
  crowded_ = crowded_ || crowded;
  if (chosen_ != 0) {
    const bool early = choices_ == 1 && crowded_;
    if (++passes_ < (early ? kPassesAfterCrowdedStart : kPassesBetweenTrials)) return chosen_;
    StartTrials();
  }
  return candidates_[trial_].threads;
}

// More threads are more often held up by the rest of the machine, so they keep their passes.
bool ThreadChoice::StillTimed(const Candidate& candidate, const Candidate& best) const {
  const bool givenUp = candidate.runs >= kPassesATurn - 1 && candidate.threads < best.threads &&
                       candidate.fastest > kClearlySlower * best.fastest;
  return candidate.runs < kTrialRuns && !givenUp;
}

void ThreadChoice::Record(double seconds) {
  Candidate& timed = candidates_[trial_];
  if (turn_++ == 0) return;  // Warming up.
  timed.fastest = std::min(timed.fastest, seconds);
  ++timed.runs;
  const Candidate& best = *std::ranges::min_element(candidates_, {}, &Candidate::fastest);
  if (turn_ < kPassesATurn && StillTimed(timed, best)) return;
  for (size_t step = 1; step <= candidates_.size(); ++step) {
    const size_t next = (trial_ + step) % candidates_.size();
    if (StillTimed(candidates_[next], best)) {
      // The last number still timed goes on with warm caches.
      if (next != trial_) turn_ = 0;
      trial_ = next;
      return;
    }
  }
  chosen_ = best.threads;
  passes_ = 0;
  ++choices_;
}

}  // namespace orvane
