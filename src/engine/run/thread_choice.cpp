/*
 * Finds the fastest number of threads by trial and keeps to it for a while. The caller asks Next
 * for a number, runs the pass and, until Settled, hands its time to Record, which moves between
 * candidates and finally sets chosen_. Next counts the passes after that and starts new trials
 * when they are due.
 */
#include "engine/run/thread_choice.h"

#include <algorithm>
#include <limits>

namespace orvane {

ThreadChoice::ThreadChoice(int most) {
  candidates_.push_back({.threads = most});
  int count = 1;
  while (count * 2 < most) count *= 2;
  // Between the most and `count`, evenly spaced.
  const int gap = most - count;
  // Rounded up, so that at most kMostBetween numbers fit. For 32 threads, count is 16 and step (16
  // + 3) / 4 = 4, which gives 28, 24 and 20 before 16, 8, 4, 2 and 1.
  const int step = std::max(1, (gap + kMostBetween) / (kMostBetween + 1));
  if (count >= 2) {
    for (int between = most - step; between > count; between -= step) {
      candidates_.push_back({.threads = between, .between = true});
    }
  }
  for (; count >= 1 && count < most; count /= 2) candidates_.push_back({.threads = count});
  StartTrials();
}

void ThreadChoice::StartTrials(bool crowded, int processors) {
  for (Candidate& candidate : candidates_) {
    candidate.runs = 0;
    // An infinite score keeps an untimed candidate from being the best.
    candidate.score = std::numeric_limits<double>::infinity();
  }
  crowdedTrials_ = crowded;
  timedUpTo_ = processors > 0 ? processors : candidates_.front().threads;
  // The candidates run from most threads to fewest, so this stops at the largest number within the
  // limit.
  trial_ = 0;
  while (trial_ + 1 < candidates_.size() && candidates_[trial_].threads > timedUpTo_) ++trial_;
  turn_ = 0;
  crowded_ = false;
  processors_ = 0;
  chosen_ = 0;
}

int ThreadChoice::Next(bool crowded, ThreadTeam::Spread spread) {
  crowded_ = crowded_ || crowded;
  const int most = candidates_.front().threads;
  if (spread.threads == most) processors_ = std::max(processors_, spread.processors);
  if (chosen_ != 0) {
    const bool shared = processors_ > 0 && processors_ < most;
    const bool early = choices_ == 1 && (crowded_ || shared);
    // The call that reaches the limit starts the trials itself: 1999 calls return the choice and
    // the 2000th does not.
    if (++passes_ < (early ? kPassesAfterCrowdedStart : kPassesBetweenTrials)) return chosen_;
    // The arguments are worked out before StartTrials clears crowded_ and processors_.
    StartTrials(crowded_ || shared, shared ? processors_ : 0);
  }
  return candidates_[trial_].threads;
}

// More threads are more often held up by the rest of the machine, so they keep their passes.
bool ThreadChoice::StillTimed(const Candidate& candidate, const Candidate& best) const {
  if ((candidate.between && !crowdedTrials_) || candidate.threads > timedUpTo_) return false;
  // With a best score of 1.0, a smaller number at 1.6 is given up after two counted passes, but
  // one at 1.5 goes on.
  const bool givenUp = candidate.runs >= kPassesATurn - 1 && candidate.threads < best.threads &&
                       candidate.score > kClearlySlower * best.score;
  return candidate.runs < kTrialRuns && !givenUp;
}

double ThreadChoice::Score(const Candidate& candidate) const {
  const int runs = candidate.runs;
  if (!crowdedTrials_) return *std::min_element(candidate.times.begin(), candidate.times.begin() + runs);
  std::vector<double> times(candidate.times.begin(), candidate.times.begin() + runs);
  std::ranges::sort(times);
  const int middle = runs / 2;
  // An even count takes the mean of the middle two: 1, 2, 3 and 4 give 2.5.
  return runs % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

void ThreadChoice::Record(double seconds) {
  Candidate& timed = candidates_[trial_];
  if (turn_++ == 0) return;  // Warming up.
  timed.times[timed.runs++] = seconds;
  timed.score = Score(timed);
  // Of equal scores the first is taken, which is the one with more threads.
  const Candidate& best = *std::ranges::min_element(candidates_, {}, &Candidate::score);
  if (turn_ < kPassesATurn && StillTimed(timed, best)) return;
  // The last step comes back to the current candidate, so it can go on alone when the others are
  // finished.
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
