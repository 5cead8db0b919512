#include "engine/matrix/lu_factors.h"

#include <algorithm>
#include <array>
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

// Forward substitution with a panel of L. Each row below the panel is looked up, read and written once for all its
// columns, which is what makes the dense tail of a mesh affordable.
template <int kWidth, class Scalar>
void ApplyPanel(const SparseColumns<Scalar>& lower, int first, Scalar* __restrict x) {
  Scalar factors[kWidth];
  const Scalar* columns[kWidth];
#pragma GCC unroll 8
  for (int c = 0; c < kWidth; ++c) {
    factors[c] = x[first + c];
    columns[c] = lower.values.data() + lower.Begin(first + c);
#pragma GCC unroll 8
    for (int row = c + 1; row < kWidth; ++row) x[first + row] -= *columns[c]++ * factors[c];
  }
  // Each row takes its products one at a time, in the order of the columns, as a column alone would give them.
  const std::span<const int> rows = lower.Rows(first + kWidth - 1);
  size_t i = 0;
  if constexpr (std::is_same_v<Scalar, double>) {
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
    for (int c = 0; c < kWidth; ++c) value -= columns[c][i] * factors[c];
    x[rows[i]] = value;
  }
}

template <class Scalar>
using PanelRoutine = void (*)(const SparseColumns<Scalar>&, int, Scalar*);

template <class Scalar>
constexpr std::array<PanelRoutine<Scalar>, kMaxPanelWidth> kPanelsByWidth = {
    ApplyPanel<1, Scalar>, ApplyPanel<2, Scalar>, ApplyPanel<3, Scalar>, ApplyPanel<4, Scalar>,
    ApplyPanel<5, Scalar>, ApplyPanel<6, Scalar>, ApplyPanel<7, Scalar>, ApplyPanel<8, Scalar>};
static_assert(kMaxPanelWidth == 8);

// Forward substitution with as many columns of L from `first` as go together, short of `end`. Returns their number.
template <class Scalar>
[[gnu::always_inline]] inline int ApplyLower(const LuFactors<Scalar>& lu, int first, int end, Scalar* x) {
  const int width = std::min<int>(lu.panelWidth[first], end - first);
  if (width == 1) {
    SubtractColumn(lu.lower, first, x[first], x);
  } else {
    kPanelsByWidth<Scalar>[width - 1](lu.lower, first, x);
  }
  return width;
}

// Left-looking elimination: column k of the matrix, less what the earlier columns take from it. Its multipliers add
// to the growth of its block.
template <class Scalar>
[[gnu::always_inline]] inline void RefactorColumn(LuFactors<Scalar>& lu, int k, typename LuFactors<Scalar>::Real& growth) {
  using Traits = ScalarTraits<Scalar>;
  Scalar* x = lu.column.data();
  for (int entry = lu.blockElements.Begin(k); entry < lu.blockElements.End(k); ++entry) {
    x[lu.blockElements.rows[entry]] = Traits::Read(lu.blockElements.values[entry]);
  }
  for (int entry = lu.upper.Begin(k), end = lu.upper.End(k); entry < end;) {
    const int first = lu.upper.rows[entry];
    const int width = ApplyLower(lu, first, k, x);
    for (int row = first; row < first + width; ++row) lu.upper.values[entry++] = std::exchange(x[row], Scalar(0));
  }
  const Scalar inverse = typename Traits::Real(1) / std::exchange(x[k], Scalar(0));
  lu.inversePivots[k] = inverse;
  growth += 0 * Traits::Magnitude(inverse);  // Not a number after a zero pivot.
  for (int entry = lu.lower.Begin(k), end = lu.lower.End(k); entry < end; ++entry) {
    const Scalar multiplier = std::exchange(x[lu.lower.rows[entry]], Scalar(0)) * inverse;
    lu.lower.values[entry] = multiplier;
    growth += Traits::Square(multiplier);
  }
}

}  // namespace

template <class Scalar>
long LuFactors<Scalar>::FillIns() const {
  return static_cast<long>(lower.rows.size() + upper.rows.size() + inversePivots.size() - blockElements.rows.size());
}

template <class Scalar>
auto LuFactors<Scalar>::Refactor() -> Real {
  CopyCoupling();
  const std::vector<int>& blockStart = pattern->blockStart;
  for (size_t block = 0; block + 1 < blockStart.size(); ++block) {
    Real& growth = blockGrowth[block] = 0;
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) RefactorColumn(*this, k, growth);
  }
  return Growth();
}

template <class Scalar>
auto LuFactors<Scalar>::RefactorColumns(std::span<const int> columns) -> Real {
  const std::vector<int>& blockStart = pattern->blockStart;
  size_t block = 0;
  for (const int k : columns) {
    while (blockStart[block + 1] <= k) ++block;
    RefactorColumn(*this, k, blockGrowth[block]);
  }
  return Growth();
}

template <class Scalar>
auto LuFactors<Scalar>::Growth() const -> Real {
  Real growth = 0;
  for (const Real block : blockGrowth) growth += block;
  return growth;
}

template <class Scalar>
void LuFactors<Scalar>::CopyCoupling() {
  for (size_t entry = 0; entry < couplingElements.size(); ++entry) {
    coupling.values[entry] = Traits::Read(couplingElements[entry]);
  }
}

template <class Scalar>
void LuFactors<Scalar>::Solve() {
  Scalar* x = vector.data();
  const std::vector<int>& blockStart = pattern->blockStart;
  for (size_t block = blockStart.size() - 1; block > 0; --block) {
    const int first = blockStart[block - 1];
    const int end = blockStart[block];
    for (int k = first; k < end - 1;) k += ApplyLower(*this, k, end, x);
    for (int k = end - 1; k >= first; --k) {
      x[k] *= inversePivots[k];
      SubtractColumn(upper, k, x[k], x);
    }
    if (coupling.Begin(first) == coupling.Begin(end)) continue;
    for (int k = first; k < end; ++k) SubtractColumn(coupling, k, x[k], x);
  }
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
