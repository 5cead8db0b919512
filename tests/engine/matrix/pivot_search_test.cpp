#include "engine/matrix/pivot_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <functional>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "engine/matrix/ordering.h"

namespace orvane {
namespace {

// One strongly connected block of 80 unknowns: a chain both ways, with ties across it that make fill-in.
template <class Scalar>
struct Network {
  static constexpr int kSize = 80;

  ElementPool<double> elements;
  OrderedPattern pattern;
  MatrixOptions options;
  LuFactors<Scalar> lu;

  Network() {
    std::mt19937 random(3);
    const auto add = [&](int row, int column, double real, double imag) {
      auto* element = elements.FindOrAdd({row, column});
      element->real += real;
      element->imag() += imag;
    };
    for (int node = 1; node <= kSize; ++node) {
      add(node, node, 4, 1);
      if (node < kSize) {
        add(node, node + 1, -1, -0.3);
        add(node + 1, node, -1.5, 0.2);
      }
      if (node % 3 == 0) add(node, static_cast<int>(random() % kSize) + 1, -0.7, 0.1);
    }
    pattern = OrderPattern(kSize, elements.Positions());
  }

  // Makes the pivot of a column a million millionth of what it is, through the element at its place.
  void Collapse(int column) {
    const size_t count = elements.Positions().size();
    auto* element = elements.FindOrAdd({lu.rowEquation[column], pattern.columnEquation[column]});
    ASSERT_EQ(elements.Positions().size(), count);
    const Scalar pivot = (1 - 1e-12) / lu.inversePivots[column];
    element->real -= std::real(pivot);
    element->imag() -= std::imag(pivot);
  }

  // The largest error of the solution x[i] = i of the present values.
  double SolutionError() {
    std::vector<Scalar> rhs(kSize + 1);
    const auto& positions = elements.Positions();
    for (size_t index = 0; index < positions.size(); ++index) {
      rhs[positions[index].row] += ScalarTraits<Scalar>::Read(elements.At(index)) * Scalar(positions[index].column);
    }
    for (int k = 0; k < kSize; ++k) lu.vector[k] = rhs[lu.rowEquation[k]];
    lu.Solve();
    double error = 0;
    for (int k = 0; k < kSize; ++k) {
      const double value = std::abs(lu.vector[k] - Scalar(pattern.columnEquation[k]));
      if (!(value <= error)) error = value;
    }
    return error;
  }

  bool RefactorHolds() { return lu.Refactor() <= lu.growthLimit && lu.PivotsAreResolved(); }
};

template <class Scalar>
void CheckSearchFromCollapsedPivot() {
  Network<Scalar> network;
  auto& lu = network.lu;
  ASSERT_FALSE(FactorWithPivotSearch(network.pattern, network.elements, network.options, lu));
  int collapsed = 2 * Network<Scalar>::kSize / 3;
  while (lu.lower.Count(collapsed) == 0) ++collapsed;

  network.Collapse(collapsed);
  // A refactorisation that stops where the growth passes its limit leaves the columns before it as a whole one does,
  // and the search may keep only those.
  EXPECT_FALSE(lu.RefactorWithinLimit());
  EXPECT_EQ(lu.refactoredColumns, collapsed);
  EXPECT_EQ(FirstRejectedColumn(lu, network.options), collapsed);
  const std::vector<Scalar> stopped(lu.lower.values.begin(), lu.lower.values.begin() + lu.lower.End(collapsed - 1));
  EXPECT_FALSE(network.RefactorHolds());
  EXPECT_TRUE(std::ranges::equal(stopped, std::span(lu.lower.values).first(stopped.size())));
  const std::vector<int> pivotsBefore = lu.rowEquation;
  const std::vector<Scalar> inversesBefore = lu.inversePivots;
  ASSERT_EQ(FirstRejectedColumn(lu, network.options), collapsed);

  ASSERT_FALSE(FactorWithPivotSearch(network.pattern, network.elements, network.options, lu, collapsed));
  for (int k = 0; k < collapsed; ++k) {
    EXPECT_EQ(lu.rowEquation[k], pivotsBefore[k]) << k;
    EXPECT_EQ(lu.inversePivots[k], inversesBefore[k]) << k;
  }
  EXPECT_NE(lu.rowEquation[collapsed], pivotsBefore[collapsed]);
  EXPECT_LT(network.SolutionError(), 1e-10);
  // The pattern that the search left is whole: refactoring on it gives the same solution.
  EXPECT_TRUE(network.RefactorHolds());
  EXPECT_LT(network.SolutionError(), 1e-10);
  EXPECT_EQ(FirstRejectedColumn(lu, network.options), Network<Scalar>::kSize);
  EXPECT_TRUE(lu.RefactorWithinLimit());
  EXPECT_LT(network.SolutionError(), 1e-10);

  // Columns kept with a pivot that can no longer stand do not hide it: the whole matrix is searched.
  network.Collapse(collapsed);
  const int searched = lu.rowEquation[collapsed];
  EXPECT_FALSE(network.RefactorHolds());
  ASSERT_FALSE(FactorWithPivotSearch(network.pattern, network.elements, network.options, lu, collapsed + 1));
  EXPECT_NE(lu.rowEquation[collapsed], searched);
  EXPECT_TRUE(network.RefactorHolds());
  EXPECT_LT(network.SolutionError(), 1e-10);
}

TEST(PivotSearch, SearchesAgainFromTheColumnWhosePivotCollapsed) {
  CheckSearchFromCollapsedPivot<double>();
  CheckSearchFromCollapsedPivot<std::complex<double>>();
}

// Each column of L and U holds the rows that elimination in the order of the pivots gives, worked out densely.
void ExpectPatternOfThePivots(const Network<double>& network) {
  constexpr int kSize = Network<double>::kSize;
  const LuFactors<double>& lu = network.lu;
  ASSERT_EQ(network.pattern.blockStart.size(), 2u);
  std::vector<int> placeOfRow(kSize + 1), placeOfColumn(kSize + 1);
  for (int k = 0; k < kSize; ++k) {
    placeOfRow[lu.rowEquation[k]] = k;
    placeOfColumn[network.pattern.columnEquation[k]] = k;
  }
  std::vector<std::vector<char>> filled(kSize, std::vector<char>(kSize));
  for (const MatrixPosition& position : network.elements.Positions()) {
    filled[placeOfRow[position.row]][placeOfColumn[position.column]] = 1;
  }
  for (int k = 0; k < kSize; ++k) {
    for (int i = k + 1; i < kSize; ++i) {
      for (int j = k + 1; j < kSize && filled[i][k]; ++j) filled[i][j] |= filled[k][j];
    }
  }
  for (int k = 0; k < kSize; ++k) {
    std::vector<int> lower, upper;
    for (int i = k + 1; i < kSize; ++i) {
      if (filled[i][k]) lower.push_back(i);
    }
    for (int i = 0; i < k; ++i) {
      if (filled[i][k]) upper.push_back(i);
    }
    EXPECT_TRUE(std::ranges::equal(lu.lower.Rows(k), lower)) << "L, column " << k;
    EXPECT_TRUE(std::ranges::equal(lu.upper.Rows(k), upper)) << "U, column " << k;
  }
}

// A search from a column takes over the last pattern of the later columns whose sources keep theirs; each time, the
// factors have the pattern of their new pivots and solve the system.
TEST(PivotSearch, ColumnsAfterTheSearchedOneHaveThePatternOfTheirPivots) {
  Network<double> network;
  auto& lu = network.lu;
  ASSERT_FALSE(FactorWithPivotSearch(network.pattern, network.elements, network.options, lu));
  ExpectPatternOfThePivots(network);
  for (int collapsed : {20, 50, 35, 60}) {
    SCOPED_TRACE(collapsed);
    while (lu.lower.Count(collapsed) == 0) ++collapsed;
    network.Collapse(collapsed);
    EXPECT_FALSE(lu.RefactorWithinLimit());
    const int first = FirstRejectedColumn(lu, network.options);
    ASSERT_GT(first, 0);
    ASSERT_FALSE(FactorWithPivotSearch(network.pattern, network.elements, network.options, lu, first));
    ExpectPatternOfThePivots(network);
    EXPECT_LT(network.SolutionError(), 1e-10);
  }
}

// Threads that share the sorting and the renumbering after the elimination leave the factors as one thread does, from
// the first column and from one in the middle.
TEST(PivotSearch, ThreadsLeaveTheFactorsOfOneThread) {
  constexpr int kSize = 30000;
  ElementPool<double> elements;
  std::mt19937 random(7);
  const auto add = [&](int row, int column, double value) { elements.FindOrAdd({row, column})->real += value; };
  for (int node = 1; node <= kSize; ++node) {
    add(node, node, 4);
    if (node < kSize) {
      add(node, node + 1, -1);
      add(node + 1, node, -1.5);
    }
    // Ties to near nodes, which make fill-in without filling the matrix.
    if (node % 3 == 0) add(node, std::min<int>(kSize, node + 2 + random() % 30), -0.7);
  }
  const OrderedPattern pattern = OrderPattern(kSize, elements.Positions());
  int rounds = 0;
  const MatrixThreads threads = {.count = [] { return 4; },
                                 .run = [&rounds](int jobs, const std::function<void(int)>& job) {
                                   ++rounds;
                                   std::vector<std::jthread> helpers;
                                   for (int number = 1; number < jobs; ++number) helpers.emplace_back(job, number);
                                   job(0);
                                 }};
  const MatrixOptions options;
  LuFactors<double> alone, shared;
  for (const int first : {0, kSize / 2}) {
    SCOPED_TRACE(first);
    ASSERT_FALSE(FactorWithPivotSearch(pattern, elements, options, alone, first));
    ASSERT_FALSE(FactorWithPivotSearch(pattern, elements, options, shared, first, nullptr, &threads));
    EXPECT_EQ(shared.rowEquation, alone.rowEquation);
    EXPECT_EQ(shared.inversePivots, alone.inversePivots);
    for (const auto& [mine, theirs] : {std::pair(&shared.lower, &alone.lower), std::pair(&shared.upper, &alone.upper),
                                       std::pair(&shared.coupling, &alone.coupling)}) {
      EXPECT_EQ(mine->start, theirs->start);
      EXPECT_EQ(mine->rows, theirs->rows);
      EXPECT_EQ(mine->values, theirs->values);
    }
    EXPECT_EQ(shared.blockElements.rows, alone.blockElements.rows);
    EXPECT_EQ(shared.blockElements.values, alone.blockElements.values);
    for (int k = 0; k < kSize; ++k) ASSERT_TRUE(std::ranges::is_sorted(shared.upper.Rows(k))) << k;
  }
  EXPECT_GT(rounds, 0);
}

}  // namespace
}  // namespace orvane
