// The storage of the matrix's elements: fixed addresses, look-up by position, and bulk changes of the values.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/matrix/matrix_types.h"

namespace orvane {

template <class T>
class ElementPool {
 public:
  using Element = BasicMatrixElement<T>;

  // Elements are numbered in the order of their creation.
  Element* At(size_t index) const { return &chunks_[index / kChunkSize][index % kChunkSize]; }
  const std::vector<MatrixPosition>& Positions() const { return positions_; }

  Element* FindOrAdd(MatrixPosition position);
  // Frees the memory of the look-up, which FindOrAdd builds again if it is needed after all.
  void ReleaseIndex();

  // Both parts of every element become zero. Imaginary parts may be written after this.
  void Clear();
  // The real parts alone, for the real analyses, which never write the imaginary ones.
  void ClearRealParts();
  void SaveRealParts();
  // The imaginary parts become zero, and so do the elements that were added since. Only the small-signal analyses
  // write imaginary parts, into a cleared pool, so these are zeroed only after a Clear.
  void RestoreRealParts() {
    BeginRestore();
    RestorePart(0, 1);
  }
  // The same cut into parts, which threads may share: BeginRestore once (it zeroes the imaginary parts, where they may
  // have been written), then
  // RestorePart for each part. Mostly there is nothing to begin, and a small circuit's pool of one chunk is copied at
  // once: the calls would cost more than that.
  void BeginRestore() {
    if (saved_.size() < positions_.size() || imaginaryPartsWritten_) [[unlikely]]
      BeginRestoreInGeneral();
  }
  void RestorePart(size_t part, size_t parts) {
    const size_t count = positions_.size();
    if (parts == 1 && count <= kChunkSize) {
      if (count > 0) std::memcpy(static_cast<void*>(At(0)), saved_.data(), count * sizeof(T));
      return;
    }
    RestorePartInGeneral(part, parts);
  }
  // The real parts of the elements numbered from `first` to `end`, after BeginRestore.
  void RestoreRange(size_t first, size_t end);

 private:
  // A chunk holds the real parts of so many elements, and then their imaginary parts.
  static constexpr size_t kChunkSize = Element::kImagDistance;
  static constexpr int kNone = -1;

  void BeginRestoreInGeneral();
  void RestorePartInGeneral(size_t part, size_t parts);
  size_t Bucket(MatrixPosition position) const;
  void Link(size_t index, size_t bucket);
  void BuildIndex();
  void AddChunk();
  template <class Visit>
  void ForEachChunk(Visit visit);

  // Chunks come zeroed from the allocator, which need not write fresh memory for that: the imaginary halves, which the
  // real analyses never read, then stay untouched. A large pool takes them in slabs of several, which the allocator maps
  // afresh.
  struct FreeSlab {
    void operator()(Element* slab) const { std::free(slab); }
  };
  std::vector<Element*> chunks_;
  std::vector<std::unique_ptr<Element[], FreeSlab>> slabs_;
  size_t spareChunks_ = 0;  // Beyond the last chunk, in the last slab.
  std::vector<MatrixPosition> positions_;
  std::vector<int> firstInBucket_;  // A power of two long.
  std::vector<int> nextInBucket_;
  std::vector<T> saved_;
  // Where few saved values are other than zero, as when only sources stamp fixed values, a restore of a pool larger
  // than a chunk zeroes the real parts and writes these alone, by index in ascending order, instead of reading all of
  // saved_ again.
  struct Fixed {
    size_t index;
    T value;
  };
  std::vector<Fixed> fixed_;
  bool fewFixed_ = false;
  bool imaginaryPartsWritten_ = false;  // Since they were last zeroed: a Clear came, after which they may have been.
};

}  // namespace orvane
