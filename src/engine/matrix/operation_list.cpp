/*
 * Turns the factorisation and the substitutions for one fixed sequence of pivots into flat lists
 * of operations on addresses inside LuFactors, and interprets those lists. ListBuilder gathers the
 * products that each row is still to subtract, and Finish moves them into the list as one
 * operation, so products and operations stay in step and Run needs just one moving product
 * pointer. ChooseListableColumns must come before ListRefactorization, which reads its choice from
 * `lu.listable`. Since the lists hold bare pointers, the arrays of the factors must neither move
 * nor be resized while a list is in use.
 */
#include "engine/matrix/operation_list.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace orvane {
namespace {

// Unrolled code is read once per run of it, from memory when it is large, so it only beats loops that are short.
constexpr long kMaxProductsPerEntry = 3;
// Counts the entries of L, U and the coupling together. ListSolve applies it only above
// kCachedSteps.
constexpr size_t kMaxSolveEntriesPerUnknown = 12;
// Up to this many steps stay in the processor's caches, and win at any density.
constexpr size_t kCachedSteps = 8'000;
// Beyond this many the code no longer fits even the last cache, and runs at half the speed of the loops.
constexpr size_t kMaxSteps = 250'000;

// Turns the column-wise updates of the loops into one sum for each value.
template <class T>
class ListBuilder {
 public:
  // One queue for each row of the whole matrix, as the coupling of a block reaches rows of other
  // blocks.
  explicit ListBuilder(int size) : pending_(size) {}

  // The order of the calls becomes the order of subtraction in each row, and with it decides the
  // rounding. `factor` is kept as an address and read when the list runs, so the operation that
  // stores it must be finished before those that take these products.
  void SubtractColumn(const SparseColumns<T>& matrix, int column, const T* factor) {
    for (int entry = matrix.Begin(column); entry < matrix.End(column); ++entry) {
      pending_[matrix.rows[entry]].push_back({&matrix.values[entry], factor});
    }
  }

  // The products of `row` with the values that `byRow` lists for it, as matrix's entries and places in x.
  void SubtractGathered(const SparseColumns<T>& matrix, const SparseColumns<int>& byRow, int row, const T* x) {
    // Here `byRow` is a transposed index: its `rows` hold the columns of the matrix, and its
    // `values` the numbers of the entries in `matrix.values`.
    for (int entry = byRow.Begin(row); entry < byRow.End(row); ++entry) {
      pending_[row].push_back({&matrix.values[byRow.values[entry]], &x[byRow.rows[entry]]});
    }
  }

  // The products of a column of the coupling whose rows take them one by one, not those that partials take.
  void SubtractUngrouped(const LuFactors<T>& lu, int column, const T* factor) {
    if (lu.partials.Empty()) return SubtractColumn(lu.coupling, column, factor);
    for (int entry = lu.coupling.Begin(column); entry < lu.coupling.End(column); ++entry) {
      if (!lu.partials.grouped[entry])
        pending_[lu.coupling.rows[entry]].push_back({&lu.coupling.values[entry], factor});
    }
  }

  // The partials that a block, solved already, forms; each row that takes one has it to add. Adding is subtracting
  // its product with -1, which is exact, and so rounds as the loops' addition does.
  void FormPartials(LuFactors<T>& lu, int block) {
    // Partials count upwards while blocks count downwards, because the last block is solved first:
    // those of block b run from from[b + 1] up to from[b].
    const auto& partials = lu.partials;
    for (int partial = partials.from[block + 1]; partial < partials.from[block]; ++partial) {
      const int count = partials.products.Count(partial);
      // Without a source the sum starts from zero, so the partial holds the negated products. If
      // they come to 6, it stores -6, and a row at 10 then gets 10 - (-6 * -1) = 4.
      list.operations.push_back({&lu.partialSums[partial], nullptr, nullptr, count, OperationKind::kPlain});
      for (int entry = partials.products.Begin(partial); entry < partials.products.End(partial); ++entry) {
        list.products.push_back(
            {&lu.coupling.values[partials.products.values[entry]], &lu.vector[partials.products.rows[entry]]});
      }
      pending_[partials.row[partial]].push_back({&lu.partialSums[partial], &kMinusOne});
    }
  }

  // In a list of some blocks alone, the partials that a row adds, in their order.
  void AddPartials(LuFactors<T>& lu, int row) {
    for (const int partial : lu.partials.ofRow.Rows(row))
      pending_[row].push_back({&lu.partialSums[partial], &kMinusOne});
  }

  bool HasProducts(int row) const { return !pending_[row].empty(); }

  // Adds the operation that takes up the products gathered for a row.
  void Finish(int row, OperationKind kind, T* target, const T* source, const T* scale = nullptr) {
    // Emptying the queue lets the same row gather afresh, as it does for the next column or
    // between the forward and the backward substitution.
    auto& products = pending_[row];
    list.operations.push_back({target, source, scale, static_cast<int>(products.size()), kind});
    list.products.insert(list.products.end(), products.begin(), products.end());
    products.clear();
  }

  OperationList<T> list;

 private:
  // Lists keep the address of this value, so it must be static: they outlive the builder.
  static constexpr T kMinusOne = -1;
  std::vector<std::vector<typename OperationList<T>::Product>> pending_;
};

// The products that column k subtracts: each entry of U in it brings in a whole column of L. With
// entries in rows 2 and 5, whose columns of L hold 3 and 4 values, that makes 7.
template <class T>
long CountProducts(const LuFactors<T>& lu, int k) {
  long products = 0;
  for (const int column : lu.upper.Rows(k)) products += lu.lower.Count(column);
  return products;
}

// The loop leaves off as soon as the limit is passed, so a large matrix costs no full count.
template <class T>
bool FitsInCache(const LuFactors<T>& lu, int firstColumn, int endColumn) {
  size_t steps = 0;
  for (int k = firstColumn; k < endColumn && steps <= kCachedSteps; ++k) {
    steps += 1 + lu.lower.Count(k) + lu.upper.Count(k) + CountProducts(lu, k);
  }
  return steps <= kCachedSteps;
}

// A column with 2 entries in U and 3 in L has 6 values with its pivot, and so may take up to 18
// products.
template <class T>
bool IsSparseColumn(const LuFactors<T>& lu, int k) {
  return CountProducts(lu, k) <= kMaxProductsPerEntry * (lu.upper.Count(k) + 1 + lu.lower.Count(k));
}

// `sources` is scratch with an entry for each row, null between columns.
template <class T>
void ListColumn(LuFactors<T>& lu, int k, std::vector<const T*>& sources, ListBuilder<T>& builder) {
  for (int entry = lu.blockElements.Begin(k); entry < lu.blockElements.End(k); ++entry) {
    sources[lu.blockElements.rows[entry]] = &lu.blockElements.values[entry]->real;
  }
  // Taking the source also sets it back to null, which keeps the scratch clean for the next
  // column. A row that the elements did not set gives null, and so a fill-in that starts from
  // zero.
  const auto finish = [&](int row, OperationKind kind, T* target, const T* scale = nullptr) {
    builder.Finish(row, kind, target, std::exchange(sources[row], nullptr), scale);
  };
  // An entry of U must be finished before its column of L is multiplied by it, and after all
  // products that reach its own row. So the entries have to be stored in an order in which each
  // comes after those it depends on.
  for (int entry = lu.upper.Begin(k); entry < lu.upper.End(k); ++entry) {
    finish(lu.upper.rows[entry], OperationKind::kPlain, &lu.upper.values[entry]);
    builder.SubtractColumn(lu.lower, lu.upper.rows[entry], &lu.upper.values[entry]);
  }
  // The pivot comes before the multipliers, which are scaled by its inverse.
  finish(k, OperationKind::kInverse, &lu.inversePivots[k]);
  for (int entry = lu.lower.Begin(k); entry < lu.lower.End(k); ++entry) {
    finish(lu.lower.rows[entry], OperationKind::kMultiplier, &lu.lower.values[entry], &lu.inversePivots[k]);
  }
}

// The forward and the backward substitution of the block of the columns from `first` to `last`.
template <class T>
void ListSubstitution(LuFactors<T>& lu, int first, int last, ListBuilder<T>& builder) {
  T* x = lu.vector.data();
  for (int k = first; k < last; ++k) {
    // Without products the operation would only copy x[k] onto itself, so it is left out.
    if (builder.HasProducts(k)) builder.Finish(k, OperationKind::kPlain, &x[k], &x[k]);
    builder.SubtractColumn(lu.lower, k, &x[k]);
  }
  // The forward loop stops short of `last`, so the products waiting for that row are taken up here
  // together with its scaling. A block of one column thus needs a single operation.
  for (int k = last; k >= first; --k) {
    builder.Finish(k, OperationKind::kScaled, &x[k], &x[k], &lu.inversePivots[k]);
    builder.SubtractColumn(lu.upper, k, &x[k]);
  }
}

// Must be inlined, so that its body is compiled for the instruction set of the caller, and
// RunFused gets fused instructions throughout.
template <bool kFused, class T>
[[gnu::always_inline]] inline void RunList(const OperationList<T>& list) {
  T growth = 0;
  const auto* product = list.products.data();
  for (const auto& operation : list.operations) {
    if (operation.kind == OperationKind::kGrowth) {
      *operation.target = std::exchange(growth, 0);
      continue;
    }
    T value = operation.source ? *operation.source : 0;
    for (const auto* end = product + operation.productCount; product != end; ++product) {
      value = LessProduct<kFused>(value, *product->left, *product->right);
    }
    if (operation.scale) {
      value *= *operation.scale;
      // Adds the square of the multiplier: 0.5 and 2 bring the growth to 0.25 + 4 = 4.25.
      if (operation.kind == OperationKind::kMultiplier) growth = LessProduct<kFused>(growth, -value, value);
    } else if (operation.kind == OperationKind::kInverse) {
      value = 1 / value;
      // Adds nothing for a finite inverse, but a zero pivot gives infinity, and 0 times infinity
      // is NaN. The growth then stays NaN until the block's kGrowth stores it, so one look at it
      // also reveals a failed pivot.
      growth += 0 * value;
    }
    *operation.target = value;
  }
}

// May be called only where the processor has FMA, which Run finds out first.
[[gnu::target("fma")]] void RunFused(const OperationList<double>& list) { RunList<true>(list); }

}  // namespace

template <class T>
void OperationList<T>::Run(T* vector) const {
  // Both moves are skipped for a null vector. The solution goes back only after the last
  // operation, because its places are permuted differently from those of the right-hand side.
  for (size_t k = 0; vector && k < takeIn.size(); ++k) *takeIn[k].value = vector[takeIn[k].place];
  if constexpr (std::is_same_v<T, double>) {
    if (FusesMultiplyAdd()) {
      RunFused(*this);
    } else {
      RunList<false>(*this);
    }
  } else {
    RunList<false>(*this);
  }
  for (size_t k = 0; vector && k < giveBack.size(); ++k) vector[giveBack[k].place] = *giveBack[k].value;
}

template <class T>
void ChooseListableColumns(LuFactors<T>& lu, int firstBlock, int endBlock) {
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  lu.listable.resize(lu.Size());
  const bool listAll = FitsInCache(lu, blockStart[firstBlock], blockStart[endBlock]);
  size_t steps = 0;  // As the list will count them.
  for (int block = firstBlock; block < endBlock; ++block) {
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) {
      // Columns left to the loops are refactored after the whole list, so a listed column may
      // depend on listed ones alone. One dense column therefore also keeps out the later columns
      // that use it.
      const bool ready = std::ranges::all_of(lu.upper.Rows(k), [&](int column) { return lu.listable[column]; });
      // The budget is checked before the column's own steps are added, so the last column accepted
      // may exceed it.
      lu.listable[k] = listAll || (ready && steps < kMaxSteps && IsSparseColumn(lu, k));
      if (lu.listable[k]) steps += lu.upper.Count(k) + 1 + lu.lower.Count(k) + CountProducts(lu, k);
    }
    ++steps;
  }
}

template <class T>
OperationList<T> ListRefactorization(LuFactors<T>& lu, int firstBlock, int endBlock, std::vector<int>& loopColumns,
                                     bool copyCoupling) {
  ListBuilder<T> builder(lu.Size());
  for (size_t entry = 0; copyCoupling && entry < lu.couplingElements.size(); ++entry) {
    builder.list.operations.push_back(
        {&lu.coupling.values[entry], &lu.couplingElements[entry]->real, nullptr, 0, OperationKind::kPlain});
  }
  std::vector<const T*> sources(lu.Size());
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  for (int block = firstBlock; block < endBlock; ++block) {
    for (int k = blockStart[block]; k < blockStart[block + 1]; ++k) {
      if (lu.listable[k]) {
        ListColumn(lu, k, sources, builder);
      } else {
        loopColumns.push_back(k);
      }
    }
    // Written for every block, even one without listed columns, whose growth is then set to zero.
    // It covers the listed columns alone, not those in `loopColumns`.
    builder.list.operations.push_back({&lu.blockGrowth[block], nullptr, nullptr, 0, OperationKind::kGrowth});
  }
  // Columns are appended to `loopColumns`, so it must come in empty for this count to hold. When
  // no column is listed, the copies of the coupling and the growth operations are dropped too.
  if (static_cast<int>(loopColumns.size()) == blockStart[endBlock] - blockStart[firstBlock]) return {};
  return std::move(builder.list);
}

template <class T>
OperationList<T> ListSolve(LuFactors<T>& lu) {
  const size_t entries = lu.lower.rows.size() + lu.upper.rows.size() + lu.coupling.rows.size();
  const size_t steps = entries + 2 * lu.vector.size();
  // With 10,000 unknowns, 130,000 entries make 150,000 steps but exceed 12 for each unknown, so
  // the loops solve; 110,000 entries are listed. With 500 unknowns, 7,000 entries make just 8,000
  // steps and are listed despite 14 for each.
  if (steps > kMaxSteps || (steps > kCachedSteps && entries > kMaxSolveEntriesPerUnknown * lu.vector.size())) return {};

  ListBuilder<T> builder(lu.Size());
  T* x = lu.vector.data();
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  // Coupling leads only to earlier blocks, so the last is solved first. `block` is one more than
  // the block's number, which lets the unsigned counter stop at zero.
  for (size_t block = blockStart.size() - 1; block > 0; --block) {
    const int first = blockStart[block - 1];
    const int last = blockStart[block] - 1;
    ListSubstitution(lu, first, last, builder);
    // Only now are the x of this block final, as the coupling and the partials need them.
    for (int k = first; k <= last; ++k) builder.SubtractUngrouped(lu, k, &x[k]);
    if (!lu.partials.Empty()) builder.FormPartials(lu, static_cast<int>(block) - 1);
  }
  for (int k = 0; k < lu.Size(); ++k) {
    builder.list.takeIn.push_back({&x[k], lu.rowEquation[k]});
    builder.list.giveBack.push_back({&x[k], lu.pattern->columnEquation[k]});
  }
  return std::move(builder.list);
}

template <class T>
OperationList<T> ListSolveBlocks(LuFactors<T>& lu, std::span<const int> blocks, const SparseColumns<int>& couplingByRow,
                                 const std::vector<char>& givesBack) {
  ListBuilder<T> builder(lu.Size());
  T* x = lu.vector.data();
  const std::vector<int>& blockStart = lu.pattern->blockStart;
  for (const int block : blocks) {
    const int first = blockStart[block];
    const int last = blockStart[block + 1] - 1;
    for (int k = first; k <= last; ++k) {
      builder.list.takeIn.push_back({&x[k], lu.rowEquation[k]});
      if (givesBack[block]) builder.list.giveBack.push_back({&x[k], lu.pattern->columnEquation[k]});
      // Queued before the substitution, so each row subtracts its coupling ahead of the products
      // from L. A block must come after those in `blocks` whose unknowns it takes.
      builder.SubtractGathered(lu.coupling, couplingByRow, k, x);
      if (lu.partials.Of(k) != 0) builder.AddPartials(lu, k);
    }
    ListSubstitution(lu, first, last, builder);
    if (!lu.partials.Empty()) builder.FormPartials(lu, block);
  }
  return std::move(builder.list);
}

template <class T>
std::vector<OperationList<T>> CutList(const OperationList<T>& list, int parts) {
  const size_t steps = list.operations.size() + list.products.size();
  std::vector<OperationList<T>> cut;
  // An empty list ends here as well, so below there is at least one operation for the first part,
  // and `cut` is never empty at the end.
  if (parts <= 1 || list.operations.size() < static_cast<size_t>(parts)) {
    cut.push_back(list);
    return cut;
  }
  size_t operation = 0;
  size_t product = 0;
  for (int part = 0; part < parts && operation < list.operations.size(); ++part) {
    // An operation is never split, so a long one overruns its share. With 3 operations of 9, 0 and
    // 0 products, 3 parts should end at 4, 8 and 12 steps: the first operation alone reaches 10,
    // the second part stays empty, and two lists result.
    const size_t endSteps = steps * (part + 1) / parts;
    const size_t firstOperation = operation;
    const size_t firstProduct = product;
    while (operation < list.operations.size() && (operation + product < endSteps || part + 1 == parts)) {
      product += list.operations[operation++].productCount;
    }
    // A part that an earlier one overran stays empty, and is left out.
    if (operation == firstOperation) continue;
    OperationList<T>& next = cut.emplace_back();
    next.operations.assign(list.operations.begin() + firstOperation, list.operations.begin() + operation);
    next.products.assign(list.products.begin() + firstProduct, list.products.begin() + product);
  }
  cut.front().takeIn = list.takeIn;
  cut.back().giveBack = list.giveBack;
  return cut;
}

// The templates are defined here and not in the header, so other sources can link only to the
// types instantiated below. A further value type needs its own line for each function.
template struct OperationList<double>;
template struct OperationList<long double>;
template std::vector<OperationList<double>> CutList(const OperationList<double>&, int);
template std::vector<OperationList<long double>> CutList(const OperationList<long double>&, int);
template void ChooseListableColumns(LuFactors<double>&, int, int);
template void ChooseListableColumns(LuFactors<long double>&, int, int);
template OperationList<double> ListRefactorization(LuFactors<double>&, int, int, std::vector<int>&, bool);
template OperationList<long double> ListRefactorization(LuFactors<long double>&, int, int, std::vector<int>&, bool);
template OperationList<double> ListSolve(LuFactors<double>&);
template OperationList<long double> ListSolve(LuFactors<long double>&);
template OperationList<double> ListSolveBlocks(LuFactors<double>&, std::span<const int>, const SparseColumns<int>&,
                                               const std::vector<char>&);
template OperationList<long double> ListSolveBlocks(LuFactors<long double>&, std::span<const int>,
                                                    const SparseColumns<int>&, const std::vector<char>&);

}  // namespace orvane
