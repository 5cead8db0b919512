// The LU factors of the diagonal blocks for one sequence of pivots, and the loops that refactor and solve with them.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/matrix/matrix_types.h"
#include "engine/matrix/ordering.h"

namespace orvane {

// Whether the refactorisation and the solve of doubles round each multiply-add once, as the processor allows. Every
// mode then does, so that they give the same bits.
bool FusesMultiplyAdd();

// x - a * b, rounded once when fused. Called from code compiled for multiply-adds, it needs no call.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline Scalar LessProduct(Scalar x, Scalar a, Scalar b) {
  if constexpr (kFused) {
    return __builtin_fma(-a, b, x);
  } else {
    return x - a * b;
  }
}

// What the factorisation needs to know of a real or a complex number.
template <class T>
struct ScalarTraits {
  using Real = T;
  static T Read(const BasicMatrixElement<T>* element) { return element->real; }
  static T Magnitude(T value) { return std::abs(value); }
  static T Square(T value) { return value * value; }
};

template <class T>
struct ScalarTraits<std::complex<T>> {
  using Real = T;
  static std::complex<T> Read(const BasicMatrixElement<T>* element) { return {element->real, element->imag()}; }
  static T Magnitude(std::complex<T> value) { return std::abs(value.real()) + std::abs(value.imag()); }
  static T Square(std::complex<T> value) { return value.real() * value.real() + value.imag() * value.imag(); }
};

template <class Value>
struct SparseColumns : ColumnPattern {
  std::vector<Value> values;

  void Append(int row, Value value) {
    rows.push_back(row);
    values.push_back(value);
  }
};

// x -= factor * (one column of a sparse matrix)
template <class Scalar>
[[gnu::always_inline]] inline void SubtractColumn(const SparseColumns<Scalar>& matrix, int column, Scalar factor,
                                                  Scalar* __restrict x) {
  const int* rows = matrix.rows.data();
  const Scalar* values = matrix.values.data();
  for (int entry = matrix.Begin(column), end = matrix.End(column); entry < end; ++entry) {
    x[rows[entry]] -= values[entry] * factor;
  }
}

// The most columns of L that the loops apply in one sweep over their common rows.
constexpr int kMaxPanelWidth = 8;

// A row of the coupling that at least this many blocks reach takes their products as partial sums (see
// LuFactors::CouplingPartials).
constexpr int kBlocksForPartials = 64;

// Rows and columns are counted in the order of the pivots.
template <class Scalar>
struct LuFactors {
  using Traits = ScalarTraits<Scalar>;
  using Real = typename Traits::Real;
  using Element = BasicMatrixElement<Real>;

  const OrderedPattern* pattern = nullptr;
  std::vector<int> rowEquation;

  SparseColumns<const Element*> blockElements;  // The elements within the diagonal blocks.
  SparseColumns<Scalar> lower;                  // Without its unit diagonal; rows ascend.
  SparseColumns<Scalar> upper;                  // Without the pivots; rows ascend.
  std::vector<Scalar> inversePivots;
  SparseColumns<Scalar> coupling;  // The values above the diagonal blocks, which need no elimination.
  std::vector<const Element*> couplingElements;

  // How many columns of L, from this one on, form a dense triangle with the same rows below it (part of a supernode).
  std::vector<uint8_t> panelWidth;

  // The growth of a factorisation is the sum of the squares of L, or no finite number after a zero pivot. Beyond this
  // limit some pivot has become too small. Every way of refactoring sums the squares of a block in the order of its
  // columns and entries, the columns that a list may take apart from the others, and then the blocks in their order,
  // so that the test comes out the same in each.
  Real growthLimit = 0;
  std::vector<Real> blockGrowth;  // Of the columns that a list may take.
  std::vector<Real> loopGrowth;   // Of the others.
  std::vector<char> listable;     // By column; empty until chosen.
  // The leading columns whose factors are those of the present values, when the last refactorisation stopped short.
  int refactoredColumns = 0;

  // A pivot that no multiplier follows shows no growth when cancellation wears it down to the rounding of its element,
  // as the voltage of two nodes that only a large conductance joins does when what ties them to the rest is lost.
  struct UnguardedPivot {
    int column;
    const Element* element;  // Where the pivot was before the elimination.
  };
  std::vector<UnguardedPivot> unguardedPivots;  // In the order of their columns.
  bool IsResolved(const UnguardedPivot& pivot) const {
    constexpr Real kRounding = 2 * std::numeric_limits<Real>::epsilon();
    const Real element = Traits::Magnitude(Traits::Read(pivot.element));
    return kRounding * element * Traits::Magnitude(inversePivots[pivot.column]) < 1;
  }
  bool PivotsAreResolved() const { return PivotsAreResolved(0, static_cast<int>(unguardedPivots.size())); }
  // Those of unguardedPivots[first, end).
  bool PivotsAreResolved(int first, int end) const {
    for (int pivot = first; pivot < end; ++pivot) {
      if (!IsResolved(unguardedPivots[pivot])) return false;
    }
    return true;
  }

  // A row that many blocks reach through the coupling would take all of their products one after another, on the
  // thread that solves its block and from factors and solutions that the others wrote. It takes instead one partial
  // sum from each of these blocks, which is formed where that block is solved, right after it: the block's products
  // for the row in the order of its columns and entries, starting from zero. The row then adds the partials in the
  // order in which the blocks are solved, from the last to the first. Which rows do so, and what each partial holds,
  // follows from the pattern alone, so every way of solving, on any number of threads, gives the same bits.
  struct CouplingPartials {
    std::vector<int> from;        // By block: its partials are from[block + 1] up to from[block].
    std::vector<int> row;         // Of each partial.
    SparseColumns<int> products;  // Of each partial: the columns, and the places of their values in the coupling.
    ColumnPattern ofRow;          // Of each row, its partials in the order of the solve.
    std::vector<char> grouped;    // Of each entry of the coupling, whether a partial takes it.
    bool Empty() const { return row.empty(); }
    int Of(int row) const { return Empty() ? 0 : ofRow.Count(row); }
  };
  CouplingPartials partials;
  std::vector<Scalar> partialSums;
  // From the pattern of the coupling, once its rows are those of the pivots.
  void PlanPartials();
  // The partials of a block whose solution is in `vector`.
  void FormPartials(int block);

  std::vector<Scalar> column;  // Scratch of the refactorisation, zero between columns.
  std::vector<Scalar> vector;  // The right-hand side before a solve and the solution after it.

  int Size() const { return pattern->size; }
  long FillIns() const;

  // Reads the elements again and returns the growth.
  Real Refactor();
  // Refactors column after column while the growth stays within its limit, as Growth() would sum it: a column that
  // takes it beyond ends the refactorisation, and it and those after it are left out of refactoredColumns. Returns
  // whether every column was refactored.
  bool RefactorWithinLimit();
  // The columns that no list takes, in ascending order. Like RefactorBlocks, it touches only their blocks.
  void RefactorColumns(std::span<const int> columns);
  [[gnu::always_inline]] Real Growth() const {
    Real growth = 0;
    for (size_t block = 0; block < blockGrowth.size(); ++block) growth += blockGrowth[block] + loopGrowth[block];
    return growth;
  }
  void CopyCoupling() {
    for (size_t entry = 0; entry < couplingElements.size(); ++entry) {
      coupling.values[entry] = Traits::Read(couplingElements[entry]);
    }
  }

  // The same for the blocks from `first` up to `end`, which touch nothing of the others'.
  void RefactorBlocks(int first, int end);
  // The given columns, whose sources in U must be refactored, with scratch of the caller's: Size() zeros, which it
  // leaves so. It touches nothing but their factors, and returns the growth of these columns alone.
  Real RefactorColumnsWith(std::span<const int> columns, Scalar* scratch);
  // The same in two steps, for columns of a block whose columns before `from` are refactored. The first takes from
  // each column the products of its sources before `from`, in any order of the columns, and leaves what remains in
  // the column's places in the factors; the second then takes, in the order of the columns, the products of the
  // others, and returns the growth. Each value receives its products in the order that RefactorColumnsWith gives.
  void TakeSourcesBefore(int from, std::span<const int> columns, Scalar* scratch);
  Real RefactorColumnsFrom(int from, std::span<const int> columns, Scalar* scratch);
  // Whether the growth of every column, refactored in any order and summed as `unordered` in any order, is within
  // the limit as Growth() would tell it. Only when the sum lies too near the limit for its roundings to decide, and
  // when the limit is passed, are the blocks summed as Growth() sums them.
  bool GrowthIsWithinLimit(Real unordered);
  // The k-th of n parts of the coupling, which are of equal size.
  void CopyCoupling(size_t part, size_t parts);

  void Solve();
  void SolveTransposed();

  // The rows that the coupling reaches, each with the entries that reach it in the order in which Solve applies them.
  SparseColumns<int> CouplingByRow() const;
  // A block of Solve for itself: what the coupling of later blocks takes from its rows, which must be solved already,
  // and then its own substitution.
  void SolveBlock(int block, const SparseColumns<int>& couplingByRow);
  // The forward substitution of a run of the rows and columns of a block, from `first` up to `end`, in two steps.
  // First its rows take what the coupling of later blocks gives them and then what the columns before the run give
  // them by `lowerByRow`, all of which must be solved already (any rows of the run, at once); then its own columns.
  // The backward substitution likewise: its rows take what the columns after the run give them by `upperByRow`, and
  // then its own columns. The values of the entries that the rows take lie in `gathered`, in the order of the rows.
  void GatherForward(int first, int end, const SparseColumns<int>& lowerByRow, const Scalar* gathered,
                     const SparseColumns<int>& couplingByRow);
  void SubstituteRunForward(int first, int end);
  void GatherBackward(int first, int end, const SparseColumns<int>& upperByRow, const Scalar* gathered);
  void SubstituteRunBackward(int first, int end);
};

}  // namespace orvane
