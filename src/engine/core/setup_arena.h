// Room for the small arrays that devices make once at their set-up and read at every load.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace orvane {

// Hands out arrays one right after another, in the order in which the set-up asks for them, so that a pass of loads,
// which visits the instances in that order, walks them without gaps. Nothing is given back before the circuit goes.
class SetupArena {
 public:
  template <class T>
    requires std::is_trivially_destructible_v<T>
  std::span<T> Make(size_t count) {
    static_assert(alignof(T) <= kChunkAlignment);
    const size_t bytes = count * sizeof(T);
    size_t at = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
    if (chunks_.empty() || at + bytes > chunkBytes_) {
      chunkBytes_ = std::max(kChunkBytes, bytes);
      chunks_.emplace_back(new (std::align_val_t{kChunkAlignment}) std::byte[chunkBytes_]);
      at = 0;
    }
    used_ = at + bytes;
    T* first = reinterpret_cast<T*>(chunks_.back().get() + at);
    for (size_t index = 0; index < count; ++index) new (first + index) T();
    return {first, count};
  }

 private:
  static constexpr size_t kChunkBytes = 64 * 1024;
  static constexpr size_t kChunkAlignment = 64;
  struct Free {
    void operator()(std::byte* chunk) const { ::operator delete[](chunk, std::align_val_t{kChunkAlignment}); }
  };

  std::vector<std::unique_ptr<std::byte[], Free>> chunks_;
  size_t chunkBytes_ = 0;
  size_t used_ = 0;
};

}  // namespace orvane
