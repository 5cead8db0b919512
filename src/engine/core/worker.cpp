/*
 * Holds back additions to the matrix and the right-hand side until their lane is flushed, and
 * combines what the parts of a pass found into one result.
 */
#include "engine/core/worker.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {

void StampBatch::Grow(Lane& lane) {
  const size_t size = lane.next - lane.entries.data();
  // Resizing may move the entries, so both pointers are set anew, `next` from the count taken
  // before. The sizes run 64, 128, 256 and so on.
  lane.entries.resize(std::max<size_t>(64, 2 * lane.entries.size()));
  lane.next = lane.entries.data() + size;
  lane.end = lane.entries.data() + lane.entries.size();
}

size_t StampBatch::Flush(int lane) {
  Lane& entries = lanes_[lane];
  const Entry* entry = entries.entries.data();
  const size_t count = static_cast<size_t>(entries.next - entry);
  while (entry != entries.next) {
    // A run of entries for one target, such as the node of a supply, is summed in a register, in the same order.
    Real* const target = entry->target;
    Real sum = *target + entry->value;
    for (++entry; entry != entries.next && entry->target == target; ++entry) sum += entry->value;
    *target = sum;
  }
  entries.next = entries.entries.data();
  return count;
}

std::uint32_t StampBatch::UsedLanes() const {
  std::uint32_t used = 0;
  for (int lane = 0; lane < kLanes; ++lane) {
    if (lanes_[lane].next != lanes_[lane].entries.data()) used |= std::uint32_t{1} << lane;
  }
  return used;
}

void PassFindings::Merge(const PassFindings& later) {
  // The earlier instance wins here, and the strict comparison below keeps the earlier limiter on a
  // tie, so parts must be merged in instance order.
  if (unconverged == nullptr) unconverged = later.unconverged;
  stepRejected |= later.stepRejected;
  abruptChange |= later.abruptChange;
  if (later.stepLimit < stepLimit) {
    stepLimit = later.stepLimit;
    stepLimiter = later.stepLimiter;
  }
  nextStepLimit = Min(nextStepLimit, later.nextStepLimit);
}

}  // namespace orvane::ORVANE_PRECISION
