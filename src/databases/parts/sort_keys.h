// The order of a list that is sorted by clicks on its headings: earlier clicks break the ties of later ones.
#pragma once

#include <algorithm>
#include <vector>

#include "foundation/heap_sort.h"

namespace orvane {

inline int CompareReals(double a, double b) { return (a > b) - (a < b); }

// Items are compared through an overload of CompareByKey(a, b, key).
template <class Key>
class SortKeyOrder {
 public:
  explicit SortKeyOrder(const std::vector<Key>& keys) {
    for (const Key key : keys) keys_.push_back({key});
  }

  // Makes the key the first one, ascending; when it is the first already, turns its direction.
  void Promote(Key key) {
    const auto found = std::ranges::find(keys_, key, &DirectedKey::key);
    if (found == keys_.end()) return;
    found->descending = found == keys_.begin() && !found->descending;
    std::rotate(keys_.begin(), found, found + 1);
  }

  template <class Item>
  int Compare(const Item& a, const Item& b) const {
    for (const auto [key, descending] : keys_) {
      if (const int order = CompareByKey(a, b, key)) return descending ? -order : order;
    }
    return 0;
  }

  template <class Item>
  void Sort(std::vector<Item>& items) const {
    HeapSort(items, [this](const Item& a, const Item& b) { return Compare(a, b); });
  }

 private:
  struct DirectedKey {
    Key key;
    bool descending = false;
  };

  std::vector<DirectedKey> keys_;
};

}  // namespace orvane
