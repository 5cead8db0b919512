// The small matrices with which CPL lines are split into modes and the responses of lines are fitted. The fits lose
// many digits, so both builds of the engine make them in extended precision.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

using Wide = long double;

class SquareMatrix {
 public:
  explicit SquareMatrix(int size) : size_(size), values_(size * size) {}
  static SquareMatrix Identity(int size);

  int size() const { return size_; }
  Wide& operator()(int row, int column) { return values_[row * size_ + column]; }
  Wide operator()(int row, int column) const { return values_[row * size_ + column]; }

  SquareMatrix operator*(const SquareMatrix& other) const;
  SquareMatrix PlusScaled(Wide factor, const SquareMatrix& other) const;
  SquareMatrix Transposed() const;
  // Empty for a singular matrix.
  std::optional<SquareMatrix> Inverse() const;

 private:
  int size_;
  std::vector<Wide> values_;
};

struct EigenSystem {
  std::vector<Wide> values;
  SquareMatrix vectors;  // In columns.
};

// Of a symmetric matrix.
EigenSystem JacobiEigen(SquareMatrix matrix);

}  // namespace orvane::ORVANE_PRECISION
