// What devices remember from one time point to the next: their charges, and whatever else they keep a past of.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/common/fatal_error.h"
#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

// A quantity that is integrated in time. For an inductor `charge` is the flux and `current` the voltage.
struct Charge {
  Real charge;
  Real current;
};

// Where an instance's state record lies in the history. A record that a pass walks over many times can keep a
// narrower `Offset`, to fit in the padding of what lies beside it.
template <class State, class Offset = std::size_t>
struct StateSlot {
  Offset offset = 0;
};

// The state records of all instances, at the time point being solved and at the last accepted ones. They start as
// zeros, and every time point starts as a copy of the one before.
class StateHistory {
 public:
  static constexpr int kDepth = 4;  // The error of a second-order formula shows in four points.

  // Set-up only: references to states do not survive it.
  template <class State, class Offset>
  void Allocate(StateSlot<State, Offset>& slot) {
    static_assert(std::is_trivially_copyable_v<State> && alignof(State) <= alignof(Real));
    if (size_ > std::numeric_limits<Offset>::max()) {
      FatalError("The circuit's states need more than %d bytes\n", std::size_t{std::numeric_limits<Offset>::max()});
    }
    slot.offset = static_cast<Offset>(size_);
    size_ += RecordBytes<State>();
  }
  // What a record takes of a time point, its padding included.
  template <class State>
  static constexpr std::size_t RecordBytes() {
    return (sizeof(State) + alignof(Real) - 1) / alignof(Real) * alignof(Real);
  }

  template <class State, class Offset>
  State& operator[](StateSlot<State, Offset> slot) {
    return *reinterpret_cast<State*>(points_[0] + slot.offset);
  }
  template <class State, class Offset>
  const State& operator[](StateSlot<State, Offset> slot) const {
    return *reinterpret_cast<const State*>(points_[0] + slot.offset);
  }

  // The same record or member, `age` accepted points ago. `present` is a reference into the history, not a copy.
  template <class T>
  T& Previous(T& present, int age = 1) const {
    const std::size_t offset = reinterpret_cast<const std::byte*>(&present) - points_[0];
    assert(offset < size_);
    return *reinterpret_cast<T*>(points_[age] + offset);
  }

  // Makes room for all that was allocated, and zeroes it.
  void Reset();
  // Makes the present point the whole past, as at the start of a transient.
  void FillPast();
  // The present point becomes the newest accepted one.
  void Advance() {
    std::byte* const oldest = points_.back();
    for (int age = kDepth - 1; age > 0; --age) points_[age] = points_[age - 1];
    points_[0] = oldest;
  }
  // Starts the present point, or starts it again, from the newest accepted one. The copy may be cut into parts, which
  // threads may share.
  void RestorePresent(std::size_t part = 0, std::size_t parts = 1) {
    constexpr std::size_t kLine = 64;  // So that threads never write the same cache line.
    const std::size_t lines = (size_ + kLine - 1) / kLine;
    const std::size_t first = lines * part / parts * kLine;
    const std::size_t end = std::min(size_, lines * (part + 1) / parts * kLine);
    if (first < end) std::memcpy(points_[0] + first, points_[1] + first, end - first);
  }

  // Likewise bytes [first, end) of it alone.
  void RestorePresentBytes(std::size_t first, std::size_t end) {
    assert(first <= end && end <= size_);
    std::memcpy(points_[0] + first, points_[1] + first, end - first);
  }

  std::size_t Bytes() const { return size_; }  // Of one time point.

  // For a pass that reads the records of many instances: the points by age, which stay where they are until the
  // points advance or the history is set up again.
  const std::array<std::byte*, kDepth>& Points() const { return points_; }

  using Snapshot = std::vector<std::byte>;
  Snapshot SavePresent() const { return {points_[0], points_[0] + size_}; }
  void RestorePresent(const Snapshot& snapshot);

 private:
  std::size_t size_ = 0;  // Bytes of one time point.
  std::vector<std::byte> storage_;
  std::array<std::byte*, kDepth> points_{};  // By age.
};

// The bytes of a time point that the records of some instances take, as runs [first, end) in any order.
struct StateRuns {
  template <class State, class Offset>
  void Add(StateSlot<State, Offset> slot) {
    runs.push_back({slot.offset, slot.offset + StateHistory::RecordBytes<State>()});
  }

  std::vector<std::pair<std::size_t, std::size_t>> runs;
};

}  // namespace orvane::ORVANE_PRECISION
