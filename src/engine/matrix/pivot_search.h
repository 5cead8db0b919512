// The factorisation that chooses the pivots, and with them the pattern of L and U.
#pragma once

#include <optional>
#include <vector>

#include "engine/matrix/element_pool.h"
#include "engine/matrix/lu_factors.h"

namespace orvane {

// What a search leaves to the next on the same ordering: arrays by row and by column, which cost more to make than to
// set again, and the counts of the pattern's rows.
struct PivotSearchScratch {
  const OrderedPattern* pattern = nullptr;  // The ordering that rowLength and rowOfEquation were taken from.
  std::vector<int> rowLength;
  std::vector<int> rowOfEquation;
  std::vector<int> columnOfRow;
  std::vector<int> proposedRow;
  std::vector<int> proposedColumn;
  std::vector<int> visitedIn;
  std::vector<int> prunedEnd;
};

// Fills `factors` anew from column `first` on. The columns before it keep their pivots and their factors, which must be
// those of the present values: in a left-looking elimination a column depends on none after it. A later column whose
// sources keep their pivots and patterns, and whose other rows no column before it takes, keeps its last pattern and
// is eliminated without a search through L; its pivot is chosen anew as in any column. Should the kept
// columns fail the test of the next refactorisation, or the rest prove singular, the whole matrix is searched. Returns
// where the matrix is singular, if it is; the factors are then of no use. `threads`, when given, share the sorting and
// renumbering of the factors that follows the elimination, whose columns are independent.
template <class Scalar>
std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern& pattern,
                                                    const ElementPool<typename ScalarTraits<Scalar>::Real>& elements,
                                                    const MatrixOptions& options, LuFactors<Scalar>& factors,
                                                    int first = 0, PivotSearchScratch* scratch = nullptr,
                                                    const MatrixThreads* threads = nullptr);

// After a refactorisation whose pivots no longer serve, the first column that the growth test does not let stand: one
// of its multipliers is larger than the test allows any, its pivot is not finite or vanishes, or is an unguarded pivot
// worn down to rounding, or the growth passes its limit with it. The columns before it may be kept. The end of the
// refactored columns when there is none.
template <class Scalar>
int FirstRejectedColumn(const LuFactors<Scalar>& factors, const MatrixOptions& options);

}  // namespace orvane
