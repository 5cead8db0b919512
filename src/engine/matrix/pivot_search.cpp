#include "engine/matrix/pivot_search.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace orvane {
namespace {

constexpr int kNone = -1;

// A pivot is kept until it is this much smaller than `pivrel` would accept anew, so that values which hover about the
// threshold do not cause a search at every iteration.
constexpr double kPivotHysteresis = 1e3;

// Left-looking sparse LU (Gilbert and Peierls) with threshold pivoting and symmetric pruning. While it runs, L and the
// coupling hold the rows of the ordered pattern; Finish renumbers them by their pivots.
template <class Scalar>
class PivotSearch {
 public:
  using Traits = ScalarTraits<Scalar>;
  using Real = typename Traits::Real;

  PivotSearch(const OrderedPattern& pattern, const ElementPool<Real>& elements, const MatrixOptions& options,
              LuFactors<Scalar>& lu)
      : pattern_(pattern),
        elements_(elements),
        pivtol_(options.pivtol),
        pivrel_(std::clamp(options.pivrel, 1e-30, 1.0)),
        lu_(lu),
        columnOfRow_(pattern.size, kNone),
        proposedRow_(pattern.size),
        rowLength_(pattern.size),
        visitedIn_(pattern.size, kNone),
        prunedEnd_(pattern.size, kNone) {
    std::iota(proposedRow_.begin(), proposedRow_.end(), 0);
    proposedColumn_ = proposedRow_;
    for (const int row : pattern.rows) ++rowLength_[row];
    ResetFactors();
  }

  std::optional<MatrixPosition> Run() {
    for (size_t block = 1; block < pattern_.blockStart.size(); ++block) {
      const int first = pattern_.blockStart[block - 1];
      for (int k = first; k < pattern_.blockStart[block]; ++k) {
        ScatterColumn(k, first);
        Eliminate();
        const int pivotRow = ChoosePivot(k);
        if (pivotRow == kNone) return MatrixPosition{pattern_.rowEquation[proposedRow_[k]], pattern_.columnEquation[k]};
        StoreColumn(k, pivotRow);
        Prune(k, pivotRow);
      }
    }
    Finish();
    return std::nullopt;
  }

 private:
  struct Visit {
    int row;
    int nextEntry;
  };

  void ResetFactors() {
    lu_ = {};
    lu_.pattern = &pattern_;
    lu_.column.resize(pattern_.size);
    lu_.inversePivots.resize(pattern_.size);
    lu_.rowEquation.resize(pattern_.size);
    const auto reserve = [&](auto& columns, size_t entries) {
      columns.start.reserve(pattern_.size + 1);
      columns.rows.reserve(entries);
      columns.values.reserve(entries);
    };
    reserve(lu_.blockElements, pattern_.rows.size());
    reserve(lu_.lower, pattern_.rows.size());
    reserve(lu_.upper, pattern_.rows.size());
    reserve(lu_.coupling, 0);
  }

  // Puts column k into the scratch column, and finds the rows that its elimination will touch.
  void ScatterColumn(int k, int blockStart) {
    pivotedRows_.clear();
    candidates_.clear();
    for (int entry = pattern_.Begin(k); entry < pattern_.End(k); ++entry) {
      const int row = pattern_.rows[entry];
      const auto* element = elements_.At(pattern_.elements[entry]);
      if (row < blockStart) {
        lu_.coupling.Append(row, Traits::Read(element));
        lu_.couplingElements.push_back(element);
      } else {
        lu_.blockElements.Append(row, element);
        lu_.column[row] = Traits::Read(element);
        FollowFill(k, row);
      }
    }
    lu_.coupling.CloseColumn();
    lu_.blockElements.CloseColumn();
  }

  // A depth-first search through L: a row that is a pivot already spreads to the rows of its column.
  void FollowFill(int k, int startRow) {
    const auto reach = [&](int row) {
      if (std::exchange(visitedIn_[row], k) == k) return;
      if (columnOfRow_[row] == kNone) {
        candidates_.push_back(row);
      } else {
        path_.push_back({row, lu_.lower.Begin(columnOfRow_[row])});
      }
    };
    reach(startRow);
    while (!path_.empty()) {
      Visit& visit = path_.back();
      const int column = columnOfRow_[visit.row];
      const int end = prunedEnd_[column] == kNone ? lu_.lower.End(column) : prunedEnd_[column];
      if (visit.nextEntry < end) {
        reach(lu_.lower.rows[visit.nextEntry++]);
      } else {
        pivotedRows_.push_back(visit.row);
        path_.pop_back();
      }
    }
  }

  void Eliminate() {
    Scalar* x = lu_.column.data();
    for (auto row = pivotedRows_.rbegin(); row != pivotedRows_.rend(); ++row) {
      const int column = columnOfRow_[*row];
      const Scalar factor = std::exchange(x[*row], Scalar(0));
      lu_.upper.Append(column, factor);
      SubtractColumn(lu_.lower, column, factor, x);
    }
    lu_.upper.CloseColumn();
  }

  Real Magnitude(int row) const { return Traits::Magnitude(lu_.column[row]); }

  // The proposed row when it is large enough, since the ordering counted on it; else the shortest row that is.
  int ChoosePivot(int k) const {
    int best = kNone;
    for (const int row : candidates_) {
      if (!std::isfinite(Magnitude(row))) return kNone;
      if (best == kNone || Magnitude(row) > Magnitude(best)) best = row;
    }
    if (best == kNone || Magnitude(best) < std::numeric_limits<Real>::min()) return kNone;
    // What cancellation leaves of a large element is no pivot at any size: the unknown that it would decide is not in
    // the stamped numbers.
    if (IsRoundingResidue(k, best)) return kNone;
    if (Magnitude(best) <= pivtol_) return best;

    const Real least = std::max({pivrel_ * Magnitude(best), pivtol_, std::numeric_limits<Real>::min()});
    if (Magnitude(proposedRow_[k]) >= least) return proposedRow_[k];
    const auto merit = [&](int row) { return std::pair(-rowLength_[row], Magnitude(row)); };
    for (const int row : candidates_) {
      if (Magnitude(row) >= least && merit(row) > merit(best)) best = row;
    }
    return best;
  }

  // Tells a tiny conductance, which is a sound pivot, from what rounding leaves of terms that cancel.
  bool IsRoundingResidue(int k, int row) const {
    const auto& elements = lu_.blockElements;
    for (int entry = elements.Begin(k); entry < elements.End(k); ++entry) {
      if (elements.rows[entry] != row) continue;
      const Real original = Traits::Magnitude(Traits::Read(elements.values[entry]));
      return Magnitude(row) <= 2 * std::numeric_limits<Real>::epsilon() * original;
    }
    return false;
  }

  void StoreColumn(int k, int pivotRow) {
    // The column that was to have this row gets the one that is passed over here.
    const int deprived = proposedColumn_[pivotRow];
    proposedRow_[deprived] = proposedRow_[k];
    proposedColumn_[proposedRow_[k]] = deprived;
    columnOfRow_[pivotRow] = k;
    lu_.rowEquation[k] = pattern_.rowEquation[pivotRow];

    const Scalar inverse = Real(1) / std::exchange(lu_.column[pivotRow], Scalar(0));
    lu_.inversePivots[k] = inverse;
    for (const int row : candidates_) {
      if (row != pivotRow) lu_.lower.Append(row, std::exchange(lu_.column[row], Scalar(0)) * inverse);
    }
    lu_.lower.CloseColumn();
  }

  // Where both U(j, k) and L(k, j) exist, later searches reach the unpivoted rows of column j through column k.
  void Prune(int k, int pivotRow) {
    auto& lower = lu_.lower;
    for (const int column : lu_.upper.Rows(k)) {
      if (prunedEnd_[column] != kNone) continue;
      const std::span<const int> rows = lower.Rows(column);
      if (std::ranges::find(rows, pivotRow) == rows.end()) continue;
      int kept = lower.Begin(column);
      for (int entry = kept; entry < lower.End(column); ++entry) {
        if (columnOfRow_[lower.rows[entry]] == kNone) continue;
        std::swap(lower.rows[entry], lower.rows[kept]);
        std::swap(lower.values[entry], lower.values[kept]);
        ++kept;
      }
      prunedEnd_[column] = kept;
    }
  }

  void Finish() {
    for (std::vector<int>* rows : {&lu_.lower.rows, &lu_.coupling.rows, &lu_.blockElements.rows}) {
      for (int& row : *rows) row = columnOfRow_[row];
    }
    SortRows(lu_.lower);
    SortRows(lu_.upper);
    FindPanels();
    FindUnguardedPivots();
    lu_.vector.resize(pattern_.size);
    lu_.blockGrowth.assign(pattern_.blockStart.size() - 1, 0);
    lu_.loopGrowth = lu_.blockGrowth;

    Real growth = 0;
    for (const Scalar& multiplier : lu_.lower.values) growth += Traits::Square(multiplier);
    const Real largestMultiplier = kPivotHysteresis / pivrel_;
    lu_.growthLimit = 2 * growth + largestMultiplier * largestMultiplier;
  }

  void FindUnguardedPivots() {
    for (size_t block = 1; block < pattern_.blockStart.size(); ++block) {
      const int first = pattern_.blockStart[block - 1];
      const int end = pattern_.blockStart[block];
      if (end - first < 2) continue;
      for (int k = first; k < end; ++k) {
        if (lu_.lower.Begin(k) != lu_.lower.End(k)) continue;
        const auto& elements = lu_.blockElements;
        for (int entry = elements.Begin(k); entry < elements.End(k); ++entry) {
          if (elements.rows[entry] == k) lu_.unguardedPivots.push_back({k, elements.values[entry]});
        }
      }
    }
  }

  void SortRows(SparseColumns<Scalar>& matrix) {
    for (int k = 0; k < pattern_.size; ++k) {
      const int begin = matrix.Begin(k);
      const int end = matrix.End(k);
      if (end - begin < 2) continue;
      for (int entry = begin; entry < end; ++entry) lu_.column[matrix.rows[entry]] = matrix.values[entry];
      std::sort(matrix.rows.begin() + begin, matrix.rows.begin() + end);
      for (int entry = begin; entry < end; ++entry) {
        matrix.values[entry] = std::exchange(lu_.column[matrix.rows[entry]], Scalar(0));
      }
    }
  }

  void FindPanels() {
    lu_.panelWidth.assign(pattern_.size, 1);
    for (int k = pattern_.size - 2; k >= 0; --k) {
      const std::span<const int> rows = lu_.lower.Rows(k);
      if (rows.empty() || rows[0] != k + 1 || !std::ranges::equal(rows.subspan(1), lu_.lower.Rows(k + 1))) continue;
      lu_.panelWidth[k] = static_cast<uint8_t>(std::min(lu_.panelWidth[k + 1] + 1, kMaxPanelWidth));
    }
  }

  const OrderedPattern& pattern_;
  const ElementPool<Real>& elements_;
  const Real pivtol_;
  const Real pivrel_;
  LuFactors<Scalar>& lu_;

  std::vector<int> columnOfRow_;  // The column in which a row became the pivot.
  std::vector<int> proposedRow_;  // By column; proposedColumn_ is its inverse.
  std::vector<int> proposedColumn_;
  std::vector<int> rowLength_;
  std::vector<int> visitedIn_;  // By row: the last column whose search came here.
  std::vector<int> prunedEnd_;  // By column of L: the end of the entries that a search must follow.

  // The rows of the present column.
  std::vector<Visit> path_;
  std::vector<int> pivotedRows_;  // Each comes after all that depend on it.
  std::vector<int> candidates_;
};

}  // namespace

template <class Scalar>
std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern& pattern,
                                                    const ElementPool<typename ScalarTraits<Scalar>::Real>& elements,
                                                    const MatrixOptions& options, LuFactors<Scalar>& factors) {
  return PivotSearch<Scalar>(pattern, elements, options, factors).Run();
}

template std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern&, const ElementPool<double>&,
                                                             const MatrixOptions&, LuFactors<double>&);
template std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern&, const ElementPool<long double>&,
                                                             const MatrixOptions&, LuFactors<long double>&);
template std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern&, const ElementPool<double>&,
                                                             const MatrixOptions&, LuFactors<std::complex<double>>&);
template std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern&, const ElementPool<long double>&,
                                                             const MatrixOptions&,
                                                             LuFactors<std::complex<long double>>&);

}  // namespace orvane
