// The factorisation that chooses the pivots, and with them the pattern of L and U.
#pragma once

#include <optional>

#include "engine/matrix/element_pool.h"
#include "engine/matrix/lu_factors.h"

namespace orvane {

// Fills `factors` anew. Returns where the matrix is singular, if it is; the factors are then of no use.
template <class Scalar>
std::optional<MatrixPosition> FactorWithPivotSearch(const OrderedPattern& pattern,
                                                    const ElementPool<typename ScalarTraits<Scalar>::Real>& elements,
                                                    const MatrixOptions& options, LuFactors<Scalar>& factors);

}  // namespace orvane
