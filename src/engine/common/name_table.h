// Numbers distinct names in the order of their arrival. Made for millions of short names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace orvane {

class NameTable {
 public:
  static constexpr int kAbsent = -1;

  struct Entry {
    int index;
    bool isNew;
  };

  // Finds the name, or gives it the next index. Letter case matters.
  Entry Intern(std::string_view name);
  int Find(std::string_view name) const;
  // Makes room for this many names in all, so that the table need not grow before it holds them.
  void Reserve(size_t count);

  // The stored text ends in a null character and stays in place as long as the table lives, also when it is moved.
  std::string_view operator[](int index) const { return names_[index]; }
  int size() const { return static_cast<int>(names_.size()); }

 private:
  struct Slot {
    uint32_t hash = 0;
    int index = kAbsent;
  };

  size_t SlotOf(std::string_view name, uint32_t hash) const;
  std::string_view Store(std::string_view name);
  void Grow() { Rehash(std::max(kFirstSlotCount, 2 * slots_.size())); }
  void Rehash(size_t slotCount);

  static constexpr size_t kFirstSlotCount = 16;

  std::vector<Slot> slots_;
  std::vector<std::string_view> names_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  size_t room_ = 0;
};

}  // namespace orvane
