#include "engine/core/state_history.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {

void StateHistory::Reset() {
  storage_.assign(kDepth * size_ + 1, std::byte{});  // Never empty, so that memcpy gets no null pointer.
  for (int age = 0; age < kDepth; ++age) points_[age] = storage_.data() + age * size_;
}

void StateHistory::FillPast() {
  for (int age = 1; age < kDepth; ++age) std::memcpy(points_[age], points_[0], size_);
}

void StateHistory::RestorePresent(const Snapshot& snapshot) { std::ranges::copy(snapshot, points_[0]); }

}  // namespace orvane::ORVANE_PRECISION
