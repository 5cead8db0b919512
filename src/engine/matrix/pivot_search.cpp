#include "engine/matrix/pivot_search.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <span>
#include <tuple>
#include <utility>

#include "foundation/fresh_memory.h"

namespace orvane {
namespace {

constexpr int kNone = -1;

// How many entries of the pattern ahead of the column in hand the search asks for their elements.
constexpr int kEntriesFetchedAhead = 256;

// A pivot is kept until it is this much smaller than `pivrel` would accept anew, so that values which hover about the
// threshold do not cause a search at every iteration.
constexpr double kPivotHysteresis = 1e3;

// The least ratio of a pivot to the largest candidate of its column.
double PivotRatio(const MatrixOptions& options) { return std::clamp(options.pivrel, 1e-30, 1.0); }

// The largest multiplier that kept pivots may give before a search: the growth limit and the column at which a search
// starts again both count on it.
template <class Real>
Real LargestKeptMultiplier(Real pivotRatio) {
  return kPivotHysteresis / pivotRatio;
}

// Left-looking sparse LU (Gilbert and Peierls) with threshold pivoting and symmetric pruning. While it runs, L and the
// coupling hold the rows of the ordered pattern; Finish renumbers them by their pivots.
template <class Scalar>
class PivotSearch {
 public:
  using Traits = ScalarTraits<Scalar>;
  using Real = typename Traits::Real;

  PivotSearch(const OrderedPattern& pattern, const ElementPool<Real>& elements, const MatrixOptions& options,
              LuFactors<Scalar>& lu, PivotSearchScratch& scratch, const MatrixThreads* threads)
      : pattern_(pattern),
        elements_(elements),
        threads_(threads),
        pivtol_(options.pivtol),
        pivrel_(PivotRatio(options)),
        lu_(lu),
        columnOfRow_(scratch.columnOfRow),
        proposedRow_(scratch.proposedRow),
        proposedColumn_(scratch.proposedColumn),
        rowLength_(scratch.rowLength),
        rowOfEquation_(scratch.rowOfEquation),
        visitedIn_(scratch.visitedIn),
        prunedEnd_(scratch.prunedEnd) {
    if (scratch.pattern != &pattern) {
      scratch.pattern = &pattern;
      scratch.rowLength.assign(pattern.size, 0);
      for (const int row : pattern.rows) ++scratch.rowLength[row];
      scratch.rowOfEquation.clear();  // Made when a search keeps columns.
    }
    columnOfRow_.assign(pattern.size, kNone);
    proposedRow_.resize(pattern.size);
    std::iota(proposedRow_.begin(), proposedRow_.end(), 0);
    proposedColumn_ = proposedRow_;
    visitedIn_.assign(pattern.size, kNone);
    prunedEnd_.assign(pattern.size, kNone);
  }

  std::optional<MatrixPosition> Run(int firstColumn) {
    if (firstColumn == 0) {
      ResetFactors();
    } else {
      KeepColumnsBefore(firstColumn);
    }
    fetched_ = pattern_.Begin(firstColumn);
    const std::vector<int>& blockStart = pattern_.blockStart;
    for (auto block = std::ranges::upper_bound(blockStart, firstColumn); block != blockStart.end(); ++block) {
      const int first = block[-1];
      for (int k = std::max(first, firstColumn); k < *block; ++k) {
        FetchElementsBefore(pattern_.End(k) + kEntriesFetchedAhead);
        const bool kept = KeepsPattern(k, firstColumn);
        if (kept) {
          ScatterKeptColumn(k, first, firstColumn);
          EliminateKept(k, firstColumn);
        } else {
          ScatterColumn(k, first);
          Eliminate();
        }
        const int pivotRow = ChoosePivot(k);
        if (pivotRow == kNone) return MatrixPosition{pattern_.rowEquation[proposedRow_[k]], pattern_.columnEquation[k]};
        if (!changed_.empty() && (!kept || pivotRow != lastPivotRows_[k])) changed_[k] = true;
        StoreColumn(k, pivotRow);
        Prune(k, pivotRow);
      }
    }
    Finish(firstColumn);
    return std::nullopt;
  }

  // Whether the next refactorisation will find the growth within its limit.
  bool GrowthIsWithinLimit() const { return fullGrowth_ <= lu_.growthLimit; }

 private:
  struct Visit {
    int row;
    int nextEntry;
    int end;  // Of the entries of the row's column that the search follows.
  };

  // The factors of the last search keep their storage, which is about the size that this one needs.
  void ResetFactors() {
    LuFactors<Scalar> last = std::exchange(lu_, {});
    lu_.pattern = &pattern_;
    lu_.column = std::move(last.column);
    lu_.column.assign(pattern_.size, Scalar(0));
    lu_.inversePivots = std::move(last.inversePivots);
    lu_.inversePivots.resize(pattern_.size);
    lu_.rowEquation = std::move(last.rowEquation);
    lu_.rowEquation.resize(pattern_.size);
    lu_.couplingElements = std::move(last.couplingElements);
    lu_.couplingElements.clear();
    const auto reuse = [&](auto& columns, auto& old, size_t entries, size_t surelyFilled) {
      columns.start = std::move(old.start);
      columns.rows = std::move(old.rows);
      columns.values = std::move(old.values);
      columns.start.assign(1, 0);
      columns.rows.clear();
      columns.values.clear();
      columns.start.reserve(pattern_.size + 1);
      columns.rows.reserve(entries);
      columns.values.reserve(entries);
      // The search fills them in order: another core takes the page faults of what it fills in any case.
      FaultInElsewhere(columns.rows.data(), surelyFilled * sizeof(columns.rows[0]));
      FaultInElsewhere(columns.values.data(), surelyFilled * sizeof(columns.values[0]));
    };
    const size_t entries = pattern_.rows.size();
    const size_t diagonal = std::min(entries, static_cast<size_t>(pattern_.size));
    reuse(lu_.blockElements, last.blockElements, entries, entries);
    // Beside the diagonal, L and U take half the entries each where the pattern is symmetric, as a circuit's mostly is.
    reuse(lu_.lower, last.lower, entries, (entries - diagonal) / 2);
    reuse(lu_.upper, last.upper, entries, (entries - diagonal) / 2);
    reuse(lu_.coupling, last.coupling, 0, 0);
  }

  // Takes the factors of the columns before `end` as the search would have left them there: the rows of L, of the
  // coupling and of the elements numbered by the ordered pattern again, and the pruning of L that the search did.
  void KeepColumnsBefore(int end) {
    const std::vector<int> pivotRows = LastPivotRows();
    KeepPatternFrom(end, pivotRows);
    PruneSortedColumnsBefore(end);
    for (int k = 0; k < end; ++k) TakePivot(k, pivotRows[k]);
    const auto truncate = [&](auto& columns) {
      columns.start.resize(end + 1);
      columns.rows.resize(columns.start.back());
      columns.values.resize(columns.start.back());
    };
    truncate(lu_.lower);
    truncate(lu_.upper);
    truncate(lu_.blockElements);
    truncate(lu_.coupling);
    lu_.couplingElements.resize(lu_.coupling.rows.size());
    for (std::vector<int>* rows : {&lu_.lower.rows, &lu_.coupling.rows, &lu_.blockElements.rows}) {
      for (int& row : *rows) row = pivotRows[row];
    }
    std::ranges::fill(lu_.column, Scalar(0));
  }

  // The last pattern of the columns from `first` on: the rows of the ordered pattern in each column of L, and the
  // sources of each column of U. A column whose sources keep their pivots and patterns, and whose rows of L none of
  // the columns before it has taken, has the same pattern again, and needs no search through L.
  void KeepPatternFrom(int first, const std::vector<int>& pivotRows) {
    lastPivotRows_ = pivotRows;
    changed_.assign(pattern_.size, false);
    const auto keep = [&](const auto& columns, ColumnPattern& kept, const int* renumber) {
      const int begin = columns.Begin(first);
      kept.start.assign(columns.start.begin() + first, columns.start.end());
      for (int& start : kept.start) start -= begin;
      kept.rows.assign(columns.rows.begin() + begin, columns.rows.end());
      if (renumber != nullptr) {
        for (int& row : kept.rows) row = renumber[row];
      }
    };
    keep(lu_.lower, lastLower_, pivotRows.data());
    keep(lu_.upper, lastUpper_, nullptr);
  }

  bool KeepsPattern(int k, int first) const {
    if (lastPivotRows_.empty()) return false;
    for (const int source : lastUpper_.Rows(k - first)) {
      if (changed_[source]) return false;
    }
    if (columnOfRow_[lastPivotRows_[k]] != kNone) return false;
    for (const int row : lastLower_.Rows(k - first)) {
      if (columnOfRow_[row] != kNone) return false;
    }
    return true;
  }

  // ScatterColumn for a column that keeps its pattern: its candidates are its last pivot and its last rows of L.
  [[gnu::flatten]] void ScatterKeptColumn(int k, int blockStart, int first) {
    ScatterElements(k, blockStart);
    const std::span<const int> rows = lastLower_.Rows(k - first);
    if (std::ssize(candidates_) < std::ssize(rows) + 1) candidates_.resize(rows.size() + 1 + 64);
    candidates_[candidateCount_++] = lastPivotRows_[k];
    for (const int row : rows) candidates_[candidateCount_++] = row;
  }

  // Eliminate for such a column: its sources in ascending order, in which each comes after its own.
  [[gnu::flatten]] void EliminateKept(int k, int first) {
    for (const int column : lastUpper_.Rows(k - first)) EliminateSource(column, lastPivotRows_[column]);
    lu_.upper.CloseColumn();
  }

  // For each pivot of the last factors, the row of the ordered pattern that it came from.
  std::vector<int> LastPivotRows() {
    if (rowOfEquation_.empty()) {
      rowOfEquation_.assign(std::ranges::max(pattern_.rowEquation) + 1, kNone);
      for (int row = 0; row < pattern_.size; ++row) rowOfEquation_[pattern_.rowEquation[row]] = row;
    }
    std::vector<int> pivotRows(pattern_.size);
    for (int k = 0; k < pattern_.size; ++k) pivotRows[k] = rowOfEquation_[lu_.rowEquation[k]];
    return pivotRows;
  }

  // Prune for the columns before `end` of factors whose rows ascend in the order of the pivots: the rows that were
  // pivots when a column was pruned are the first ones of it.
  void PruneSortedColumnsBefore(int end) {
    const auto& lower = lu_.lower;
    for (int k = 0; k < end; ++k) {
      for (const int column : lu_.upper.Rows(k)) {
        if (prunedEnd_[column] != kNone) continue;
        const std::span<const int> rows = lower.Rows(column);
        const auto after = std::ranges::upper_bound(rows, k);
        if (after == rows.begin() || after[-1] != k) continue;
        prunedEnd_[column] = lower.Begin(column) + static_cast<int>(after - rows.begin());
      }
    }
  }

  // The elements are seldom in the caches when a search comes. Asked for some columns ahead, they arrive while the
  // search eliminates, instead of one after another.
  void FetchElementsBefore(int end) {
    for (end = std::min(end, static_cast<int>(pattern_.elements.size())); fetched_ < end; ++fetched_) {
      __builtin_prefetch(elements_.At(pattern_.elements[fetched_]));
    }
  }

  // Puts column k into the scratch column, and finds the rows that its elimination will touch. This and the other
  // steps that append to the factors take in all that they call: the compiler would leave the appending out of line.
  [[gnu::flatten]] void ScatterColumn(int k, int blockStart) {
    ScatterElements(k, blockStart);
    for (const int row : lu_.blockElements.Rows(k)) FollowFill(k, row);
  }

  // The elements of column k: those above its block into the coupling, the others into the scratch column.
  [[gnu::always_inline]] void ScatterElements(int k, int blockStart) {
    pivotedCount_ = 0;
    candidateCount_ = 0;
    for (int entry = pattern_.Begin(k); entry < pattern_.End(k); ++entry) {
      const int row = pattern_.rows[entry];
      const auto* element = elements_.At(pattern_.elements[entry]);
      if (row < blockStart) {
        lu_.coupling.Append(row, Traits::Read(element));
        lu_.couplingElements.push_back(element);
      } else {
        lu_.blockElements.Append(row, element);
        lu_.column[row] = Traits::Read(element);
      }
    }
    lu_.coupling.CloseColumn();
    lu_.blockElements.CloseColumn();
  }

  // A depth-first search through L: a row that is a pivot already spreads to the rows of its column. It runs on
  // plain arrays and counts held in registers, for it is much of the search's time.
  void FollowFill(int k, int startRow) {
    int* visitedIn = visitedIn_.data();
    const int* columnOfRow = columnOfRow_.data();
    const int* prunedEnd = prunedEnd_.data();
    const int* start = lu_.lower.start.data();
    const int* rows = lu_.lower.rows.data();
    Visit* path = path_.data();
    int* candidates = candidates_.data();
    int* pivotedRows = pivotedRows_.data();
    int depth = 0;
    int candidateCount = candidateCount_;
    int pivotedCount = pivotedCount_;
    const auto reach = [&](int row) {
      if (std::exchange(visitedIn[row], k) == k) return;
      const int column = columnOfRow[row];
      if (column == kNone) {
        if (candidateCount == std::ssize(candidates_)) candidates = Grow(candidates_);
        candidates[candidateCount++] = row;
      } else {
        if (depth == std::ssize(path_)) path = Grow(path_);
        path[depth++] = {row, start[column], prunedEnd[column] == kNone ? start[column + 1] : prunedEnd[column]};
      }
    };
    reach(startRow);
    while (depth > 0) {
      Visit& visit = path[depth - 1];
      if (visit.nextEntry < visit.end) {
        reach(rows[visit.nextEntry++]);
      } else {
        if (pivotedCount == std::ssize(pivotedRows_)) pivotedRows = Grow(pivotedRows_);
        pivotedRows[pivotedCount++] = visit.row;
        --depth;
      }
    }
    candidateCount_ = candidateCount;
    pivotedCount_ = pivotedCount;
  }

  template <class T>
  [[gnu::cold, gnu::noinline]] static T* Grow(std::vector<T>& array) {
    array.resize(2 * array.size() + 64);
    return array.data();
  }

  std::span<const int> Candidates() const { return {candidates_.data(), static_cast<size_t>(candidateCount_)}; }

  [[gnu::flatten]] void Eliminate() {
    for (int pivoted = pivotedCount_ - 1; pivoted >= 0; --pivoted) {
      const int row = pivotedRows_[pivoted];
      EliminateSource(columnOfRow_[row], row);
    }
    lu_.upper.CloseColumn();
  }

  // Takes the column of L whose pivot is `row` from the scratch column, and keeps its factor in U.
  [[gnu::always_inline]] void EliminateSource(int column, int row) {
    Scalar* x = lu_.column.data();
    const Scalar factor = std::exchange(x[row], Scalar(0));
    lu_.upper.Append(column, factor);
    SubtractColumn(lu_.lower, column, factor, x);
  }

  Real Magnitude(int row) const { return Traits::Magnitude(lu_.column[row]); }

  // The proposed row when it is large enough, since the ordering counted on it; else the shortest row that is.
  int ChoosePivot(int k) const {
    int best = kNone;
    for (const int row : Candidates()) {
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
    for (const int row : Candidates()) {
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

  void TakePivot(int k, int pivotRow) {
    // The column that was to have this row gets the one that is passed over here.
    const int deprived = proposedColumn_[pivotRow];
    proposedRow_[deprived] = proposedRow_[k];
    proposedColumn_[proposedRow_[k]] = deprived;
    columnOfRow_[pivotRow] = k;
  }

  [[gnu::flatten]] void StoreColumn(int k, int pivotRow) {
    TakePivot(k, pivotRow);
    lu_.rowEquation[k] = pattern_.rowEquation[pivotRow];

    const Scalar inverse = Real(1) / std::exchange(lu_.column[pivotRow], Scalar(0));
    lu_.inversePivots[k] = inverse;
    for (const int row : Candidates()) {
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

  // Calls part(k, n) for each k < n, on the threads when there are some and `entries` are many.
  void Share(size_t entries, const std::function<void(int, int)>& part) const {
    const int jobs = threads_ != nullptr && threads_->count ? threads_->count() : 1;
    if (jobs <= 1 || entries < kLeastSharedEntries) return part(0, 1);
    threads_->run(jobs, [&](int job) { part(job, jobs); });
  }

  void Finish(int firstColumn) {
    std::vector<int>* const renumbered[] = {&lu_.lower.rows, &lu_.coupling.rows, &lu_.blockElements.rows};
    Share(lu_.lower.rows.size() + lu_.coupling.rows.size() + lu_.blockElements.rows.size(), [&](int part, int parts) {
      for (std::vector<int>* rows : renumbered) {
        const size_t size = rows->size();
        for (size_t entry = size * part / parts; entry < size * (part + 1) / parts; ++entry) {
          (*rows)[entry] = columnOfRow_[(*rows)[entry]];
        }
      }
    });
    lu_.unguardedPivots.clear();
    lu_.listable.clear();
    // The kept columns of U hold the kept pivots, in their order.
    SortRows(lu_.lower, 0);
    SortRows(lu_.upper, firstColumn);
    FindPanels();
    FindUnguardedPivots();
    lu_.vector.resize(pattern_.size);
    lu_.PlanPartials();
    lu_.refactoredColumns = pattern_.size;
    lu_.blockGrowth.assign(pattern_.blockStart.size() - 1, 0);
    lu_.loopGrowth = lu_.blockGrowth;

    // The columns kept from the last pivots may hold multipliers that a search would not take. Each counts as the
    // largest that it would, so that keeping them does not loosen the limit.
    const Real accepted = 1 / pivrel_;
    const auto searched = lu_.lower.values.begin() + lu_.lower.Begin(firstColumn);
    Real growth = 0;
    for (auto multiplier = lu_.lower.values.begin(); multiplier != searched; ++multiplier) {
      growth += std::min(Traits::Square(*multiplier), accepted * accepted);
      fullGrowth_ += Traits::Square(*multiplier);
    }
    Real searchedGrowth = 0;
    for (auto multiplier = searched; multiplier != lu_.lower.values.end(); ++multiplier) {
      searchedGrowth += Traits::Square(*multiplier);
    }
    growth += searchedGrowth;
    fullGrowth_ += searchedGrowth;
    const Real largestMultiplier = LargestKeptMultiplier(pivrel_);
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

  // Puts the rows of each column from `first` on in ascending order. The columns are cut into parts of about equal
  // entries, for the threads.
  void SortRows(SparseColumns<Scalar>& matrix, int first) {
    const int size = pattern_.size;
    const int firstEntry = matrix.Begin(first);
    const long entries = matrix.start[size] - firstEntry;
    Share(entries, [&](int part, int parts) {
      const auto boundary = [&](int share) {
        if (share == parts) return size;
        const int target = firstEntry + static_cast<int>(entries * share / parts);
        return static_cast<int>(std::lower_bound(matrix.start.begin() + first, matrix.start.begin() + size, target) -
                                matrix.start.begin());
      };
      std::vector<std::pair<int, Scalar>> column;
      for (int k = boundary(part), end = boundary(part + 1); k < end; ++k) {
        const auto rows = matrix.rows.begin() + matrix.Begin(k);
        const auto values = matrix.values.begin() + matrix.Begin(k);
        const int count = matrix.Count(k);
        if (std::is_sorted(rows, rows + count)) continue;
        column.clear();
        for (int i = 0; i < count; ++i) column.emplace_back(rows[i], values[i]);
        std::ranges::sort(column, {}, &std::pair<int, Scalar>::first);
        for (int i = 0; i < count; ++i) std::tie(rows[i], values[i]) = column[i];
      }
    });
  }

  void FindPanels() {
    lu_.panelWidth.assign(pattern_.size, 1);
    for (int k = pattern_.size - 2; k >= 0; --k) {
      const std::span<const int> rows = lu_.lower.Rows(k);
      if (rows.empty() || rows[0] != k + 1 || !std::ranges::equal(rows.subspan(1), lu_.lower.Rows(k + 1))) continue;
      lu_.panelWidth[k] = static_cast<uint8_t>(std::min(lu_.panelWidth[k + 1] + 1, kMaxPanelWidth));
    }
  }

  // Fewer are sorted or renumbered faster alone than handed over to threads that may be asleep.
  static constexpr size_t kLeastSharedEntries = 50000;

  const OrderedPattern& pattern_;
  const ElementPool<Real>& elements_;
  const MatrixThreads* threads_;
  const Real pivtol_;
  const Real pivrel_;
  LuFactors<Scalar>& lu_;

  std::vector<int>& columnOfRow_;  // The column in which a row became the pivot.
  std::vector<int>& proposedRow_;  // By column; proposedColumn_ is its inverse.
  std::vector<int>& proposedColumn_;
  const std::vector<int>& rowLength_;
  std::vector<int>& rowOfEquation_;  // Of the ordered pattern.
  std::vector<int>& visitedIn_;      // By row: the last column whose search came here.
  std::vector<int>& prunedEnd_;      // By column of L: the end of the entries that a search must follow.
  int fetched_ = 0;                  // The entries of the pattern whose elements have been asked for.
  Real fullGrowth_ = 0;              // Of all the columns, with none counted short.

  // The last pattern from the first searched column on (see KeepPatternFrom), with the last pivots by column and
  // whether a column's pivot or pattern has changed since.
  ColumnPattern lastLower_;
  ColumnPattern lastUpper_;
  std::vector<int> lastPivotRows_;
  std::vector<char> changed_;

  // The rows of the present column, in arrays that grow as they must.
  std::vector<Visit> path_;
  std::vector<int> pivotedRows_;  // Each comes after all that depend on it.
  std::vector<int> candidates_;
  int pivotedCount_ = 0;
  int candidateCount_ = 0;
};

}  // namespace

template <class Scalar>
std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern& pattern,
                                                    const ElementPool<typename ScalarTraits<Scalar>::Real>& elements,
                                                    const MatrixOptions& options, LuFactors<Scalar>& factors, int first,
                                                    PivotSearchScratch* scratch, const MatrixThreads* threads) {
  PivotSearchScratch own;
  if (scratch == nullptr) scratch = &own;
  if (first > 0) {
    PivotSearch<Scalar> search(pattern, elements, options, factors, *scratch, threads);
    // What the kept columns hold must pass the test that the next refactorisation makes, and where the rest proved
    // singular, other pivots in them might have served.
    if (!search.Run(first) && search.GrowthIsWithinLimit()) return std::nullopt;
  }
  return PivotSearch<Scalar>(pattern, elements, options, factors, *scratch, threads).Run(0);
}

template <class Scalar>
int FirstRejectedColumn(const LuFactors<Scalar>& lu, const MatrixOptions& options) {
  using Traits = ScalarTraits<Scalar>;
  using Real = typename Traits::Real;
  const Real largestMultiplier = LargestKeptMultiplier(Real(PivotRatio(options)));
  // A pivot that multipliers follow shows its wear in them; one that none follows is tested as the refactorisation
  // tests it. Where the refactorisation stopped short, the rest has the factors of other values.
  const auto unresolved = std::ranges::find_if_not(lu.unguardedPivots, [&](const auto& pivot) {
    return pivot.column >= lu.refactoredColumns || lu.IsResolved(pivot);
  });
  const int end = unresolved == lu.unguardedPivots.end() ? lu.refactoredColumns : unresolved->column;
  Real growth = 0;
  for (int k = 0; k < end; ++k) {
    const Real pivot = Traits::Magnitude(Scalar(1) / lu.inversePivots[k]);
    if (!(pivot >= std::numeric_limits<Real>::min() && pivot <= std::numeric_limits<Real>::max())) return k;
    for (int entry = lu.lower.Begin(k); entry < lu.lower.End(k); ++entry) {
      if (!(Traits::Magnitude(lu.lower.values[entry]) <= largestMultiplier)) return k;
      growth += Traits::Square(lu.lower.values[entry]);
    }
    if (!(growth <= lu.growthLimit)) return k;
  }
  return end;
}

template std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern&, const ElementPool<double>&,
                                                             const MatrixOptions&, LuFactors<double>&, int,
                                                             PivotSearchScratch*, const MatrixThreads*);
template std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern&, const ElementPool<long double>&,
                                                             const MatrixOptions&, LuFactors<long double>&, int,
                                                             PivotSearchScratch*, const MatrixThreads*);
template std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern&, const ElementPool<double>&,
                                                             const MatrixOptions&, LuFactors<std::complex<double>>&,
                                                             int, PivotSearchScratch*, const MatrixThreads*);
template std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern&, const ElementPool<long double>&,
                                                             const MatrixOptions&,
                                                             LuFactors<std::complex<long double>>&, int,
                                                             PivotSearchScratch*, const MatrixThreads*);
template int FirstRejectedColumn(const LuFactors<double>&, const MatrixOptions&);
template int FirstRejectedColumn(const LuFactors<long double>&, const MatrixOptions&);
template int FirstRejectedColumn(const LuFactors<std::complex<double>>&, const MatrixOptions&);
template int FirstRejectedColumn(const LuFactors<std::complex<long double>>&, const MatrixOptions&);

}  // namespace orvane
