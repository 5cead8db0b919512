// The sort for lists that a user sees or a file stores: it is not stable, but its order of ties is fixed.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

namespace orvane {

// Sorts ascending. compare(a, b) is negative when `a` belongs before `b`.
template <typename Items, typename Compare>
void HeapSort(Items&& items, Compare compare) {
  const auto siftDown = [&](auto item, size_t hole, size_t end) {
    for (size_t child = 2 * hole + 1; child < end; child = 2 * hole + 1) {
      if (child + 1 < end && compare(items[child], items[child + 1]) < 0) ++child;
      if (!(compare(item, items[child]) < 0)) break;
      items[hole] = std::move(items[child]);
      hole = child;
    }
    items[hole] = std::move(item);
  };

  const size_t count = std::size(items);
  for (size_t parent = count / 2; parent-- > 0;) siftDown(std::move(items[parent]), parent, count);
  for (size_t end = count; end-- > 1;) siftDown(std::exchange(items[end], std::move(items[0])), 0, end);
}

}  // namespace orvane
