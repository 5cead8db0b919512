// The storage of the matrix's elements: fixed addresses, look-up by position, and bulk changes of the values.
#pragma once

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

  Element* Find(MatrixPosition position) const;
  // The position must be new.
  Element* Add(MatrixPosition position);

  void Clear();
  void CopyTo(std::vector<Element>& values) const;
  // Elements beyond the end of `values` become zero.
  void CopyFrom(std::vector<Element>& values);

 private:
  static constexpr size_t kChunkSize = 4096;
  static constexpr int kNone = -1;

  size_t Bucket(MatrixPosition position) const;
  void Link(size_t index);
  template <class Visit>
  void ForEachChunk(Visit visit) const;

  std::vector<std::unique_ptr<Element[]>> chunks_;
  std::vector<MatrixPosition> positions_;
  std::vector<int> firstInBucket_ = std::vector<int>(64, kNone);  // A power of two long.
  std::vector<int> nextInBucket_;
};

}  // namespace orvane
