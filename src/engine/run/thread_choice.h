// How many threads should share a kind of pass, found by timing passes on each number in turn.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/run/thread_team.h"

namespace orvane {

// The candidates are the most threads, the powers of two below it, and one; and, where the machine was crowded while
// the last choice stood, a few numbers between the most and the largest power of two below it, since other work may
// then leave any number of processors free. They take turns of a few passes, so that each is timed on passes of the
// same kinds (those of an operating point cost more than those of a time step); the fastest of a few passes of each
// decides, or on a crowded machine the typical one. The first pass of a turn is not counted: it finds the instances
// and the matrix in the caches of the threads of the turn before (a pass on one thread after one on eight may take
// twice as long as the next), so that counting it favours whichever number suffers least from that, not the fastest.
// A number of fewer threads than the fastest so far that is clearly slower than it is given up after its first turn,
// so that a short run spends few passes on numbers that do not pay; not after one pass, which may be a pass unlike
// the rest (the first of a transient touches its memory for the first time, and took one thread three times as long
// as the next). The choice is made again after a while, as the load of the machine changes. Where the most threads were
// seen to share processors while the last choice stood, the system has left them fewer than that, and more threads
// than those are not timed again: two threads on one processor hold each other up now and then, by a time slice in one
// pass of a few hundred, which no trial of a few passes sees.
class ThreadChoice {
 public:
  // Each number is timed on at most this many passes besides those that warm up, of which the fastest counts: the
  // others may have been slowed by something else on the machine. Where it was crowded while the last choice stood,
  // the median counts instead: more threads than free processors then hold each other up in some passes and not in
  // others, which the fastest pass hides.
  static constexpr int kTrialRuns = 4;
  // At most so many numbers between the most and the largest power of two below it are timed on a crowded machine.
  static constexpr int kMostBetween = 3;
  // A turn is this many passes, of which the first warms the caches.
  static constexpr int kPassesATurn = 3;
  // A smaller number whose passes of a turn took this many times the best's (as they count) is not timed again.
  static constexpr double kClearlySlower = 1.5;
  // The choice is made again after so many passes.
  static constexpr int kPassesBetweenTrials = 2000;
  // But the first one, if the machine counts as crowded while it is timed or stands, or the most threads share
  // processors, after so many. When other work keeps some of the processors busy, the system takes a while to settle
  // the threads on those that it leaves free: at first they run wherever they were started, some beside the other
  // work, where more threads cover for those that it holds up, and then they share the free processors, where more
  // threads than those hold each other up.
  static constexpr int kPassesAfterCrowdedStart = 128;

  explicit ThreadChoice(int most);

  // The number for the next pass, which is timed unless the choice is settled. `crowded`: whether the machine counts as
  // crowded now (see ThreadTeam::Uncrowded); `spread`: the team's last round of more than one thread.
  int Next(bool crowded = false, ThreadTeam::Spread spread = {});
  bool Settled() const { return chosen_ != 0; }
  // How long the pass of the last `Next` took, while the choice is not settled.
  void Record(double seconds);
  // Times every number again from the next pass on; those between too, and by their typical passes, if `crowded`; none
  // above `processors`, if that is given.
  void StartTrials(bool crowded = false, int processors = 0);

 private:
  struct Candidate {
    int threads;
    bool between;  // Timed on a crowded machine only.
    std::array<double, kTrialRuns> times;  // Of the counted passes.
    int runs;
    double score;  // What decides: the fastest or the median of `times`.
  };

  bool StillTimed(const Candidate& candidate, const Candidate& best) const;
  double Score(const Candidate& candidate) const;

  std::vector<Candidate> candidates_;
  std::size_t trial_ = 0;  // The candidate of the pass in hand.
  int turn_ = 0;  // Passes of its turn so far.
  int passes_ = 0;  // Since the choice was made.
  int choices_ = 0;  // Made so far.
  bool crowded_ = false;  // Since the trials in hand began.
  bool crowdedTrials_ = false;  // Whether those were begun on a crowded machine.
  int processors_ = 0;  // The most on which the most threads were seen since the trials in hand began.
  int timedUpTo_ = 0;  // The most threads that those time.
  int chosen_ = 0;
};

}  // namespace orvane
