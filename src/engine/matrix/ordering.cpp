#include "engine/matrix/ordering.h"

#include <suitesparse/amd.h>
#include <suitesparse/btf.h>

#include <algorithm>
#include <new>
#include <numeric>

namespace orvane {
namespace {

// The matching of rows to columns takes the first free row of a column. So each column lists its diagonal first, and
// then the rows that have no diagonal of their own (branch equations): other nodes then keep theirs.
OrderedPattern NaturalOrder(int size, const std::vector<MatrixPosition>& positions) {
  OrderedPattern pattern;
  pattern.size = size;
  pattern.start.assign(size + 1, 0);
  std::vector<char> hasDiagonal(size + 1);
  for (const auto [row, column] : positions) {
    ++pattern.start[column];
    if (row == column) hasDiagonal[row] = true;
  }
  std::partial_sum(pattern.start.begin(), pattern.start.end(), pattern.start.begin());

  pattern.rows.resize(positions.size());
  pattern.elements.resize(positions.size());
  std::vector<int> next = pattern.start;
  const auto append = [&](auto wanted) {
    for (size_t element = 0; element < positions.size(); ++element) {
      const auto [row, column] = positions[element];
      if (!wanted(row, column)) continue;
      const int entry = next[column - 1]++;
      pattern.rows[entry] = row - 1;
      pattern.elements[entry] = static_cast<int>(element);
    }
  };
  append([](int row, int column) { return row == column; });
  append([&](int row, int) { return !hasDiagonal[row]; });
  append([&](int row, int column) { return row != column && hasDiagonal[row]; });
  return pattern;
}

// Position k holds row rows[k] and column columns[k] of the natural order.
struct Permutation {
  std::vector<int> rows;
  std::vector<int> columns;
  std::vector<int> blockStart;

  std::vector<int> RowPositions() const {
    std::vector<int> positions(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) positions[rows[k]] = static_cast<int>(k);
    return positions;
  }
};

Permutation BlockTriangularForm(OrderedPattern& natural) {
  const size_t size = natural.size;
  Permutation order{std::vector<int>(size), std::vector<int>(size), std::vector<int>(size + 1)};
  if (size == 0) return order;
  std::vector<int> scratch(5 * size);
  constexpr double kNoWorkLimit = 0;
  double work = 0;
  int matched = 0;
  const int blocks =
      btf_order(natural.size, natural.start.data(), natural.rows.data(), kNoWorkLimit, &work, order.rows.data(),
                order.columns.data(), order.blockStart.data(), &matched, scratch.data());
  order.blockStart.resize(blocks + 1);
  // Columns left without a row are marked. The factorisation will find them singular.
  for (int& column : order.columns) column = BTF_UNFLIP(column);
  return order;
}

std::vector<int> MinimumDegreeOrder(const ColumnPattern& block) {
  std::vector<int> order(block.start.size() - 1);
  const int status =
      amd_order(static_cast<int>(order.size()), block.start.data(), block.rows.data(), order.data(), nullptr, nullptr);
  if (status < AMD_OK) throw std::bad_alloc();
  return order;
}

void Rearrange(int* values, const std::vector<int>& order) {
  const std::vector<int> before(values, values + order.size());
  for (size_t k = 0; k < order.size(); ++k) values[k] = before[order[k]];
}

void ReduceFillInBlocks(const OrderedPattern& natural, Permutation& order) {
  const std::vector<int> rowPositions = order.RowPositions();
  for (size_t b = 0; b + 1 < order.blockStart.size(); ++b) {
    const int first = order.blockStart[b];
    const int end = order.blockStart[b + 1];
    if (end - first <= 2) continue;
    ColumnPattern block;
    int entries = 0;
    for (int k = first; k < end; ++k) entries += natural.Count(order.columns[k]);
    block.start.reserve(end - first + 1);
    block.rows.reserve(entries);
    for (int k = first; k < end; ++k) {
      for (const int row : natural.Rows(order.columns[k])) {
        if (rowPositions[row] >= first) block.rows.push_back(rowPositions[row] - first);
      }
      std::sort(block.rows.begin() + block.start.back(), block.rows.end());
      block.CloseColumn();
    }
    const std::vector<int> within = MinimumDegreeOrder(block);
    Rearrange(&order.rows[first], within);
    Rearrange(&order.columns[first], within);
  }
}

OrderedPattern Permuted(const OrderedPattern& natural, Permutation order) {
  OrderedPattern pattern;
  pattern.size = natural.size;
  pattern.start.reserve(natural.start.size());
  pattern.rows.reserve(natural.rows.size());
  pattern.elements.reserve(natural.rows.size());
  const std::vector<int> rowPositions = order.RowPositions();
  for (const int column : order.columns) {
    for (int entry = natural.Begin(column); entry < natural.End(column); ++entry) {
      pattern.rows.push_back(rowPositions[natural.rows[entry]]);
      pattern.elements.push_back(natural.elements[entry]);
    }
    pattern.CloseColumn();
  }
  pattern.rowEquation = std::move(order.rows);
  pattern.columnEquation = std::move(order.columns);
  pattern.blockStart = std::move(order.blockStart);
  for (int& equation : pattern.rowEquation) ++equation;
  for (int& equation : pattern.columnEquation) ++equation;
  return pattern;
}

}  // namespace

OrderedPattern OrderPattern(int size, const std::vector<MatrixPosition>& positions) {
  OrderedPattern natural = NaturalOrder(size, positions);
  Permutation order = BlockTriangularForm(natural);
  ReduceFillInBlocks(natural, order);
  return Permuted(natural, std::move(order));
}

}  // namespace orvane
