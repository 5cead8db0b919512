// Fresh memory costs the program a page fault at the first touch of each of its pages: for a circuit of a million
// elements some 200,000 of them, a fifth of its run. Another core can take them while the program fills the memory.
#pragma once

#include <algorithm>
#include <cstddef>

namespace orvane {

// Has another thread fault in the whole pages of this fresh memory, ahead of the caller who fills it. What lies there
// stays as it is, and a range that has been given back by then is passed over. Smaller ranges, and all where the
// process has one core, are left to the caller.
void FaultInElsewhere(const void* data, size_t bytes);

inline constexpr size_t kLeastBytesFaultedElsewhere = size_t{64} << 10;

// The same for the room that a vector has reserved beyond its elements.
template <class Vector>
void FaultInSpareRoom(const Vector& vector) {
  FaultInElsewhere(vector.data() + vector.size(), (vector.capacity() - vector.size()) * sizeof(*vector.data()));
}

template <class Vector>
[[gnu::noinline]] void DoubleFaultingElsewhere(Vector& vector) {
  vector.reserve(std::max<size_t>(16, 2 * vector.size()));
  FaultInSpareRoom(vector);
}

// Before a push_back: a full vector grows twice as large, as it would, and the new room is faulted in elsewhere.
template <class Vector>
void MakeRoomForOne(Vector& vector) {
  if (vector.size() == vector.capacity()) [[unlikely]] DoubleFaultingElsewhere(vector);
}

}  // namespace orvane
