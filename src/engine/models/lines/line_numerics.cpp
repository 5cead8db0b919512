/*
 * Dense matrix arithmetic, a Gauss-Jordan inverse and a Jacobi eigenvalue solver for symmetric
 * matrices. The solver sweeps over the pairs above the diagonal, turning the matrix and a basis
 * that starts as the identity by the same angles, until a whole sweep turns nothing. The diagonal
 * then holds the eigenvalues and the basis their vectors. Operands of one operation must have the
 * same size.
 */
#include "engine/models/lines/line_numerics.h"

#include <utility>

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kMostSweeps = 50;
constexpr Wide kRounding = 16 * std::numeric_limits<Wide>::epsilon();

void TurnColumns(SquareMatrix& matrix, int p, int q, Wide cosine, Wide sine) {
  for (int row = 0; row < matrix.size(); ++row) {
    // Both new columns need the old value at p, so it is kept before being overwritten.
    const Wide atP = std::exchange(matrix(row, p), cosine * matrix(row, p) - sine * matrix(row, q));
    matrix(row, q) = sine * atP + cosine * matrix(row, q);
  }
}

// Clears the element (p, q) by a turn of at most 45°. False when it was clear already.
bool Rotate(SquareMatrix& matrix, SquareMatrix& basis, int p, int q) {
  // Relative to the diagonal, so the scale of the matrix does not matter. An element of exactly 0
  // stops here too, which keeps 0/0 out of the angle.
  if (std::abs(matrix(p, q)) <= kRounding * (std::abs(matrix(p, p)) + std::abs(matrix(q, q)))) return false;
  // Equal diagonal elements divide to ±infinity, whose arctangent still gives 45°: 2, 1, 1, 2
  // turns into a diagonal of 1 and 3.
  const Wide angle = std::atan(2 * matrix(p, q) / (matrix(q, q) - matrix(p, p))) / 2;
  const Wide cosine = std::cos(angle);
  const Wide sine = std::sin(angle);
  TurnColumns(basis, p, q, cosine, sine);
  TurnColumns(matrix, p, q, cosine, sine);
  // By symmetry, turning the columns of the transpose turns the rows, which completes the
  // two-sided product.
  matrix = matrix.Transposed();
  TurnColumns(matrix, p, q, cosine, sine);
  return true;
}

}  // namespace

SquareMatrix SquareMatrix::Identity(int size) {
  SquareMatrix identity(size);
  for (int i = 0; i < size; ++i) identity(i, i) = 1;
  return identity;
}

SquareMatrix SquareMatrix::operator*(const SquareMatrix& other) const {
  SquareMatrix product(size_);
  for (int i = 0; i < size_; ++i) {
    for (int j = 0; j < size_; ++j) {
      for (int k = 0; k < size_; ++k) product(i, j) += (*this)(i, k) * other(k, j);
    }
  }
  return product;
}

SquareMatrix SquareMatrix::PlusScaled(Wide factor, const SquareMatrix& other) const {
  SquareMatrix sum = *this;
  for (size_t i = 0; i < values_.size(); ++i) sum.values_[i] += factor * other.values_[i];
  return sum;
}

SquareMatrix SquareMatrix::Transposed() const {
  SquareMatrix transposed(size_);
  for (int i = 0; i < size_; ++i) {
    for (int j = 0; j < size_; ++j) transposed(j, i) = (*this)(i, j);
  }
  return transposed;
}

std::optional<SquareMatrix> SquareMatrix::Inverse() const {
  SquareMatrix work = *this;
  SquareMatrix inverse = Identity(size_);
  for (int step = 0; step < size_; ++step) {
    int pivotRow = step;
    for (int row = step + 1; row < size_; ++row) {
      if (std::abs(work(row, step)) > std::abs(work(pivotRow, step))) pivotRow = row;
    }
    const Wide pivot = work(pivotRow, step);
    // Rejects zero, subnormal, infinite and NaN pivots alike.
    if (!std::isnormal(pivot)) return std::nullopt;

    for (SquareMatrix* half : {&work, &inverse}) {
      for (int j = 0; j < size_; ++j) {
        std::swap((*half)(step, j), (*half)(pivotRow, j));
        (*half)(step, j) /= pivot;
      }
    }
    for (int row = 0; row < size_; ++row) {
      // Read before the loop below clears that element; 0 keeps the pivot row itself.
      const Wide factor = row == step ? 0 : work(row, step);
      for (int j = 0; j < size_; ++j) {
        work(row, j) -= factor * work(step, j);
        inverse(row, j) -= factor * inverse(step, j);
      }
    }
  }
  return inverse;
}

EigenSystem JacobiEigen(SquareMatrix matrix) {
  SquareMatrix basis = SquareMatrix::Identity(matrix.size());
  bool turned = true;
  for (int sweep = 0; turned && sweep < kMostSweeps; ++sweep) {
    turned = false;
    for (int p = 0; p < matrix.size(); ++p) {
      for (int q = p + 1; q < matrix.size(); ++q) turned |= Rotate(matrix, basis, p, q);
    }
  }
  EigenSystem system{{}, std::move(basis)};
  // Unsorted: value i belongs to column i of the basis.
  for (int i = 0; i < matrix.size(); ++i) system.values.push_back(matrix(i, i));
  return system;
}

}  // namespace orvane::ORVANE_PRECISION
