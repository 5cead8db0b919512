#include "engine/matrix/lu_factors.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

namespace orvane {
namespace {

using TwoDoubles [[gnu::vector_size(16)]] = double;

template <class Scalar>
Scalar DotColumn(const SparseColumns<Scalar>& matrix, int column, const Scalar* x) {
  Scalar sum = 0;
  for (int entry = matrix.Begin(column); entry < matrix.End(column); ++entry) {
    sum += matrix.values[entry] * x[matrix.rows[entry]];
  }
  return sum;
}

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
  for (int entry = matrix.End(column) - 1, first = matrix.Begin(column); entry >= first; --entry) {
    x[rows[entry]] = LessProduct<kFused>(x[rows[entry]], values[entry], factor);
  }
}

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
struct LowerPanel {
  template <class Scalar>
  using Factors = SparseColumns<Scalar>;
  template <int kWidth, bool kFused, class Scalar>
  [[gnu::always_inline]] static void Apply(const SparseColumns<Scalar>& lower, int first, Scalar* __restrict x) {
    Scalar factors[kWidth];
    const Scalar* columns[kWidth];
#pragma GCC unroll 8
    for (int c = 0; c < kWidth; ++c) {
      factors[c] = x[first + c];
      columns[c] = lower.values.data() + lower.Begin(first + c);
#pragma GCC unroll 8
      for (int row = c + 1; row < kWidth; ++row) {
        x[first + row] = LessProduct<kFused>(x[first + row], *columns[c]++, factors[c]);
      }
    }
    const std::span<const int> rows = lower.Rows(first + kWidth - 1);
    size_t i = 0;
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
};

// A kernel for each width from 1 to kMaxPanelWidth, in a table: Kernel::Apply<kWidth, kFused>(factors, first, x),
// the fused forms compiled for processors that have the instruction.
template <class Kernel, int kWidth, class Scalar>
void PlainRoutine(const typename Kernel::template Factors<Scalar>& factors, int first, Scalar* x) {
  Kernel::template Apply<kWidth, false>(factors, first, x);
}

template <class Kernel, int kWidth>
[[gnu::target("fma")]] void FusedRoutine(const typename Kernel::template Factors<double>& factors, int first,
                                         double* x) {
  Kernel::template Apply<kWidth, true>(factors, first, x);
}

template <class Kernel, bool kFused, class Scalar>
constexpr auto RoutinesByWidth() {
  using Routine = void (*)(const typename Kernel::template Factors<Scalar>&, int, Scalar*);
  return []<int... kWidths>(std::integer_sequence<int, kWidths...>) {
    if constexpr (kFused) {
      return std::array<Routine, kMaxPanelWidth>{&FusedRoutine<Kernel, kWidths + 1>...};
    } else {
      return std::array<Routine, kMaxPanelWidth>{&PlainRoutine<Kernel, kWidths + 1, Scalar>...};
    }
  }
  (std::make_integer_sequence<int, kMaxPanelWidth>{});
}

template <bool kFused, class Scalar>
constexpr auto kPanelsByWidth = RoutinesByWidth<LowerPanel, kFused, Scalar>();

// Forward substitution with as many columns of L from `first` as go together, short of `end`. Returns their number.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline int ApplyLower(const LuFactors<Scalar>& lu, int first, int end, Scalar* x) {
  const int width = std::min<int>(lu.panelWidth[first], end - first);
  if (width == 1) {
    LessColumn<kFused>(lu.lower, first, x[first], x);
  } else {
    kPanelsByWidth<kFused, Scalar>[width - 1](lu.lower, first, x);
  }
  return width;
}

// Left-looking elimination: column k of the matrix, less what the earlier columns take from it. `x` is scratch of
// Size() zeros, and is left so. Its multipliers add to the growth of its block.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void RefactorColumn(LuFactors<Scalar>& lu, int k, Scalar* __restrict x,
                                                  typename LuFactors<Scalar>::Real& growth) {
  using Traits = ScalarTraits<Scalar>;
  for (int entry = lu.blockElements.Begin(k); entry < lu.blockElements.End(k); ++entry) {
    x[lu.blockElements.rows[entry]] = Traits::Read(lu.blockElements.values[entry]);
  }
  for (int entry = lu.upper.Begin(k), end = lu.upper.End(k); entry < end;) {
    const int first = lu.upper.rows[entry];
    const int width = ApplyLower<kFused>(lu, first, k, x);
    for (int row = first; row < first + width; ++row) lu.upper.values[entry++] = std::exchange(x[row], Scalar(0));
  }
  const Scalar inverse = typename Traits::Real(1) / std::exchange(x[k], Scalar(0));
  lu.inversePivots[k] = inverse;
  growth += 0 * Traits::Magnitude(inverse);  // Not a number after a zero pivot.
  for (int entry = lu.lower.Begin(k), end = lu.lower.End(k); entry < end; ++entry) {
    const Scalar multiplier = std::exchange(x[lu.lower.rows[entry]], Scalar(0)) * inverse;
    lu.lower.values[entry] = multiplier;
    AddSquare<kFused>(growth, multiplier);
  }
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
      if (!(before + (listed + looped) <= lu.growthLimit)) return k;
    }
    lu.blockGrowth[block] = listed;
    lu.loopGrowth[block] = looped;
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

template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void RefactorColumns(LuFactors<Scalar>& lu, std::span<const int> columns) {
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  int end = 0;  // Of the block in hand.
  typename LuFactors<Scalar>::Real* growth = nullptr;
  for (const int k : columns) {
    if (k >= end) {
      const auto next = std::ranges::upper_bound(blockStart, k);
      end = *next;
      growth = &lu.loopGrowth[next - blockStart.begin() - 1];
      *growth = 0;
    }
    RefactorColumn<kFused>(lu, k, lu.column.data(), *growth);
  }
}

template <bool kFused, class Scalar>
[[gnu::always_inline]] inline auto RefactorColumnsWith(LuFactors<Scalar>& lu, std::span<const int> columns, Scalar* x) {
  typename LuFactors<Scalar>::Real growth = 0;
  for (const int k : columns) RefactorColumn<kFused>(lu, k, x, growth);
  return growth;
}

// Forward and backward substitution within a diagonal block.
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void Substitute(const LuFactors<Scalar>& lu, int first, int end, Scalar* x) {
  for (int k = first; k < end - 1;) k += ApplyLower<kFused>(lu, k, end, x);
  for (int k = end - 1; k >= first; --k) {
    x[k] *= lu.inversePivots[k];
    LessColumnBackwards<kFused>(lu.upper, k, x[k], x);
  }
}

// Backward substitution with the rows from `first` of U by rows, which have the same columns beyond the last of them.
// Each row's value stays in a register and takes its products one at a time, from its last column down, as the
// columns of U would give them.
struct UpperRows {
  template <class Scalar>
  using Factors = LuFactors<Scalar>;
  template <int kWidth, bool kFused, class Scalar>
  [[gnu::always_inline]] static void Apply(const LuFactors<Scalar>& lu, int first, Scalar* __restrict x) {
    const SparseColumns<Scalar>& upper = lu.upperByRows;
    const int* columns = upper.rows.data() + upper.Begin(first + kWidth - 1);
    const int common = upper.Count(first + kWidth - 1);
    Scalar values[kWidth];
    const Scalar* rows[kWidth];
#pragma GCC unroll 8
    for (int c = 0; c < kWidth; ++c) {
      values[c] = x[first + c];
      rows[c] = upper.values.data() + upper.Begin(first + c);
    }
    for (int i = 0; i < common; ++i) {
      const Scalar solved = x[columns[i]];
#pragma GCC unroll 8
      for (int c = 0; c < kWidth; ++c) values[c] = LessProduct<kFused>(values[c], rows[c][i], solved);
    }
    // Then the triangle of the rows themselves: row c takes the rows after it, the last first.
#pragma GCC unroll 8
    for (int c = kWidth - 1; c >= 0; --c) {
#pragma GCC unroll 8
      for (int d = kWidth - 1; d > c; --d) {
        values[c] = LessProduct<kFused>(values[c], rows[c][common + kWidth - 1 - d], x[first + d]);
      }
      x[first + c] = values[c] * lu.inversePivots[first + c];
    }
  }
};

template <bool kFused, class Scalar>
constexpr auto kUpperRowsByWidth = RoutinesByWidth<UpperRows, kFused, Scalar>();

// The same with U by rows (see LuFactors::SolveByRows).
template <bool kFused, class Scalar>
[[gnu::always_inline]] inline void SubstituteByRows(const LuFactors<Scalar>& lu, int first, int end, Scalar* x) {
  for (int k = first; k < end - 1;) k += ApplyLower<kFused>(lu, k, end, x);
  for (int k = end; k > first;) {
    const int width = lu.upperRowPanelEnd[k - 1];
    if (width == 0) {
      --k;
      x[k] *= lu.inversePivots[k];
      LessColumnBackwards<kFused>(lu.upperAlone, k, x[k], x);
      continue;
    }
    k -= width;
    kUpperRowsByWidth<kFused, Scalar>[width - 1](lu, k, x);
    for (int row = k + width - 1; row >= k; --row) LessColumnBackwards<kFused>(lu.upperAlone, row, x[row], x);
  }
}

template <bool kFused, bool kByRows, class Scalar>
[[gnu::always_inline]] inline void Solve(LuFactors<Scalar>& lu) {
  Scalar* x = lu.vector.data();
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  for (size_t block = blockStart.size() - 1; block > 0; --block) {
    const int first = blockStart[block - 1];
    const int end = blockStart[block];
    if constexpr (kByRows) {
      SubstituteByRows<kFused>(lu, first, end, x);
    } else {
      Substitute<kFused>(lu, first, end, x);
    }
    if (lu.coupling.Begin(first) == lu.coupling.Begin(end)) continue;
    for (int k = first; k < end; ++k) LessColumn<kFused>(lu.coupling, k, x[k], x);
  }
}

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
    x[row] = value;
  }
  Substitute<kFused>(lu, first, end, x);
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
[[gnu::target("fma")]] int FusedRefactorWithinLimit(LuFactors<double>& lu) { return RefactorWithinLimit<true>(lu); }
[[gnu::target("fma")]] void FusedSumGrowth(LuFactors<double>& lu) { SumGrowth<true>(lu); }
[[gnu::target("fma")]] void FusedSolve(LuFactors<double>& lu) { Solve<true, false>(lu); }
[[gnu::target("fma")]] void FusedSolveByRows(LuFactors<double>& lu) { Solve<true, true>(lu); }
[[gnu::target("fma")]] void FusedSolveBlock(LuFactors<double>& lu, int block, const SparseColumns<int>& byRow) {
  SolveBlock<true>(lu, block, byRow);
}

template <class Scalar>
constexpr bool kMayFuse = std::is_same_v<Scalar, double>;

}  // namespace

bool FusesMultiplyAdd() {
  static const bool fuses = __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
  return fuses;
}

template <class Scalar>
long LuFactors<Scalar>::FillIns() const {
  return static_cast<long>(lower.rows.size() + upper.rows.size() + inversePivots.size() - blockElements.rows.size());
}

template <class Scalar>
auto LuFactors<Scalar>::Refactor() -> Real {
  refactoredColumns = Size();
  CopyCoupling();
  RefactorBlocks(0, static_cast<int>(blockGrowth.size()));
  return Growth();
}

template <class Scalar>
bool LuFactors<Scalar>::RefactorWithinLimit() {
  CopyCoupling();
  if (kMayFuse<Scalar> && FusesMultiplyAdd()) {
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

template <class Scalar>
auto LuFactors<Scalar>::RefactorColumnsWith(std::span<const int> columns, Scalar* scratch) -> Real {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedRefactorColumnsWith(*this, columns, scratch);
  }
  return orvane::RefactorColumnsWith<false>(*this, columns, scratch);
}

template <class Scalar>
bool LuFactors<Scalar>::GrowthIsWithinLimit(Real unordered) {
  // Both sums are within n roundings of the exact sum of their non-negative terms, n being the number of additions.
  const Real additions = static_cast<Real>(lower.rows.size() + Size() + 2 * blockGrowth.size());
  const Real margin = 4 * additions * std::numeric_limits<Real>::epsilon() * unordered;
  if (std::isfinite(unordered) && unordered + margin < growthLimit) return true;
  if (kMayFuse<Scalar> && FusesMultiplyAdd()) {
    if constexpr (kMayFuse<Scalar>) FusedSumGrowth(*this);
  } else {
    orvane::SumGrowth<false>(*this);
  }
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
  for (size_t entry = entries * part / parts; entry < entries * (part + 1) / parts; ++entry) {
    coupling.values[entry] = Traits::Read(couplingElements[entry]);
  }
}

template <class Scalar>
void LuFactors<Scalar>::Solve() {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedSolve(*this);
  }
  orvane::Solve<false, false>(*this);
}

template <class Scalar>
bool LuFactors<Scalar>::MakeUpperByRows() {
  const int size = Size();
  // Every row of U with its columns descending, and the entry of `upper` of each.
  ColumnPattern all;
  all.start.assign(size + 1, 0);
  for (const int row : upper.rows) ++all.start[row + 1];
  for (int row = 0; row < size; ++row) all.start[row + 1] += all.start[row];
  all.rows.resize(upper.rows.size());
  std::vector<int> entryOf(upper.rows.size());
  std::vector<int> next(all.start.begin(), all.start.end() - 1);
  for (int k = size - 1; k >= 0; --k) {
    for (int entry = upper.Begin(k); entry < upper.End(k); ++entry) {
      const int place = next[upper.rows[entry]]++;
      all.rows[place] = k;
      entryOf[place] = entry;
    }
  }
  // Row k goes with the row after it when it has that row's columns and then that row itself. From the end of each
  // block, the rows are cut into panels of as many as go together, and those of fewer than kLeastRowsTogether rows
  // stay alone.
  std::vector<uint8_t> together(size, 1);
  for (int k = 1; k < size; ++k) {
    const std::span<const int> columns = all.Rows(k - 1);
    if (!columns.empty() && columns.back() == k && std::ranges::equal(columns.first(columns.size() - 1), all.Rows(k))) {
      together[k] = static_cast<uint8_t>(std::min(together[k - 1] + 1, kMaxPanelWidth));
    }
  }
  upperRowPanelEnd.assign(size, 0);
  size_t byRows = 0;
  const std::vector<int>& blockStart = pattern->blockStart;
  for (size_t block = 0; block + 1 < blockStart.size(); ++block) {
    for (int k = blockStart[block + 1]; k > blockStart[block];) {
      const int width = std::min<int>(together[k - 1], k - blockStart[block]);
      k -= width;
      if (width < kLeastRowsTogether) continue;
      upperRowPanelEnd[k + width - 1] = static_cast<uint8_t>(width);
      byRows += all.start[k + width] - all.start[k];
    }
  }
  if (2 * byRows < upper.rows.size()) {
    upperRowPanelEnd = {};
    return false;
  }
  std::vector<char> inPanel(size, 0);
  for (int k = 0; k < size; ++k) {
    for (int row = k - upperRowPanelEnd[k] + 1; row <= k && upperRowPanelEnd[k] > 0; ++row) inPanel[row] = 1;
  }
  upperByRows = {};
  upperByRowsEntry.clear();
  for (int row = 0; row < size; ++row) {
    for (int place = all.Begin(row); place < all.End(row) && inPanel[row]; ++place) {
      upperByRows.Append(all.rows[place], 0);
      upperByRowsEntry.push_back(entryOf[place]);
    }
    upperByRows.CloseColumn();
  }
  upperAlone = {};
  upperAloneEntry.clear();
  for (int k = 0; k < size; ++k) {
    for (int entry = upper.Begin(k); entry < upper.End(k); ++entry) {
      if (inPanel[upper.rows[entry]]) continue;
      upperAlone.Append(upper.rows[entry], 0);
      upperAloneEntry.push_back(entry);
    }
    upperAlone.CloseColumn();
  }
  return true;
}

template <class Scalar>
void LuFactors<Scalar>::CopyUpperByRows() {
  const Scalar* from = upper.values.data();
  const auto copy = [&](const std::vector<int>& entries, std::vector<Scalar>& values) {
    const int* entry = entries.data();
    Scalar* to = values.data();
    for (size_t place = 0, end = entries.size(); place < end; ++place) to[place] = from[entry[place]];
  };
  copy(upperByRowsEntry, upperByRows.values);
  copy(upperAloneEntry, upperAlone.values);
}

template <class Scalar>
void LuFactors<Scalar>::SolveByRows() {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedSolveByRows(*this);
  }
  orvane::Solve<false, true>(*this);
}

template <class Scalar>
SparseColumns<int> LuFactors<Scalar>::CouplingByRow() const {
  SparseColumns<int> byRow;
  byRow.start.assign(Size() + 1, 0);
  for (const int row : coupling.rows) ++byRow.start[row + 1];
  for (int row = 0; row < Size(); ++row) byRow.start[row + 1] += byRow.start[row];
  byRow.rows.resize(coupling.rows.size());
  byRow.values.resize(coupling.rows.size());
  std::vector<int> next(byRow.start.begin(), byRow.start.end() - 1);
  const std::vector<int>& blockStart = pattern->blockStart;
  for (size_t block = blockStart.size() - 1; block > 0; --block) {
    for (int k = blockStart[block - 1]; k < blockStart[block]; ++k) {
      for (int entry = coupling.Begin(k); entry < coupling.End(k); ++entry) {
        const int place = next[coupling.rows[entry]]++;
        byRow.rows[place] = k;
        byRow.values[place] = entry;
      }
    }
  }
  return byRow;
}

template <class Scalar>
void LuFactors<Scalar>::SolveBlock(int block, const SparseColumns<int>& couplingByRow) {
  if constexpr (kMayFuse<Scalar>) {
    if (FusesMultiplyAdd()) return FusedSolveBlock(*this, block, couplingByRow);
  }
  orvane::SolveBlock<false>(*this, block, couplingByRow);
}

template <class Scalar>
void LuFactors<Scalar>::SolveTransposed() {
  Scalar* x = vector.data();
  const std::vector<int>& blockStart = pattern->blockStart;
  for (size_t block = 1; block < blockStart.size(); ++block) {
    const int first = blockStart[block - 1];
    const int end = blockStart[block];
    for (int k = first; k < end; ++k) {
      x[k] = (x[k] - DotColumn(coupling, k, x) - DotColumn(upper, k, x)) * inversePivots[k];
    }
    for (int k = end - 1; k >= first; --k) x[k] -= DotColumn(lower, k, x);
  }
}

template struct LuFactors<double>;
template struct LuFactors<long double>;
template struct LuFactors<std::complex<double>>;
template struct LuFactors<std::complex<long double>>;

}  // namespace orvane
