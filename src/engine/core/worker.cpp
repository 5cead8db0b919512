#include "engine/core/worker.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {

void StampBatch::Grow(Lane& lane) { lane.entries.resize(std::max<size_t>(64, 2 * lane.entries.size())); }

void StampBatch::Flush(int lane) {
  Lane& entries = lanes_[lane];
  for (size_t i = 0; i < entries.size; ++i) *entries.entries[i].target += entries.entries[i].value;
  entries.size = 0;
}

bool StampBatch::IsEmpty() const {
  return std::ranges::all_of(lanes_, [](const Lane& lane) { return lane.size == 0; });
}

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
