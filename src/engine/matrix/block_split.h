// How the independent blocks of the factors are shared among threads.
#pragma once

#include <vector>

#include "engine/matrix/lu_factors.h"

namespace orvane {

// The blocks of the refactorisation in runs of consecutive blocks of about equal work: the first block of each run,
// and then the end. A single run when there is too little work to share.
template <class T>
std::vector<int> SplitRefactorization(const LuFactors<T>& lu);

// The blocks of the solve in levels: a block's rows need the solution of the later blocks that the coupling takes
// from, so each level holds the blocks whose sources are all in the levels before it. Each level is cut into jobs of
// about equal work. Empty when there is too little work to share.
using SolveLevels = std::vector<std::vector<std::vector<int>>>;
template <class T>
SolveLevels SplitSolve(const LuFactors<T>& lu);

}  // namespace orvane
