#include "engine/core/worker.h"

#include <algorithm>
#include <cstdint>

namespace orvane::ORVANE_PRECISION {

void StampBatch::Append(Real& target, Real value) {
  constexpr std::uintptr_t kStripeBytes = 1024;  // Whole cache lines, so that no two lanes share one.
  lanes_[reinterpret_cast<std::uintptr_t>(&target) / kStripeBytes % kLanes].push_back({&target, value});
}

void StampBatch::Flush(int lane) {
  for (const Entry& entry : lanes_[lane]) *entry.target += entry.value;
  lanes_[lane].clear();
}

bool StampBatch::IsEmpty() const { return std::ranges::all_of(lanes_, &std::vector<Entry>::empty); }

void PassFindings::Merge(const PassFindings& later) {
  if (unconverged == nullptr) unconverged = later.unconverged;
  stepRejected |= later.stepRejected;
  if (later.stepLimit < stepLimit) {
    stepLimit = later.stepLimit;
    stepLimiter = later.stepLimiter;
  }
  nextStepLimit = Min(nextStepLimit, later.nextStepLimit);
}

}  // namespace orvane::ORVANE_PRECISION
