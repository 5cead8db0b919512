// One thread's part in a pass over the devices: its share of the instances, and all that it may write besides them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/device_records.h"

namespace orvane::ORVANE_PRECISION {

// Additions to the matrix and the right-hand side that wait until every thread has loaded its instances. They are
// sorted into lanes by their target, so that threads can add whole lanes at once and without a lock.
class StampBatch {
 public:
  static constexpr int kLanes = 32;  // As many as the bits of `UsedLanes()`.

  static int LaneOf(const Real& target) {
    constexpr std::uintptr_t kStripeBytes = 1024;  // Whole cache lines, so that no two lanes share one.
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(&target) / kStripeBytes % kLanes);
  }
  void Append(Real& target, Real value) {
    Lane& lane = lanes_[LaneOf(target)];
    if (lane.next == lane.end) [[unlikely]]
      Grow(lane);
    *lane.next++ = {&target, value};
  }
  // Adds the entries of one lane in the order of their arrival, and forgets them. Returns how many there were.
  size_t Flush(int lane);
  // Bit k is set where lane k holds entries.
  std::uint32_t UsedLanes() const;

 private:
  struct Entry {
    Real* target;
    Real value;
  };
  // The entries stay allocated, so that a pass after the first allocates nothing. `next` and `end` point into them.
  struct Lane {
    Entry* next = nullptr;
    Entry* end = nullptr;
    std::vector<Entry> entries;
  };

  static void Grow(Lane& lane);

  std::array<Lane, kLanes> lanes_;
};

// What the instances of a pass had to say.
struct PassFindings {
  const DeviceInstance* unconverged = nullptr;  // The first that has not converged.
  bool stepRejected = false;
  Real stepLimit = kInfinity;
  const DeviceInstance* stepLimiter = nullptr;
  Real nextStepLimit = kInfinity;
  // A device changed abruptly within the step, at an instant that it has located well enough.
  bool abruptChange = false;

  // `later` stems from instances after those seen so far.
  void Merge(const PassFindings& later);
};

struct alignas(64) WorkerThreadRecord {
  // For a load. `target` is a value of the matrix or of the right-hand side.
  void Add(Real& target, Real value) {
    if (batch == nullptr) [[likely]] {
      target += value;
    } else {
      AddLater(target, value);
    }
  }
  // For an element that no earlier piece of a shared load reaches.
  void AddOwned(Real& target, Real value) {
    if (batch == nullptr || ownersAdd) [[likely]] {
      target += value;
    } else {
      batch->Append(target, value);
    }
  }
  // Ground's entry is never read.
  void AddRhs(Equation row, Real value) {
    if (row != kGround) Add(rhs[row], value);
  }
  // For a kind whose loads add to the right-hand side only beside their diagonal stamps: `owned` tells whether the
  // row's diagonal stamp of the instance owns its element, so that no earlier piece adds to the row.
  void AddRhs(Equation row, Real value, bool owned) {
    if (row == kGround) return;
    if (batch == nullptr || (owned && rhsOwnersAdd)) {
      rhs[row] += value;
    } else {
      AddLater(rhs[row], value);
    }
  }
  // Likewise for a row off ground, where the worker batches and its owned stamps add at once.
  [[gnu::always_inline]] void AddRhsWhereOwnersAdd(Equation row, Real value, bool owned) {
    if (owned && rhsOwnersAdd) [[likely]] {
      rhs[row] += value;
    } else {
      AddLater(rhs[row], value);
    }
  }
  // To a row that many pieces reach, the piece adds its own sum (see DevicePasses); to others, through the batch.
  void AddLater(Real& target, Real value) {
    for (int sum = 0; sum < summedRowCount; ++sum) {
      if (&target == &rhs[summedRows[sum]]) {
        rowSums[sum] += value;
        return;
      }
    }
    batch->Append(target, value);
  }
  // A current that flows through the device.
  void AddCurrent(Equation from, Equation to, Real current) {
    AddRhs(from, -current);
    AddRhs(to, current);
  }

  // For a load or a convergence test: the instance in hand needs another iteration.
  void ReportNonConvergence() {
    if (findings.unconverged == nullptr) findings.unconverged = instance;
  }
  // Likewise, but in a transient only a shorter step will do, so none of its iterations is spent.
  void RejectStep() {
    ReportNonConvergence();
    findings.stepRejected = true;
  }

  // For a truncation pass: bounds the next step, and has the present one repeated if it was much longer.
  void LimitStep(Real step) {
    if (step >= findings.stepLimit) return;
    findings.stepLimit = step;
    findings.stepLimiter = instance;
  }
  // The step holds an abrupt change of the instance in hand, located well enough.
  void ReportAbruptChange() { findings.abruptChange = true; }
  // Bounds only the next step, as the distance to an event ahead does.
  void LimitNextStep(Real step) { findings.nextStepLimit = Min(findings.nextStepLimit, step); }

  // The share: positions among the instances of the kind.
  size_t first = 0;
  size_t end = 0;
  const DeviceInstance* instance = nullptr;  // The one in hand.
  Real* rhs = nullptr;
  StampBatch* batch = nullptr;  // Null when the thread may add at once.
  bool ownersAdd = false;       // Whether the stamps of this piece that own their element add at once.
  bool rhsOwnersAdd = false;    // Likewise the rows of the right-hand side beside them.
  PassFindings findings;
  // The rows to which the piece adds sums of its own, and the sums.
  static constexpr int kMostSummedRows = 4;
  int summedRowCount = 0;
  std::array<Equation, kMostSummedRows> summedRows{};
  std::array<Real, kMostSummedRows> rowSums{};
};

}  // namespace orvane::ORVANE_PRECISION
