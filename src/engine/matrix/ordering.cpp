#include "engine/matrix/ordering.h"

#include <suitesparse/amd.h>
#include <suitesparse/btf.h>

#include <algorithm>
#include <new>
#include <numeric>

namespace orvane {
namespace {

// The matching of rows to columns takes the first free row of a column. So each column lists its diagonal first, and
// then the rows that have no diagonal of their own (branch equations): other nodes then keep theirs. Within each of
// these the entries follow the elements' order.
OrderedPattern NaturalOrder(int size, const std::vector<MatrixPosition>& positions) {
  OrderedPattern pattern;
  pattern.size = size;
  std::vector<int>& start = pattern.start;
  start.assign(size + 1, 0);
  std::vector<char> hasDiagonal(size + 1);
  for (const auto [row, column] : positions) {
    ++start[column];
    if (row == column) hasDiagonal[row] = true;
  }
  std::partial_sum(start.begin(), start.end(), start.begin());

  pattern.rows.resize(positions.size());
  pattern.elements.resize(positions.size());
  int* const rows = pattern.rows.data();
  int* const elements = pattern.elements.data();
  std::vector<int> next(size);
  for (int k = 0; k < size; ++k) next[k] = start[k] + hasDiagonal[k + 1];
  for (size_t element = 0; element < positions.size(); ++element) {
    const auto [row, column] = positions[element];
    const int entry = row == column ? start[column - 1] : next[column - 1]++;
    rows[entry] = row - 1;
    elements[entry] = static_cast<int>(element);
  }

  // The few columns that hold a row without a diagonal move those rows to the front, keeping both orders.
  std::vector<std::pair<int, int>> others;
  for (int k = 0; k < size; ++k) {
    const int first = start[k] + hasDiagonal[k + 1];
    const int end = start[k + 1];
    int entry = first;
    while (entry < end && hasDiagonal[rows[entry] + 1]) ++entry;
    if (entry == end) continue;
    others.clear();
    int placed = first;
    for (entry = first; entry < end; ++entry) {
      if (hasDiagonal[rows[entry] + 1]) {
        others.emplace_back(rows[entry], elements[entry]);
      } else {
        rows[placed] = rows[entry];
        elements[placed++] = elements[entry];
      }
    }
    for (const auto& [row, element] : others) {
      rows[placed] = row;
      elements[placed++] = element;
    }
  }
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

// Columns hold a few rows, nearly in order.
void SortShort(int* begin, int* end) {
  for (int* at = begin + 1; at < end; ++at) {
    const int value = *at;
    int* hole = at;
    for (; hole > begin && hole[-1] > value; --hole) *hole = hole[-1];
    *hole = value;
  }
}

void ReduceFillInBlocks(const OrderedPattern& natural, Permutation& order) {
  const std::vector<int> rowPositions = order.RowPositions();
  ColumnPattern block;
  for (size_t b = 0; b + 1 < order.blockStart.size(); ++b) {
    const int first = order.blockStart[b];
    const int end = order.blockStart[b + 1];
    if (end - first <= 2) continue;
    int entries = 0;
    for (int k = first; k < end; ++k) entries += natural.Count(order.columns[k]);
    // No entry lies below the diagonal blocks, so a row of the block's columns is in the block or above it.
    block.start.resize(end - first + 1);
    block.rows.resize(entries);
    int* const rows = block.rows.data();
    int at = 0;
    for (int k = first; k < end; ++k) {
      const int begin = at;
      block.start[k - first] = begin;
      for (const int row : natural.Rows(order.columns[k])) {
        if (rowPositions[row] >= first) rows[at++] = rowPositions[row] - first;
      }
      SortShort(rows + begin, rows + at);
    }
    block.start[end - first] = at;
    const std::vector<int> within = MinimumDegreeOrder(block);
    Rearrange(&order.rows[first], within);
    Rearrange(&order.columns[first], within);
  }
}

OrderedPattern Permuted(const OrderedPattern& natural, Permutation order) {
  OrderedPattern pattern;
  pattern.size = natural.size;
  pattern.start.resize(natural.start.size());
  pattern.rows.resize(natural.rows.size());
  pattern.elements.resize(natural.rows.size());
  int* const rows = pattern.rows.data();
  int* const elements = pattern.elements.data();
  const std::vector<int> rowPositions = order.RowPositions();
  int at = 0;
  for (int k = 0; k < natural.size; ++k) {
    pattern.start[k] = at;
    const int column = order.columns[k];
    for (int entry = natural.Begin(column); entry < natural.End(column); ++entry, ++at) {
      rows[at] = rowPositions[natural.rows[entry]];
      elements[at] = natural.elements[entry];
    }
  }
  pattern.start[natural.size] = at;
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
