/*
 * Refactors a sparse matrix in block triangular form into L, U and inverted pivots within its
 * diagonal blocks, and then solves with them. A refactorisation reads the matrix elements column
 * by column through a scratch vector of zeros, takes from each column what earlier columns of its
 * block contribute, and sums the squares of the multipliers as a measure of growth. Solve
 * overwrites lu.vector, going from the last block to the first and carrying each block's results
 * to earlier rows through the coupling entries; SolveTransposed goes the other way. The coupling
 * values must be copied, and the factors refreshed, before a solve. Most routines exist in a plain
 * and a fused form, chosen by the processor, and the forms that work by row, by run or in two
 * steps keep the order of the products.
 */
#include "engine/matrix/lu_factors.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

namespace orvane {
namespace {

using TwoDoubles [[gnu::vector_size(16)]] = double;

// The sum of a column's products with the entries of `x` that its rows name. An empty column gives
// zero. Complex values are multiplied as they are, without conjugation.
template <class Scalar>
Scalar DotColumn(const SparseColumns<Scalar>& matrix, int column, const Scalar* x) {
  Scalar sum = 0;
  for (int entry = matrix.Begin(column); entry < matrix.End(column); ++entry) {
    sum += matrix.values[entry] * x[matrix.rows[entry]];
  }
  return sum;
}

// The factor comes by value, so it stays what it was at the call although `x` is written
// meanwhile. A column must not name a row twice if the rows are to be independent of each other.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void LessColumn(const SparseColumns<Scalar>& matrix, int column, Scalar factor,
                                              Scalar* __restrict x) {
  const int* rows = matrix.rows.data();
  const Scalar* values = matrix.values.data();
  for (int entry = matrix.Begin(column), end = matrix.End(column); entry < end; ++entry) {
    x[rows[entry]] = LessProduct<kFused>(x[rows[entry]], values[entry], factor);
  }
}

// The same from the column's last entry to its first, which gives every row the same product. The backward
// substitution takes the columns of U from last to first, so it then reads their values from the end of the array to
// its start, a stream that the processor fetches ahead, instead of a jump back at every column.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void LessColumnBackwards(const SparseColumns<Scalar>& matrix, int column, Scalar factor,
                                                       Scalar* __restrict x) {
  const int* rows = matrix.rows.data();
  const Scalar* values = matrix.values.data();
  // The index is signed for the sake of the first column: when Begin is 0 the loop ends at -1. An
  // empty column starts below `first` and does nothing.
  for (int entry = matrix.End(column) - 1, first = matrix.Begin(column); entry >= first; --entry) {
    x[rows[entry]] = LessProduct<kFused>(x[rows[entry]], values[entry], factor);
  }
}

// Adds the square of a multiplier. The fused form rounds once, the plain one after the product and
// again after the sum, so sums that are to be compared exactly must come from the same form.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void AddSquare(typename ScalarTraits<Scalar>::Real& growth, Scalar multiplier) {
  if constexpr (kFused) {
    growth = __builtin_fma(multiplier, multiplier, growth);
  } else {
    growth += ScalarTraits<Scalar>::Square(multiplier);
  }
}

// Forward substitution with a panel of L. Each row below the panel is looked up, read and written once for all its
// columns, which is what makes the dense tail of a mesh affordable. Each row takes its products one at a time, in the
// order of the columns, as a column alone would give them.
template <int kWidth, bool kFused, bool kBounded = false, class Scalar>
[[gnu::always_inline]] inline void ApplyPanel(const SparseColumns<Scalar>& lower, int first, Scalar* __restrict x,
                                              int bound = 0) {
  Scalar factors[kWidth];
  const Scalar* columns[kWidth];
#pragma GCC unroll 8
  // Solves the small dense triangle at the top of the panel. Each factor is read only after the
  // columns before it have been taken from it, so this order cannot change. Every column's pointer
  // steps over its values inside the triangle: with a width of 3 they advance by 2, 1 and 0, after
  // which all three stand at the first row below the panel.
  for (int c = 0; c < kWidth; ++c) {
    factors[c] = x[first + c];
    columns[c] = lower.values.data() + lower.Begin(first + c);
#pragma GCC unroll 8
    for (int row = c + 1; row < kWidth; ++row) {
      x[first + row] = LessProduct<kFused>(x[first + row], *columns[c]++, factors[c]);
    }
  }
  // Below the triangle the columns of a panel share one list of rows, which is that of the last
  // column. This also holds for a panel cut short: its last column then lists the columns cut off
  // first, and the earlier ones have the same rows there.
  std::span<const int> rows = lower.Rows(first + kWidth - 1);
  // The rows ascend, so a binary search finds where to stop. The bound applies below the triangle
  // alone: the caller keeps the panel itself short of it.
  if constexpr (kBounded) rows = rows.first(std::ranges::lower_bound(rows, bound) - rows.begin());
  size_t i = 0;
  // Plain doubles go two rows at a time. Each half of the pair takes its products in the order of
  // the columns, as the loop after it does for a single row. Of five rows, two pairs cover four
  // and that loop takes the fifth.
  if constexpr (std::is_same_v<Scalar, double> && !kFused) {
    for (; i + 2 <= rows.size(); i += 2) {
      const auto pair = [&](int c) { return TwoDoubles{columns[c][i], columns[c][i + 1]}; };
      TwoDoubles values = {x[rows[i]], x[rows[i + 1]]};
#pragma GCC unroll 8
      for (int c = 0; c < kWidth; ++c) values -= pair(c) * factors[c];
      x[rows[i]] = values[0];
      x[rows[i + 1]] = values[1];
    }
  }
  for (; i < rows.size(); ++i) {
    Scalar value = x[rows[i]];
#pragma GCC unroll 8
    for (int c = 0; c < kWidth; ++c) value = LessProduct<kFused>(value, columns[c][i], factors[c]);
    x[rows[i]] = value;
  }
}

// The panel routines are reached through tables of pointers, so that the width, known only at run
// time, selects code in which it is a constant.
template <class Scalar>
using PanelRoutine = void (*)(const SparseColumns<Scalar>&, int, Scalar*);

template <int kWidth, class Scalar>
void PlainPanel(const SparseColumns<Scalar>& lower, int first, Scalar* x) {
  ApplyPanel<kWidth, false>(lower, first, x);
}

// The target attribute lets the inlined body use the fma instruction. It may run only where
// FusesMultiplyAdd() is true.
template <int kWidth>
[[gnu::target("fma")]] void FusedPanel(const SparseColumns<double>& lower, int first, double* x) {
  ApplyPanel<kWidth, true>(lower, first, x);
}

// The same for the rows before `bound` alone.
template <class Scalar>
using BoundedPanelRoutine = void (*)(const SparseColumns<Scalar>&, int, Scalar*, int);

template <int kWidth, class Scalar>
void PlainBoundedPanel(const SparseColumns<Scalar>& lower, int first, Scalar* x, int bound) {
  ApplyPanel<kWidth, false, true>(lower, first, x, bound);
}

template <int kWidth>
[[gnu::target("fma")]] void FusedBoundedPanel(const SparseColumns<double>& lower, int first, double* x, int bound) {
  ApplyPanel<kWidth, true, true>(lower, first, x, bound);
}

// The entry for a width is at width - 1. The general table holds the plain routines; the
// specialisation for fused doubles below replaces them.
template <bool kFused, class Scalar>
constexpr std::array<BoundedPanelRoutine<Scalar>, kMaxPanelWidth> kBoundedPanelsByWidth = {
    PlainBoundedPanel<1, Scalar>, PlainBoundedPanel<2, Scalar>, PlainBoundedPanel<3, Scalar>,
    PlainBoundedPanel<4, Scalar>, PlainBoundedPanel<5, Scalar>, PlainBoundedPanel<6, Scalar>,
    PlainBoundedPanel<7, Scalar>, PlainBoundedPanel<8, Scalar>};
template <>
constexpr std::array<BoundedPanelRoutine<double>, kMaxPanelWidth> kBoundedPanelsByWidth<true, double> = {
    FusedBoundedPanel<1>, FusedBoundedPanel<2>, FusedBoundedPanel<3>, FusedBoundedPanel<4>,
    FusedBoundedPanel<5>, FusedBoundedPanel<6>, FusedBoundedPanel<7>, FusedBoundedPanel<8>};

template <bool kFused, class Scalar>
constexpr std::array<PanelRoutine<Scalar>, kMaxPanelWidth> kPanelsByWidth = {
    PlainPanel<1, Scalar>, PlainPanel<2, Scalar>, PlainPanel<3, Scalar>, PlainPanel<4, Scalar>,
    PlainPanel<5, Scalar>, PlainPanel<6, Scalar>, PlainPanel<7, Scalar>, PlainPanel<8, Scalar>};
template <>
constexpr std::array<PanelRoutine<double>, kMaxPanelWidth> kPanelsByWidth<true, double> = {
    FusedPanel<1>, FusedPanel<2>, FusedPanel<3>, FusedPanel<4>,
    FusedPanel<5>, FusedPanel<6>, FusedPanel<7>, FusedPanel<8>};
// The tables are written out by hand. With a larger maximum the entries not listed would be null
// pointers, and a wide panel would call one of them.
static_assert(kMaxPanelWidth == 8);

// Forward substitution with as many columns of L from `first` as go together, short of `end`. Returns their number.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline int ApplyLower(const LuFactors<Scalar>& lu, int first, int end, Scalar* x) {
  // The panel is cut at `end`, so that a column being refactored does not take products from
  // itself or from later columns. With a panel width of 4 and two columns left, the width is 2.
  // The caller must keep `first` below `end`.
  const int width = std::min<int>(lu.panelWidth[first], end - first);
  if (width == 1) {
    LessColumn<kFused>(lu.lower, first, x[first], x);
  } else {
    kPanelsByWidth<kFused, Scalar>[width - 1](lu.lower, first, x);
  }
  return width;
}

// How many columns ahead of the one in hand a refactorisation asks for the elements.
constexpr int kColumnsFetchedAhead = 16;

// The elements of column k into `x`.
template <class Scalar>
[[gnu::always_inline]] inline void ScatterElements(const LuFactors<Scalar>& lu, int k, Scalar* __restrict x) {
  // The loads of the devices, on whatever threads shared them, left the elements in those processors' caches: asked
  // for some columns ahead, they arrive while the columns before them are refactored.
  if (const int ahead = k + kColumnsFetchedAhead; ahead < lu.Size()) {
    // The look-ahead goes by column number, not by place in a list of columns. A pass from column
    // 0 therefore asks for column 16 first, and the columns before that are read without having
    // been asked for.
    for (int entry = lu.blockElements.Begin(ahead); entry < lu.blockElements.End(ahead); ++entry) {
      __builtin_prefetch(lu.blockElements.values[entry]);
    }
  }
  // The values are assigned, not added. Rows of the factors that have no element keep the zero of
  // the scratch, which is the right start for a fill-in.
  for (int entry = lu.blockElements.Begin(k); entry < lu.blockElements.End(k); ++entry) {
    x[lu.blockElements.rows[entry]] = ScalarTraits<Scalar>::Read(lu.blockElements.values[entry]);
  }
}

// What the sources of column k from U's entry `entry` on, and before the column `bound`, take from `x`, keeping
// their values in U. Returns the first entry left.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline int TakeSources(LuFactors<Scalar>& lu, int k, int entry, int bound,
                                              Scalar* __restrict x) {
  // The rows of U ascend, so each source is complete in `x` when its turn comes: whatever the
  // sources before it take from it has been taken.
  for (const int end = lu.upper.End(k); entry < end && lu.upper.rows[entry] < bound;) {
    const int first = lu.upper.rows[entry];
    const int width = ApplyLower<kFused>(lu, first, bound, x);
    // A panel's columns reach each other's rows, so a column of U that has the first row of a
    // panel has the following ones too, and their entries lie side by side. The exchange stores
    // the final value and leaves the scratch zero in one step.
    for (int row = first; row < first + width; ++row) lu.upper.values[entry++] = std::exchange(x[row], Scalar(0));
  }
  return entry;
}

// The pivot of column k and its multipliers, which add to the growth.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void DivideByPivot(LuFactors<Scalar>& lu, int k, Scalar* __restrict x,
                                                 typename LuFactors<Scalar>::Real& growth) {
  using Traits = ScalarTraits<Scalar>;
  // The pivot is inverted once, and the multipliers and the solves then multiply by it. With a
  // pivot of 4, an entry of 2 becomes the multiplier 0.5 and adds 0.25 to the growth.
  const Scalar inverse = typename Traits::Real(1) / std::exchange(x[k], Scalar(0));
  lu.inversePivots[k] = inverse;
  // A zero pivot gives an infinite inverse, and zero times infinity is not a number, which every
  // later addition preserves. A finite inverse adds nothing. So the loop needs no branch for a
  // failed pivot, but whoever tests the growth must treat a value that is not a number as a
  // failure.
  growth += 0 * Traits::Magnitude(inverse);  // Not a number after a zero pivot.
  for (int entry = lu.lower.Begin(k), end = lu.lower.End(k); entry < end; ++entry) {
    const Scalar multiplier = std::exchange(x[lu.lower.rows[entry]], Scalar(0)) * inverse;
    lu.lower.values[entry] = multiplier;
    AddSquare<kFused>(growth, multiplier);
  }
}

// Left-looking elimination: column k of the matrix, less what the earlier columns take from it. `x` is scratch of
// Size() zeros, and is left so. Its multipliers add to the growth of its block.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void RefactorColumn(LuFactors<Scalar>& lu, int k, Scalar* __restrict x,
                                                  typename LuFactors<Scalar>::Real& growth) {
  // The order matters: the sources must have been taken from the whole column before its pivot is
  // inverted, since the multipliers are what is then left below it. The columns that U names as
  // sources must be refactored already.
  ScatterElements(lu, k, x);
  TakeSources<kFused>(lu, k, lu.upper.Begin(k), k, x);
  DivideByPivot<kFused>(lu, k, x, growth);
}

// The same in two steps, split at the column `from`: the first leaves what the sources before it have left of the
// column in its places in the factors, the pivot's in inversePivots, and the second goes on from there. Each value
// takes its products as RefactorColumn gives them, one at a time in the order of the columns.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void TakeSourcesBefore(LuFactors<Scalar>& lu, int k, int from, Scalar* __restrict x) {
  ScatterElements(lu, k, x);
  // The entries of U from `from` on are only parked here, with the earlier sources' products taken
  // off. If U's rows are 2, 5 and 9 and `from` is 6, then rows 2 and 5 are final and row 9 waits
  // for the second step.
  for (int entry = TakeSources<kFused>(lu, k, lu.upper.Begin(k), from, x); entry < lu.upper.End(k); ++entry) {
    lu.upper.values[entry] = std::exchange(x[lu.upper.rows[entry]], Scalar(0));
  }
  // Until TakeSourcesFrom has run, this place holds the pivot so far and not its inverse, so the
  // column can serve neither as a source nor in a solve.
  lu.inversePivots[k] = std::exchange(x[k], Scalar(0));
  for (int entry = lu.lower.Begin(k), end = lu.lower.End(k); entry < end; ++entry) {
    lu.lower.values[entry] = std::exchange(x[lu.lower.rows[entry]], Scalar(0));
  }
}
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void TakeSourcesFrom(LuFactors<Scalar>& lu, int k, int from, Scalar* __restrict x,
                                                   typename LuFactors<Scalar>::Real& growth) {
  const std::span<const int> rows = lu.upper.Rows(k);
  // Finds the entry at which the first step stopped. Both steps must be given the same `from`, or
  // sources would be skipped or taken twice.
  const int next = lu.upper.Begin(k) + static_cast<int>(std::ranges::lower_bound(rows, from) - rows.begin());
  // The parked values go back into the scratch, which must be zero before. The entries of U before
  // `next` are final and stay where they are.
  for (int entry = next; entry < lu.upper.End(k); ++entry) x[lu.upper.rows[entry]] = lu.upper.values[entry];
  x[k] = lu.inversePivots[k];
  for (int entry = lu.lower.Begin(k), end = lu.lower.End(k); entry < end; ++entry) {
    x[lu.lower.rows[entry]] = lu.lower.values[entry];
  }
  TakeSources<kFused>(lu, k, next, k, x);
  DivideByPivot<kFused>(lu, k, x, growth);
}

// The same growth of a column that is refactored already.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void AddGrowth(const LuFactors<Scalar>& lu, int k,
                                             typename LuFactors<Scalar>::Real& growth) {
  growth += 0 * ScalarTraits<Scalar>::Magnitude(lu.inversePivots[k]);  // Not a number after a zero pivot.
  for (int entry = lu.lower.Begin(k), end = lu.lower.End(k); entry < end; ++entry) {
    AddSquare<kFused>(growth, lu.lower.values[entry]);
  }
}

// Each block's growth is kept in two sums: the columns marked listable add to blockGrowth, the
// others to loopGrowth, and without marks all of them count as listed. The columns go through the
// one scratch lu.column, so two calls on the same factors must not overlap.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void RefactorBlocks(LuFactors<Scalar>& lu, int first, int end) {
  using Real = typename LuFactors<Scalar>::Real;
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  for (int block = first; block < end; ++block) {
    Real listed = 0;
    Real looped = 0;
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) {
      RefactorColumn<kFused>(lu, k, lu.column.data(), lu.listable.empty() || lu.listable[k] ? listed : looped);
    }
    lu.blockGrowth[block] = listed;
    lu.loopGrowth[block] = looped;
  }
}

// Returns the column with which the growth passed its limit, or the size. The sum of the blocks so far with the part
// of the block in hand can only grow as columns are added, and at the end of the last block it is Growth().
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline int RefactorWithinLimit(LuFactors<Scalar>& lu) {
  using Real = typename LuFactors<Scalar>::Real;
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  Real before = 0;
  for (size_t block = 0; block + 1 < blockStart.size(); ++block) {
    Real listed = 0;
    Real looped = 0;
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) {
      RefactorColumn<kFused>(lu, k, lu.column.data(), lu.listable.empty() || lu.listable[k] ? listed : looped);
      // Written as a negation so that a sum that is not a number stops here too, as after a zero
      // pivot. With 10 from the blocks before, 3 listed, 1 looped and a limit of 12, the sum of 14
      // stops it. Column k has been overwritten by then, the later columns still hold their former
      // values, and the sums of this block are not stored.
      if (!(before + (listed + looped) <= lu.growthLimit)) return k;
    }
    lu.blockGrowth[block] = listed;
    lu.loopGrowth[block] = looped;
    // The two sums of a block are added to each other first, as in the test above. Another
    // grouping could round differently and move the point at which the limit is passed.
    before += listed + looped;
  }
  return lu.Size();
}

// The growth of every block, as RefactorBlocks sums it, from its refactored columns.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void SumGrowth(LuFactors<Scalar>& lu) {
  using Real = typename LuFactors<Scalar>::Real;
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  for (size_t block = 0; block + 1 < blockStart.size(); ++block) {
    Real listed = 0;
    Real looped = 0;
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) {
      AddGrowth<kFused>(lu, k, lu.listable.empty() || lu.listable[k] ? listed : looped);
    }
    lu.blockGrowth[block] = listed;
    lu.loopGrowth[block] = looped;
  }
}

// Refactors chosen columns and starts the loopGrowth of each block that they touch afresh. The
// columns must ascend: a column of an earlier block would pass the test against `end` and add to
// the wrong sum. Blocks without a column in the list keep their sums.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void RefactorColumns(LuFactors<Scalar>& lu, std::span<const int> columns) {
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  int end = 0;  // Of the block in hand.
  typename LuFactors<Scalar>::Real* growth = nullptr;
  for (const int k : columns) {
    if (k >= end) {
      // The first start above k is the end of k's block. With starts 0, 3 and 7, column 4 finds 7,
      // which is entry 2, so its block is number 1.
      const auto next = std::ranges::upper_bound(blockStart, k);
      end = *next;
      growth = &lu.loopGrowth[next - blockStart.begin() - 1];
      *growth = 0;
    }
    RefactorColumn<kFused>(lu, k, lu.column.data(), *growth);
  }
}

// Writes nothing but the columns' own places in the factors and the caller's scratch, and returns
// the growth instead of storing it. Several lists can be worked on side by side if each has its
// own scratch and the sources of its columns are finished.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline auto RefactorColumnsWith(LuFactors<Scalar>& lu, std::span<const int> columns, Scalar* x) {
  typename LuFactors<Scalar>::Real growth = 0;
  for (const int k : columns) RefactorColumn<kFused>(lu, k, x, growth);
  return growth;
}

// Forward and backward substitution within a diagonal block.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void Substitute(const LuFactors<Scalar>& lu, int first, int end, Scalar* x) {
  // The last column of a block has no rows below it within the block, so the forward pass stops
  // short of it; a block of one column is merely multiplied by its inverted pivot. For L with the
  // multiplier 2, pivots 2 and 3 and 1 in U, the right side (3, 9) becomes (3, 3) here and (1, 1)
  // in the backward pass.
  for (int k = first; k < end - 1;) k += ApplyLower<kFused>(lu, k, end, x);
  for (int k = end - 1; k >= first; --k) {
    // The value must be final before its column of U is taken from the rows above.
    x[k] *= lu.inversePivots[k];
    LessColumnBackwards<kFused>(lu.upper, k, x[k], x);
  }
}

// A row's value with its partials of the coupling added.
template <class Scalar>
[[gnu::always_inline]] inline Scalar AddPartials(const LuFactors<Scalar>& lu, int row, Scalar value) {
  // The partials are added although they stand for products to be subtracted, because FormPartials
  // starts at zero and subtracts. Products of 6 and 4 give a partial of -10, which turns a value
  // of 15 into 5.
  for (const int partial : lu.partials.ofRow.Rows(row)) value += lu.partialSums[partial];
  return value;
}

template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void FormPartials(LuFactors<Scalar>& lu, int block) {
  const typename LuFactors<Scalar>::CouplingPartials& partials = lu.partials;
  const Scalar* x = lu.vector.data();
  const Scalar* values = lu.coupling.values.data();
  // The partials are numbered from the last block to the first, so a block's range begins at the
  // entry of the block after it. With `from` holding 5, 3, 2 and 0, block 2 has partials 0 and 1,
  // block 1 has 2, and block 0 has 3 and 4.
  for (int partial = partials.from[block + 1]; partial < partials.from[block]; ++partial) {
    Scalar sum = 0;
    for (int entry = partials.products.Begin(partial); entry < partials.products.End(partial); ++entry) {
      // For each product, `rows` holds the column whose solution is used and `values` the index of
      // the coupling entry, so the plan stays valid when the coupling values change.
      sum = LessProduct<kFused>(sum, values[partials.products.values[entry]], x[partials.products.rows[entry]]);
    }
    lu.partialSums[partial] = sum;
  }
}

// The solve for a matrix in which some rows are reached by many blocks. Such a row takes one
// finished sum from each of these blocks, while the remaining coupling entries are spread column
// by column as in Solve.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void SolveWithPartials(LuFactors<Scalar>& lu) {
  Scalar* x = lu.vector.data();
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  const int* rows = lu.coupling.rows.data();
  const Scalar* values = lu.coupling.values.data();
  const char* grouped = lu.partials.grouped.data();
  for (size_t block = blockStart.size() - 1; block > 0; --block) {
    const int first = blockStart[block - 1];
    const int end = blockStart[block];
    for (int row = first; row < end; ++row) {
      // The partials must be in before the block is substituted. They are complete by now, as they
      // come from later blocks, which have been solved.
      if (lu.partials.Of(row) != 0) x[row] = AddPartials(lu, row, x[row]);
    }
    Substitute<kFused>(lu, first, end, x);
    // The entries of the coupling lie in the order of the columns, so equal starts mean that the
    // block has none, and hence no partials to form either.
    if (lu.coupling.Begin(first) == lu.coupling.Begin(end)) continue;
    for (int k = first; k < end; ++k) {
      for (int entry = lu.coupling.Begin(k); entry < lu.coupling.End(k); ++entry) {
        // A grouped entry reaches its row through a partial. Taking it here as well would count it
        // twice.
        if (!grouped[entry]) x[rows[entry]] = LessProduct<kFused>(x[rows[entry]], values[entry], x[k]);
      }
    }
    FormPartials<kFused>(lu, static_cast<int>(block) - 1);
  }
}

template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void Solve(LuFactors<Scalar>& lu) {
  if (!lu.partials.Empty()) return SolveWithPartials<kFused>(lu);
  Scalar* x = lu.vector.data();
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  // The coupling entries of a block lie in rows of earlier blocks. When a block's turn comes, its
  // rows have therefore lost all that the later blocks take from them.
  for (size_t block = blockStart.size() - 1; block > 0; --block) {
    const int first = blockStart[block - 1];
    const int end = blockStart[block];
    Substitute<kFused>(lu, first, end, x);
    if (lu.coupling.Begin(first) == lu.coupling.Begin(end)) continue;
    for (int k = first; k < end; ++k) LessColumn<kFused>(lu.coupling, k, x[k], x);
  }
}

// The products of a row that `byRow` names, in its order. `values` are those of its entries, or of the places that
// they name.
template <bool kFused, bool kByPlace, class Scalar>
[[gnu::always_inline]] inline Scalar GatherRow(Scalar value, const Scalar* values, int row,
                                               const SparseColumns<int>& byRow, const Scalar* __restrict x) {
  const int* columns = byRow.rows.data();
  const int* places = byRow.values.data();
  for (int entry = byRow.Begin(row), stop = byRow.End(row); entry < stop; ++entry) {
    // For the coupling the place leads to the value in its original order. For a factor the values
    // have been laid out by row beforehand, in the order of `byRow`, and are read straight
    // through.
    value = LessProduct<kFused>(value, values[kByPlace ? places[entry] : entry], x[columns[entry]]);
  }
  return value;
}

// Pulls into the rows of a run what columns solved earlier take from them; SubstituteRunForward
// then handles the products within the run. The columns that `byRow` and `couplingByRow` name must
// already have their values.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void GatherForward(LuFactors<Scalar>& lu, int first, int end,
                                                 const SparseColumns<int>& byRow, const Scalar* gathered,
                                                 const SparseColumns<int>& couplingByRow) {
  Scalar* x = lu.vector.data();
  for (int row = first; row < end; ++row) {
    const int partials = lu.partials.Of(row);
    if (byRow.Count(row) == 0 && couplingByRow.Count(row) == 0 && partials == 0) continue;
    // Coupling first, then the partials, then L: the order in which Solve lets them act on a row.
    // Changing it could alter the last digits of the result.
    Scalar coupled = GatherRow<kFused, true>(x[row], lu.coupling.values.data(), row, couplingByRow, x);
    if (partials != 0) coupled = AddPartials(lu, row, coupled);
    x[row] = GatherRow<kFused, false>(coupled, gathered, row, byRow, x);
  }
}

// Forward substitution that touches no row from `end` on. Those rows are left to be gathered, so a
// product must not be both gathered and applied here.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void SubstituteRunForward(LuFactors<Scalar>& lu, int first, int end) {
  Scalar* x = lu.vector.data();
  for (int k = first; k < end - 1;) {
    // A panel that reaches past the run is cut, and the columns beyond `end` are left out.
    const int width = std::min<int>(lu.panelWidth[k], end - k);
    if (width == 1) {
      const int* rows = lu.lower.rows.data();
      const Scalar* values = lu.lower.values.data();
      const Scalar factor = x[k];
      // The rows ascend, so the first one at or past `end` finishes the column.
      for (int entry = lu.lower.Begin(k), last = lu.lower.End(k); entry < last && rows[entry] < end; ++entry) {
        x[rows[entry]] = LessProduct<kFused>(x[rows[entry]], values[entry], factor);
      }
    } else {
      kBoundedPanelsByWidth<kFused, Scalar>[width - 1](lu.lower, k, x, end);
    }
    k += width;
  }
}

// The counterpart for U: the rows of the run take the products of later columns, whose values must
// be final, before SubstituteRunBackward finishes them.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void GatherBackward(LuFactors<Scalar>& lu, int first, int end,
                                                  const SparseColumns<int>& byRow, const Scalar* gathered) {
  Scalar* x = lu.vector.data();
  for (int row = first; row < end; ++row) {
    if (byRow.Count(row) != 0) x[row] = GatherRow<kFused, false>(x[row], gathered, row, byRow, x);
  }
}

template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void SubstituteRunBackward(LuFactors<Scalar>& lu, int first, int end) {
  Scalar* x = lu.vector.data();
  const int* rows = lu.upper.rows.data();
  const Scalar* values = lu.upper.values.data();
  for (int k = end - 1; k >= first; --k) {
    const Scalar factor = x[k] *= lu.inversePivots[k];
    // Goes up from the bottom of the column and stops at the first row above the run. Those rows
    // are not written here.
    for (int entry = lu.upper.End(k) - 1, begin = lu.upper.Begin(k); entry >= begin && rows[entry] >= first; --entry) {
      x[rows[entry]] = LessProduct<kFused>(x[rows[entry]], values[entry], factor);
    }
  }
}

// Solves one block by pulling the coupling products into its rows, where Solve pushes them out. It
// writes only the block's own part of the vector and its own partials, so blocks that do not
// depend on each other may be solved at the same time. The blocks that its rows draw on must be
// finished, with their partials formed.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void SolveBlock(LuFactors<Scalar>& lu, int block, const SparseColumns<int>& byRow) {
  Scalar* x = lu.vector.data();
  const int first = lu.pattern->blockStart[block];
  const int end = lu.pattern->blockStart[block + 1];
  for (int row = first; row < end; ++row) {
    Scalar value = x[row];
    for (int entry = byRow.Begin(row); entry < byRow.End(row); ++entry) {
      value = LessProduct<kFused>(value, lu.coupling.values[byRow.values[entry]], x[byRow.rows[entry]]);
    }
    x[row] = lu.partials.Of(row) != 0 ? AddPartials(lu, row, value) : value;
  }
  Substitute<kFused>(lu, first, end, x);
  // The grouped entries are absent from the coupling by row, so the rows of earlier blocks get
  // these products through the partials alone.
  if (!lu.partials.Empty()) FormPartials<kFused>(lu, block);
}

// The fused forms, compiled for processors that have the instruction.
[[gnu::target("fma")]] void FusedRefactorBlocks(LuFactors<double>& lu, int first, int end) {
  RefactorBlocks<true>(lu, first, end);
}
[[gnu::target("fma")]] void FusedRefactorColumns(LuFactors<double>& lu, std::span<const int> columns) {
  RefactorColumns<true>(lu, columns);
}
[[gnu::target("fma")]] double FusedRefactorColumnsWith(LuFactors<double>& lu, std::span<const int> columns, double* x) {
  return RefactorColumnsWith<true>(lu, columns, x);
}
[[gnu::target("fma")]] void FusedTakeSourcesBefore(LuFactors<double>& lu, int from, std::span<const int> columns,
                                                    double* x) {
  for (const int k : columns) TakeSourcesBefore<true>(lu, k, from, x);
}
[[gnu::target("fma")]] double FusedRefactorColumnsFrom(LuFactors<double>& lu, int from, std::span<const int> columns,
                                                       double* x) {
  double growth = 0;
  for (const int k : columns) TakeSourcesFrom<true>(lu, k, from, x, growth);
  return growth;
}
[[gnu::target("fma")]] int FusedRefactorWithinLimit(LuFactors<double>& lu) { return RefactorWithinLimit<true>(lu); }
[[gnu::target("fma")]] void FusedSumGrowth(LuFactors<double>& lu) { SumGrowth<true>(lu); }
[[gnu::target("fma")]] void FusedSolve(LuFactors<double>& lu) { Solve<true>(lu); }
[[gnu::target("fma")]] void FusedFormPartials(LuFactors<double>& lu, int block) { FormPartials<true>(lu, block); }
[[gnu::target("fma")]] void FusedSolveBlock(LuFactors<double>& lu, int block, const SparseColumns<int>& byRow) {
  SolveBlock<true>(lu, block, byRow);
}
[[gnu::target("fma")]] void FusedGatherForward(LuFactors<double>& lu, int first, int end,
                                               const SparseColumns<int>& byRow, const double* gathered,
                                               const SparseColumns<int>& couplingByRow) {
  GatherForward<true>(lu, first, end, byRow, gathered, couplingByRow);
}
[[gnu::target("fma")]] void FusedSubstituteRunForward(LuFactors<double>& lu, int first, int end) {
  SubstituteRunForward<true>(lu, first, end);
}
[[gnu::target("fma")]] void FusedGatherBackward(LuFactors<double>& lu, int first, int end,
                                                const SparseColumns<int>& byRow, const double* gathered) {
  GatherBackward<true>(lu, first, end, byRow, gathered);
}
[[gnu::target("fma")]] void FusedSubstituteRunBackward(LuFactors<double>& lu, int first, int end) {
  SubstituteRunBackward<true>(lu, first, end);
}

// Only double has fused forms. The other scalar types use the plain code on every processor.
template <class Scalar>
constexpr bool kMayFuse = std::is_same_v<Scalar, double>;

}  // namespace

// Asked once and then kept, so all routines make the same choice throughout a run and their
// results can be compared digit by digit. AVX is tested as well because the fma instructions work
// on its registers.
bool FusesMultiplyAdd() {
  static const bool fuses = __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
  return fuses;
}

// Places in the factors without an element of the matrix behind them. Three entries in L, three in
// U and three pivots for seven elements make two fill-ins.
template <class Scalar>
long LuFactors<Scalar>::FillIns() const {
  return static_cast<long>(lower.rows.size() + upper.rows.size() + inversePivots.size() - blockElements.rows.size());
}

// Goes through all columns whatever the growth, so the caller has to judge the value returned,
// which is not a number after a zero pivot.
template <class Scalar>
auto LuFactors<Scalar>::Refactor() -> Real {
  refactoredColumns = Size();
  CopyCoupling();
  RefactorBlocks(0, static_cast<int>(blockGrowth.size()));
  return Growth();
}

// Returns false if the growth passed its limit or became not a number. refactoredColumns is then
// the column at which it stopped, and the factors are a mixture of new and former columns, unfit
// for a solve.
template <class Scalar>
bool LuFactors<Scalar>::RefactorWithinLimit() {
  CopyCoupling();
  if (kMayFuse<Scalar> && FusesMultiplyAdd()) {
    // The inner test is made at compile time because the fused function accepts factors of doubles
    // only; without it the other types would not compile.
    if constexpr (kMayFuse<Scalar>) refactoredColumns = FusedRefactorWithinLimit(*this);
  } else {
    refactoredColumns = orvane::RefactorWithinLimit<false>(*this);
  }
  return refactoredColumns == Size();
}

template <class Scalar>
void LuFactors<Scalar>::RefactorBlocks(int first, int end) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedRefactorBlocks(*this, first, end);
  }
  orvane::RefactorBlocks<false>(*this, first, end);
}

// `scratch` must have Size() zeros and is zero again afterwards. The columns before `from` that
// these columns draw on must be finished, but those from `from` on need not be.
template <class Scalar>
void LuFactors<Scalar>::TakeSourcesBefore(int from, std::span<const int> columns, Scalar* scratch) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedTakeSourcesBefore(*this, from, columns, scratch);
  }
  for (const int k : columns) orvane::TakeSourcesBefore<false>(*this, k, from, scratch);
}

// Completes what TakeSourcesBefore began. The columns are taken in the order given, so one that
// serves as a source for another must come before it.
template <class Scalar>
auto LuFactors<Scalar>::RefactorColumnsFrom(int from, std::span<const int> columns, Scalar* scratch) -> Real {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedRefactorColumnsFrom(*this, from, columns, scratch);
  }
  Real growth = 0;
  for (const int k : columns) orvane::TakeSourcesFrom<false>(*this, k, from, scratch, growth);
  return growth;
}

template <class Scalar>
auto LuFactors<Scalar>::RefactorColumnsWith(std::span<const int> columns, Scalar* scratch) -> Real {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedRefactorColumnsWith(*this, columns, scratch);
  }
  return orvane::RefactorColumnsWith<false>(*this, columns, scratch);
}

// Decides as the ordered sum would, but mostly without forming it: `unordered` is the same growth
// added up in some other order. When it is clearly below the limit, blockGrowth and loopGrowth are
// left as they were; otherwise they are summed again from the factors.
template <class Scalar>
bool LuFactors<Scalar>::GrowthIsWithinLimit(Real unordered) {
  // Both sums are within n roundings of the exact sum of their non-negative terms, n being the number of additions.
  const Real additions = static_cast<Real>(lower.rows.size() + Size() + 2 * blockGrowth.size());
  // The margin covers the rounding of both sums. With 1000 additions of doubles and a sum of 1e6
  // it is about 9e-7, so only a sum that close to the limit, or beyond it, needs the ordered one.
  const Real margin = 4 * additions * std::numeric_limits<Real>::epsilon() * unordered;
  if (std::isfinite(unordered) && unordered + margin < growthLimit) return true;
  if (kMayFuse<Scalar> && FusesMultiplyAdd()) {
    if constexpr (kMayFuse<Scalar>) FusedSumGrowth(*this);
  } else {
    orvane::SumGrowth<false>(*this);
  }
  // False as well for a growth that is not a number, since a comparison with one fails.
  return Growth() <= growthLimit;
}

template <class Scalar>
void LuFactors<Scalar>::RefactorColumns(std::span<const int> columns) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedRefactorColumns(*this, columns);
  }
  orvane::RefactorColumns<false>(*this, columns);
}

template <class Scalar>
void LuFactors<Scalar>::CopyCoupling(size_t part, size_t parts) {
  const size_t entries = couplingElements.size();
  // The bounds of neighbouring parts come from the same division, so each entry falls into exactly
  // one part. Ten entries in three parts are split as 0 to 3, 3 to 6 and 6 to 10, each without its
  // end.
  for (size_t entry = entries * part / parts; entry < entries * (part + 1) / parts; ++entry) {
    coupling.values[entry] = Traits::Read(couplingElements[entry]);
  }
}

template <class Scalar>
void LuFactors<Scalar>::Solve() {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedSolve(*this);
  }
  orvane::Solve<false>(*this);
}

// The coupling entries sorted by row, for the solves that gather. In the result `start` counts by
// row, `rows` holds column numbers and `values` holds indices into coupling.values. It depends on
// which entries are grouped, so it must be built after PlanPartials and again whenever that plan
// changes.
template <class Scalar>
SparseColumns<int> LuFactors<Scalar>::CouplingByRow() const {
  SparseColumns<int> byRow;
  byRow.start.assign(Size() + 1, 0);
  for (size_t entry = 0; entry < coupling.rows.size(); ++entry) {
    if (partials.Empty() || !partials.grouped[entry]) ++byRow.start[coupling.rows[entry] + 1];
  }
  // Turns counts into starts: rows with 2, 0 and 1 entries begin at 0, 2 and 2, and the end is 3.
  for (int row = 0; row < Size(); ++row) byRow.start[row + 1] += byRow.start[row];
  byRow.rows.resize(byRow.start.back());
  byRow.values.resize(byRow.start.back());
  std::vector<int> next(byRow.start.begin(), byRow.start.end() - 1);
  const std::vector<int>& blockStart = pattern->blockStart;
  // Visits the blocks from last to first and the columns of each in ascending order, as Solve
  // does. Each row then gathers its products in the order in which Solve would subtract them.
  for (size_t block = blockStart.size() - 1; block > 0; --block) {
    for (int k = blockStart[block - 1]; k < blockStart[block]; ++k) {
      for (int entry = coupling.Begin(k); entry < coupling.End(k); ++entry) {
        if (!partials.Empty() && partials.grouped[entry]) continue;
        const int place = next[coupling.rows[entry]]++;
        byRow.rows[place] = k;
        byRow.values[place] = entry;
      }
    }
  }
  return byRow;
}

// Chooses the rows that at least kBlocksForPartials blocks reach, and gives each of them one
// partial for every such block. It uses only the pattern of the coupling, not its values. If no
// row qualifies the plan stays empty, and Solve takes its simpler path.
template <class Scalar>
void LuFactors<Scalar>::PlanPartials() {
  partials = {};
  partialSums.clear();
  const std::vector<int>& blockStart = pattern->blockStart;
  const int blocks = static_cast<int>(blockStart.size()) - 1;
  if (blocks < kBlocksForPartials) return;
  // How many blocks reach each row.
  std::vector<int> reach(Size(), 0);
  std::vector<int> lastBlock(Size(), -1);
  for (int block = 0; block < blocks; ++block) {
    for (int entry = coupling.Begin(blockStart[block]); entry < coupling.Begin(blockStart[block + 1]); ++entry) {
      const int row = coupling.rows[entry];
      // Counts a block once for each row, however many of its columns reach it. Since the blocks
      // are visited in turn, remembering the last one is enough.
      if (std::exchange(lastBlock[row], block) != block) ++reach[row];
    }
  }
  if (std::ranges::none_of(reach, [](int count) { return count >= kBlocksForPartials; })) return;
  partials.grouped.assign(coupling.rows.size(), 0);
  partials.from.assign(blocks + 1, 0);
  std::vector<int> partialOf(Size(), -1);               // In the block in hand.
  std::vector<std::vector<std::pair<int, int>>> taken;  // Of each partial of the block in hand.
  // From last to first, as the blocks are solved. The partials of a row thereby get ascending
  // numbers in the order in which they become ready.
  for (int block = blocks - 1; block >= 0; --block) {
    const int firstPartial = static_cast<int>(partials.row.size());
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) {
      for (int entry = coupling.Begin(k); entry < coupling.End(k); ++entry) {
        const int row = coupling.rows[entry];
        // The choice is made for a whole row: either all its coupling entries are grouped or none
        // is.
        if (reach[row] < kBlocksForPartials) continue;
        partials.grouped[entry] = 1;
        // A number below firstPartial, or -1, was left by a later block or by nobody, so the row
        // needs a new partial. This saves clearing the array for each block.
        if (partialOf[row] < firstPartial) {
          partialOf[row] = static_cast<int>(partials.row.size());
          partials.row.push_back(row);
          taken.emplace_back();
        }
        taken[partialOf[row] - firstPartial].emplace_back(k, entry);
      }
    }
    // The columns of a block name their rows in turn, but the products of a partial must be stored
    // together. They are therefore collected for each partial first and then written out one after
    // the other.
    for (const auto& products : taken) {
      for (const auto& [k, entry] : products) partials.products.Append(k, entry);
      partials.products.CloseColumn();
    }
    taken.clear();
    partials.from[block] = static_cast<int>(partials.row.size());
  }
  partials.ofRow.start.assign(Size() + 1, 0);
  // Sorts the partials by row with the same counting as in CouplingByRow. Those of one row keep
  // ascending numbers, so AddPartials adds them from the last block to the first.
  for (const int row : partials.row) ++partials.ofRow.start[row + 1];
  for (int row = 0; row < Size(); ++row) partials.ofRow.start[row + 1] += partials.ofRow.start[row];
  partials.ofRow.rows.resize(partials.row.size());
  std::vector<int> next(partials.ofRow.start.begin(), partials.ofRow.start.end() - 1);
  for (size_t partial = 0; partial < partials.row.size(); ++partial) {
    partials.ofRow.rows[next[partials.row[partial]]++] = static_cast<int>(partial);
  }
  partialSums.assign(partials.row.size(), Scalar(0));
}

template <class Scalar>
void LuFactors<Scalar>::FormPartials(int block) {
  // Without a plan the ranges in partials.from are not filled, so the loop must not be reached.
  if (partials.Empty()) return;
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedFormPartials(*this, block);
  }
  orvane::FormPartials<false>(*this, block);
}

template <class Scalar>
void LuFactors<Scalar>::SolveBlock(int block, const SparseColumns<int>& couplingByRow) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedSolveBlock(*this, block, couplingByRow);
  }
  orvane::SolveBlock<false>(*this, block, couplingByRow);
}

// `gathered` must hold the values of L in the order of the entries of `lowerByRow`, and must be
// laid out anew after a refactorisation.
template <class Scalar>
void LuFactors<Scalar>::GatherForward(int first, int end, const SparseColumns<int>& lowerByRow, const Scalar* gathered,
                                      const SparseColumns<int>& couplingByRow) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedGatherForward(*this, first, end, lowerByRow, gathered, couplingByRow);
  }
  orvane::GatherForward<false>(*this, first, end, lowerByRow, gathered, couplingByRow);
}

template <class Scalar>
void LuFactors<Scalar>::SubstituteRunForward(int first, int end) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedSubstituteRunForward(*this, first, end);
  }
  orvane::SubstituteRunForward<false>(*this, first, end);
}

template <class Scalar>
void LuFactors<Scalar>::GatherBackward(int first, int end, const SparseColumns<int>& upperByRow,
                                       const Scalar* gathered) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedGatherBackward(*this, first, end, upperByRow, gathered);
  }
  orvane::GatherBackward<false>(*this, first, end, upperByRow, gathered);
}

template <class Scalar>
void LuFactors<Scalar>::SubstituteRunBackward(int first, int end) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedSubstituteRunBackward(*this, first, end);
  }
  orvane::SubstituteRunBackward<false>(*this, first, end);
}

// Solves with the transpose of the matrix, so each column serves as a row and nothing has to be
// rearranged. The partials play no part here, and the products are not fused.
template <class Scalar>
void LuFactors<Scalar>::SolveTransposed() {
  Scalar* x = vector.data();
  const std::vector<int>& blockStart = pattern->blockStart;
  for (size_t block = 1; block < blockStart.size(); ++block) {
    const int first = blockStart[block - 1];
    const int end = blockStart[block];
    for (int k = first; k < end; ++k) {
      // Forward with the transpose of U: the coupling reaches rows of earlier blocks, which are
      // finished, and U reaches earlier rows of this block. For the multiplier 2, pivots 2 and 3
      // and 1 in U, the right side (6, 6) becomes (3, 1).
      x[k] = (x[k] - DotColumn(coupling, k, x) - DotColumn(upper, k, x)) * inversePivots[k];
    }
    // Backward with the transpose of L, whose diagonal of ones needs no division. The example ends
    // as (1, 1), since 3 less 2 times 1 is 1. This must wait until the forward pass is through the
    // block, because that pass needs the values before this change.
    for (int k = end - 1; k >= first; --k) x[k] -= DotColumn(lower, k, x);
  }
}

// The member templates are defined in this source file, so other files can link only with the
// scalar types listed here.
template struct LuFactors<double>;
template struct LuFactors<long double>;
template struct LuFactors<std::complex<double>>;
template struct LuFactors<std::complex<long double>>;

}  // namespace orvane
