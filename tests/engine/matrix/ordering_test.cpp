#include "engine/matrix/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace orvane {
namespace {

// Nodes with their diagonals and random couplings, and sources whose branch equations have no diagonal.
std::vector<MatrixPosition> RandomCircuit(std::mt19937& random, int nodes, int sources) {
  std::set<std::pair<int, int>> taken;
  std::vector<MatrixPosition> positions;
  const auto add = [&](int row, int column) {
    if (taken.insert({row, column}).second) positions.push_back({row, column});
  };
  for (int coupling = 0; coupling < 2 * nodes; ++coupling) {
    const int a = 1 + static_cast<int>(random() % nodes);
    const int b = 1 + static_cast<int>(random() % nodes);
    add(a, a);
    add(a, b);
    add(b, a);
  }
  for (int source = 0; source < sources; ++source) {
    const int node = 1 + static_cast<int>(random() % nodes);
    add(node, nodes + source + 1);
    add(nodes + source + 1, node);
  }
  return positions;
}

// Each column of the ordered pattern holds the elements of one column of the matrix: its diagonal first, then the rows
// that have no diagonal, then the others, each in the order of the elements. No entry lies below the diagonal blocks.
TEST(Ordering, KeepsEveryElementInItsColumnInTheOrderThatTheMatchingNeeds) {
  std::mt19937 random(11);
  for (const auto& [nodes, sources] : {std::pair(1, 0), std::pair(5, 1), std::pair(40, 3), std::pair(300, 12)}) {
    const std::vector<MatrixPosition> positions = RandomCircuit(random, nodes, sources);
    const int size = nodes + sources;
    const OrderedPattern pattern = OrderPattern(size, positions);
    std::set<std::pair<int, int>> diagonals;
    for (const auto [row, column] : positions) {
      if (row == column) diagonals.insert({row, column});
    }
    const auto hasDiagonal = [&](int equation) { return diagonals.contains({equation, equation}); };

    std::vector<int> seen(positions.size(), 0);
    std::vector<int> blockOf(size);
    for (size_t block = 0; block + 1 < pattern.blockStart.size(); ++block) {
      for (int k = pattern.blockStart[block]; k < pattern.blockStart[block + 1]; ++k) blockOf[k] = block;
    }
    for (int k = 0; k < size; ++k) {
      const int column = pattern.columnEquation[k];
      int lastClass = -1;
      int lastElement = -1;
      for (int entry = pattern.Begin(k); entry < pattern.End(k); ++entry) {
        const int element = pattern.elements[entry];
        ++seen[element];
        const int row = pattern.rowEquation[pattern.rows[entry]];
        ASSERT_EQ(positions[element].row, row);
        ASSERT_EQ(positions[element].column, column);
        EXPECT_LE(blockOf[pattern.rows[entry]], blockOf[k]);
        const int entryClass = row == column ? 0 : hasDiagonal(row) ? 2 : 1;
        EXPECT_TRUE(entryClass > lastClass || (entryClass == lastClass && entryClass > 0 && element > lastElement))
            << "column " << column << ", row " << row;
        lastClass = entryClass;
        lastElement = element;
      }
    }
    EXPECT_EQ(std::ranges::count(seen, 1), std::ssize(positions));
  }
}

}  // namespace
}  // namespace orvane
