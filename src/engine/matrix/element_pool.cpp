#include "engine/matrix/element_pool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

#include <emmintrin.h>

#include "foundation/fresh_memory.h"

namespace orvane {

// Bands of diagonals 64 wide are scattered, but neighbours within a band stay neighbours: netlists mostly connect nodes
// of nearby numbers, so the set-up of a large circuit stays in the cache. Along a band the positions take one bucket
// after another, so that a chain's, near its diagonal, meet no others, which would lie elsewhere and miss the cache;
// a dense block still spreads over its bands.
template <class T>
size_t ElementPool<T>::Bucket(MatrixPosition position) const {
  const uint64_t row = position.row;
  const uint64_t column = position.column;
  const uint64_t band = ((column >> 6) - (row >> 6)) * 0x9E3779B97F4A7C15 >> 32;
  return (band + row + 2 * column) & (firstInBucket_.size() - 1);
}

template <class T>
void ElementPool<T>::Link(size_t index, size_t bucket) {
  int& first = firstInBucket_[bucket];
  nextInBucket_[index] = first;
  first = static_cast<int>(index);
}

template <class T>
void ElementPool<T>::BuildIndex() {
  constexpr size_t kFewestBuckets = 64;
  firstInBucket_.assign(std::bit_ceil(std::max(kFewestBuckets, 4 * positions_.size())), kNone);
  // Up to the next index the positions grow without moving: once for four times as many, not twice.
  positions_.reserve(firstInBucket_.size());
  nextInBucket_.reserve(firstInBucket_.size());
  nextInBucket_.resize(positions_.size());
  for (size_t index = 0; index < positions_.size(); ++index) Link(index, Bucket(positions_[index]));
}

template <class T>
void ElementPool<T>::ReleaseIndex() {
  firstInBucket_ = std::vector<int>();
  nextInBucket_ = std::vector<int>();
}

template <class T>
BasicMatrixElement<T>* ElementPool<T>::FindOrAdd(MatrixPosition position) {
  const size_t count = positions_.size();
  if (count >= firstInBucket_.size()) BuildIndex();
  const size_t bucket = Bucket(position);
  for (int index = firstInBucket_[bucket]; index != kNone; index = nextInBucket_[index]) {
    if (positions_[index].row == position.row && positions_[index].column == position.column) return At(index);
  }
  if (count % kChunkSize == 0) [[unlikely]] AddChunk();
  positions_.push_back(position);
  nextInBucket_.push_back(kNone);
  Link(count, bucket);
  return At(count);
}

template <class T>
void ElementPool<T>::AddChunk() {
  static_assert(std::is_trivially_copyable_v<Element> && std::is_trivially_destructible_v<Element>);
  constexpr size_t kMostChunksInSlab = 16;
  if (spareChunks_ == 0) {
    const size_t count = std::clamp<size_t>(chunks_.size(), 1, kMostChunksInSlab);
    auto* slab = static_cast<Element*>(std::calloc(2 * kChunkSize * count, sizeof(Element)));
    if (slab == nullptr) throw std::bad_alloc();
    slabs_.emplace_back(slab);
    spareChunks_ = count;
    chunks_.push_back(slab);
  } else {
    chunks_.push_back(chunks_.back() + 2 * kChunkSize);
  }
  --spareChunks_;
}

template <class T>
template <class Visit>
void ElementPool<T>::ForEachChunk(Visit visit) {
  const size_t count = positions_.size();
  for (size_t first = 0; first < count; first += kChunkSize) {
    visit(std::span(At(first), std::min(kChunkSize, count - first)), first);
  }
}

template <class T>
void ElementPool<T>::Clear() {
  ClearRealParts();
  // Imaginary parts that nothing has written since they were zeroed are zero still.
  if (imaginaryPartsWritten_) {
    ForEachChunk([](std::span<Element> chunk, size_t) { std::fill_n(chunk.data() + kChunkSize, chunk.size(), Element{}); });
  }
  imaginaryPartsWritten_ = true;
}

template <class T>
void ElementPool<T>::ClearRealParts() {
  ForEachChunk([](std::span<Element> chunk, size_t) { std::ranges::fill(chunk, Element{}); });
}

template <class T>
void ElementPool<T>::SaveRealParts() {
  // Filled in order: not cleared first, and first touched by another core.
  saved_.clear();
  saved_.reserve(positions_.size());
  FaultInSpareRoom(saved_);
  ForEachChunk([&](std::span<Element> chunk, size_t) {
    for (const Element& element : chunk) saved_.push_back(element.real);
  });
  // A negative zero is written as it was saved.
  constexpr size_t kMostFixedShare = 32;  // One value in so many.
  fixed_.clear();
  fewFixed_ = false;
  if (saved_.size() <= kChunkSize) return;
  const auto isZero = [](T value) { return value == T(0) && !std::signbit(value); };
  const size_t count = saved_.size() - static_cast<size_t>(std::ranges::count_if(saved_, isZero));
  if (count > saved_.size() / kMostFixedShare) return;
  fixed_.reserve(count);
  for (size_t index = 0; index < saved_.size(); ++index) {
    if (!isZero(saved_[index])) fixed_.push_back({index, saved_[index]});
  }
  fewFixed_ = true;
}

template <class T>
void ElementPool<T>::BeginRestoreInGeneral() {
  if (saved_.size() < positions_.size()) saved_.resize(positions_.size());
  if (!imaginaryPartsWritten_) return;
  ForEachChunk([](std::span<Element> chunk, size_t) { std::fill_n(chunk.data() + kChunkSize, chunk.size(), Element{}); });
  imaginaryPartsWritten_ = false;
}

namespace {

// The real parts of `count` elements of one chunk from `saved`.
template <class T>
void RestoreRun(BasicMatrixElement<T>* element, const T* __restrict saved, size_t count) {
  static_assert(sizeof(BasicMatrixElement<T>) == sizeof(T));
  T* __restrict real = &element->real;
  size_t k = 0;
  if constexpr (std::is_same_v<T, double>) {
    // Four at a time, inline: a small circuit restores its few elements at every iteration, where a call would cost
    // more than the stores.
    for (; k + 4 <= count; k += 4) {
      _mm_storeu_pd(real + k, _mm_loadu_pd(saved + k));
      _mm_storeu_pd(real + k + 2, _mm_loadu_pd(saved + k + 2));
    }
    for (; k < count; ++k) _mm_store_sd(real + k, _mm_load_sd(saved + k));
  } else {
    for (; k < count; ++k) real[k] = saved[k];
  }
}

// The real parts of `count` elements of one chunk become zero.
template <class T>
void ZeroRun(BasicMatrixElement<T>* element, size_t count) {
  T* __restrict real = &element->real;
  size_t k = 0;
  if constexpr (std::is_same_v<T, double>) {
    // Stores of a register, as callgrind counts every byte of a repeated string store as an instruction.
    const __m128d zero = _mm_setzero_pd();
    for (; k + 4 <= count; k += 4) {
      _mm_storeu_pd(real + k, zero);
      _mm_storeu_pd(real + k + 2, zero);
    }
  }
  for (; k < count; ++k) real[k] = T(0);
}

}  // namespace

template <class T>
void ElementPool<T>::RestoreRange(size_t first, size_t end) {
  if (!fewFixed_) {
    while (first < end) {
      const size_t chunkEnd = std::min(end, (first / kChunkSize + 1) * kChunkSize);
      RestoreRun(At(first), &saved_[first], chunkEnd - first);
      first = chunkEnd;
    }
    return;
  }
  auto fixed = std::ranges::lower_bound(fixed_, first, {}, &Fixed::index);
  for (size_t from = first; from < end;) {
    const size_t chunkEnd = std::min(end, (from / kChunkSize + 1) * kChunkSize);
    ZeroRun(At(from), chunkEnd - from);
    from = chunkEnd;
  }
  for (; fixed != fixed_.end() && fixed->index < end; ++fixed) At(fixed->index)->real = fixed->value;
}

template <class T>
void ElementPool<T>::RestorePartInGeneral(size_t part, size_t parts) {
  const size_t count = positions_.size();
  if (parts == 1) return RestoreRange(0, count);
  // Parts of whole cache lines, so that threads never write the same one.
  constexpr size_t kLine = std::max<size_t>(1, 64 / sizeof(Element));
  const size_t lines = (count + kLine - 1) / kLine;
  RestoreRange(std::min(count, lines * part / parts * kLine), std::min(count, lines * (part + 1) / parts * kLine));
}

template class ElementPool<double>;
template class ElementPool<long double>;

}  // namespace orvane
