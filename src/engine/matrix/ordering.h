// The ordering of the matrix by its pattern alone: block triangular form, then minimum degree within each block.
#pragma once

#include <span>
#include <vector>

#include "engine/matrix/matrix_types.h"

namespace orvane {

// The pattern of a sparse matrix, column by column.
struct ColumnPattern {
  std::vector<int> start = {0};  // Column k has the entries start[k] up to start[k + 1].
  std::vector<int> rows;

  int Begin(int column) const { return start[column]; }
  int End(int column) const { return start[column + 1]; }
  int Count(int column) const { return End(column) - Begin(column); }
  std::span<const int> Rows(int column) const { return {rows.data() + Begin(column), rows.data() + End(column)}; }
  void CloseColumn() { start.push_back(static_cast<int>(rows.size())); }
};

// The permuted matrix, counted from 0. No entry lies below the diagonal blocks, and the diagonal is the proposed
// sequence of pivots.
struct OrderedPattern : ColumnPattern {
  int size = 0;
  std::vector<int> elements;  // For each entry, the number of its element.
  std::vector<int> rowEquation;
  std::vector<int> columnEquation;
  std::vector<int> blockStart;  // With `size` as its last entry.
};

OrderedPattern OrderPattern(int size, const std::vector<MatrixPosition>& positions);

}  // namespace orvane
