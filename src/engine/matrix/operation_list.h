// The refactorisation and the solve, unrolled for one sequence of pivots into operations on fixed addresses.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/matrix/lu_factors.h"

namespace orvane {

enum class OperationKind : uint8_t {
  kPlain,       // target = sum
  kScaled,      // target = sum * scale
  kMultiplier,  // The same for an entry of L, which counts towards the growth.
  kInverse,     // target = 1 / sum
  kGrowth,      // target = the growth since the last of these, which starts again from zero
};

// Each operation starts from its source, subtracts its products one at a time, in their order and each rounded before
// it is subtracted, and stores the outcome as its kind says. So a list gives the bits of the loops.
template <class T>
struct OperationList {
  struct Product {
    const T* left;
    const T* right;
  };
  struct Operation {
    T* target;
    const T* source;  // Null for a fill-in, which starts from zero.
    const T* scale;
    int productCount;
    OperationKind kind;
  };

  // A value of the routine and its place in the caller's vector.
  struct Move {
    T* value;
    int place;
  };

  std::vector<Operation> operations;
  std::vector<Product> products;  // Those of all the operations, in their order.
  // A solve takes its right-hand side from the caller's vector before its operations, and gives the solution back
  // there after them.
  std::vector<Move> takeIn;
  std::vector<Move> giveBack;

  // `vector` is the caller's, which only a solve reads and writes. Without it, the caller permutes.
  void Run(T* vector = nullptr) const;
};

// Cuts a list into up to `parts` lists of consecutive operations, of about as many steps each, which run one after
// another do what it does: the first takes in the right-hand side, the last gives the solution back. Each operation
// keeps its products, so the parts give the bits of the whole.
template <class T>
std::vector<OperationList<T>> CutList(const OperationList<T>& list, int parts);

// Chooses the columns of the blocks from `firstBlock` up to `endBlock` that are sparse enough to gain by a list, and
// that need no others.
template <class T>
void ChooseListableColumns(LuFactors<T>& lu, int firstBlock, int endBlock);

// Lists the columns of the blocks from `firstBlock` up to `endBlock` that were chosen. The others, the dense tails, are
// added to `loopColumns` and must be refactored after the list has run. With `copyCoupling` the list first copies
// all of the coupling from its elements, as LuFactors::CopyCoupling does, which pays only in machine code.
template <class T>
OperationList<T> ListRefactorization(LuFactors<T>& lu, int firstBlock, int endBlock, std::vector<int>& loopColumns,
                                     bool copyCoupling = false);

// Empty when the factors are so dense or so large that loops solve faster. It takes its right-hand side from the
// caller's vector and gives the solution back there, as RealSolver's permutations would.
template <class T>
OperationList<T> ListSolve(LuFactors<T>& lu);

// The solve of some blocks alone, whose coupling to the blocks solved before them each row gathers first, in the order
// of `couplingByRow` (see LuFactors::SolveBlock), so that every value takes its products in the order of ListSolve.
// It takes in the blocks' rows of the right-hand side and gives back the solution of those whose `givesBack` is set.
template <class T>
OperationList<T> ListSolveBlocks(LuFactors<T>& lu, std::span<const int> blocks, const SparseColumns<int>& couplingByRow,
                                 const std::vector<char>& givesBack);

}  // namespace orvane
