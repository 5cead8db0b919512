// Where the pieces of a shared pass are cut: at the borders of the circuit's cells, where there are such borders.
#pragma once

#include <span>
#include <vector>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

// One kind of a shared pass: the model of each of its positions, and the unknowns that each position's stamps reach
// (each once, ground left out), the lists of the positions one after another, that of position p from
// `firstReached[p]` to `firstReached[p + 1]`. With no lists (`firstReached` empty) nothing is known of the positions'
// unknowns.
struct CutTask {
  std::vector<int> modelOf;
  std::vector<int> firstReached;
  std::vector<int> reached;
};

// The piece of each position of each task. Piece k holds about the k-th share of each model's instances, in their
// order, as in a circuit made of like cells the instances that meet at a node then tend to lie in one piece. Each cut
// is moved, within a few percent of a share, to where the circuit's cells meet: where the instances before it and
// those after share no unknown but those that many instances reach anyway (a supply, say), which every piece reaches.
// Every model is cut at the same border, found from each instance's key: the lowest unknown of its own that is not
// such a shared one. Where no such border lies near, the cut stays at the share's end. It depends on the circuit
// alone.
std::vector<std::vector<int>> CutIntoPieces(std::span<const CutTask> tasks, int pieces);

}  // namespace orvane::ORVANE_PRECISION
