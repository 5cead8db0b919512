#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/core/piece_cuts.h"

namespace orvane::normal {
namespace {

void Add(CutTask& task, int model, const std::vector<int>& unknowns) {
  if (task.firstReached.empty()) task.firstReached.push_back(0);
  task.modelOf.push_back(model);
  task.reached.insert(task.reached.end(), unknowns.begin(), unknowns.end());
  task.firstReached.push_back(static_cast<int>(task.reached.size()));
}

// The pieces that reach each unknown.
std::map<int, std::set<int>> PiecesOf(const std::vector<CutTask>& tasks, const std::vector<std::vector<int>>& pieceOf) {
  std::map<int, std::set<int>> pieces;
  for (size_t task = 0; task < tasks.size(); ++task) {
    for (size_t position = 0; position < tasks[task].modelOf.size(); ++position) {
      for (int index = tasks[task].firstReached[position]; index < tasks[task].firstReached[position + 1]; ++index) {
        pieces[tasks[task].reached[index]].insert(pieceOf[task][position]);
      }
    }
  }
  return pieces;
}

// The share's end falls inside a cell of three transistors and a capacitor, all of them listed cell after cell, the
// transistors of two models in turn: the cuts move to the cells' borders, and only the supply, which every transistor
// reaches, and a clock, which every capacitor reaches, are reached by several pieces. The pieces stay in runs, their
// sizes near the shares.
TEST(PieceCuts, FallWhereTheCellsMeet) {
  constexpr int kCells = 41, kPieces = 4, kSupply = 1, kClock = 1000;
  std::vector<CutTask> tasks(2);
  for (int cell = 0; cell < kCells; ++cell) {
    const int node = 2 + 3 * cell;
    for (int stage = 0; stage < 3; ++stage) Add(tasks[0], stage % 2, {kSupply, node + stage, node + (stage + 1) % 3});
    Add(tasks[1], 0, {node + 2, kClock});
  }
  const std::vector<std::vector<int>> pieceOf = CutIntoPieces(tasks, kPieces);
  for (const auto& [unknown, pieces] : PiecesOf(tasks, pieceOf)) {
    EXPECT_EQ(pieces.size(), unknown == kSupply || unknown == kClock ? size_t{kPieces} : size_t{1}) << "unknown " << unknown;
  }
  for (const std::vector<int>& pieces : pieceOf) {
    EXPECT_TRUE(std::ranges::is_sorted(pieces));
    for (int piece = 0; piece < kPieces; ++piece) {
      const auto size = std::ranges::count(pieces, piece);
      EXPECT_NEAR(static_cast<double>(size), static_cast<double>(pieces.size()) / kPieces, 2.5) << "piece " << piece;
    }
  }
}

// A ladder, each rung sharing a node with the next, has no border: and where the cells are too long for the window,
// none lies near. The cuts stay at the shares' ends.
TEST(PieceCuts, StayAtTheSharesWhereNoBorderLiesNear) {
  constexpr int kPieces = 4;
  for (const int cellLength : {1, 40}) {
    CutTask task;
    for (int position = 0; position < 123; ++position) {
      const int cell = position / cellLength;
      Add(task, 0, cellLength == 1 ? std::vector{2 + position, 3 + position} : std::vector{2 + cell});
    }
    const std::vector<std::vector<int>> pieceOf = CutIntoPieces(std::vector{task}, kPieces);
    for (int position = 0; position < 123; ++position) {
      EXPECT_EQ(pieceOf[0][position], position * kPieces / 123) << "cells of " << cellLength << ", at " << position;
    }
  }
}

}  // namespace
}  // namespace orvane::normal
