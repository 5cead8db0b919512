#include "engine/matrix/element_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvane {

// Tiles of 64 by 64 positions are scattered, but neighbours within a tile stay neighbours: netlists mostly connect
// nodes of nearby numbers, so the set-up of a large circuit stays in the cache.
template <class T>
size_t ElementPool<T>::Bucket(MatrixPosition position) const {
  const uint64_t row = position.row;
  const uint64_t column = position.column;
  const uint64_t tile = ((row >> 6) * 0x9E3779B97F4A7C15 + (column >> 6) * 0xC2B2AE3D27D4EB4F) >> 32;
  return (tile + row + 2 * column) & (firstInBucket_.size() - 1);
}

template <class T>
void ElementPool<T>::Link(size_t index) {
  int& first = firstInBucket_[Bucket(positions_[index])];
  nextInBucket_[index] = first;
  first = static_cast<int>(index);
}

template <class T>
BasicMatrixElement<T>* ElementPool<T>::Find(MatrixPosition position) const {
  for (int index = firstInBucket_[Bucket(position)]; index != kNone; index = nextInBucket_[index]) {
    if (positions_[index].row == position.row && positions_[index].column == position.column) return At(index);
  }
  return nullptr;
}

template <class T>
BasicMatrixElement<T>* ElementPool<T>::Add(MatrixPosition position) {
  const size_t index = positions_.size();
  if (index % kChunkSize == 0) chunks_.push_back(std::make_unique<Element[]>(kChunkSize));
  if (index == firstInBucket_.size()) {
    firstInBucket_.assign(4 * index, kNone);
    for (size_t earlier = 0; earlier < index; ++earlier) Link(earlier);
  }
  positions_.push_back(position);
  nextInBucket_.push_back(kNone);
  Link(index);
  return At(index);
}

template <class T>
template <class Visit>
void ElementPool<T>::ForEachChunk(Visit visit) const {
  const size_t count = positions_.size();
  for (size_t first = 0; first < count; first += kChunkSize) {
    visit(static_cast<void*>(At(first)), first, std::min(kChunkSize, count - first) * sizeof(Element));
  }
}

template <class T>
void ElementPool<T>::Clear() {
  ForEachChunk([](void* chunk, size_t, size_t bytes) { std::memset(chunk, 0, bytes); });
}

template <class T>
void ElementPool<T>::CopyTo(std::vector<Element>& values) const {
  values.resize(positions_.size());
  ForEachChunk([&](void* chunk, size_t first, size_t bytes) { std::memcpy(&values[first], chunk, bytes); });
}

template <class T>
void ElementPool<T>::CopyFrom(std::vector<Element>& values) {
  if (values.size() < positions_.size()) values.resize(positions_.size());
  ForEachChunk([&](void* chunk, size_t first, size_t bytes) { std::memcpy(chunk, &values[first], bytes); });
}

template class ElementPool<double>;
template class ElementPool<long double>;

}  // namespace orvane
