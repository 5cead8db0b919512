// The times ahead on which a transient must land exactly, because a waveform has a corner there.
#pragma once

#include <set>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

class Breakpoints {
 public:
  // Nothing happens when there is one within `resolution` already.
  void Insert(Real time, Real resolution) {
    const auto nearest = times_.lower_bound(time - resolution);
    if (nearest == times_.end() || *nearest > time + resolution) times_.insert(nearest, time);
  }

  Real Next() const { return times_.empty() ? kInfinity : *times_.begin(); }
  void DropUpTo(Real time) { times_.erase(times_.begin(), times_.upper_bound(time)); }

 private:
  std::set<Real> times_;
};

}  // namespace orvane::ORVANE_PRECISION
