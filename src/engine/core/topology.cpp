/*
 * Tells which nodes conduct to each other at DC, and finds the first loop that branches of fixed
 * voltage close. A recorded branch goes both into the sets of joined nodes and, in order of
 * arrival, into a list. The loop search replays that list into fresh sets: the first branch that
 * joins nothing new closes a loop, and a walk over the branches before it names the rest.
 */
#include "engine/core/topology.h"

#include <algorithm>
#include <unordered_map>

namespace orvane::ORVANE_PRECISION {

Equation Topology::DisjointSets::Root(Equation node) {
  while (std::ssize(parents_) <= node) parents_.push_back(static_cast<Equation>(parents_.size()));
  while (parents_[node] != node) {
    // Links the node to its grandparent, to shorten later walks: in the chain 3, 2, 1, 0, node 3
    // gets parent 1.
    parents_[node] = parents_[parents_[node]];
    node = parents_[node];
  }
  return node;
}

bool Topology::DisjointSets::Join(Equation a, Equation b) {
  // The lower root becomes the parent, which keeps each root the lowest member of its set.
  const auto [low, high] = std::minmax({Root(a), Root(b)});
  parents_[high] = low;
  return low != high;
}

void Topology::RecordVoltageBranch(std::string_view element, Equation a, Equation b) {
  voltageBranches_.push_back({element, a, b});
  RecordNodePair(a, b);
}

std::vector<std::string_view> Topology::FindVoltageLoop() const {
  DisjointSets joined;
  for (size_t i = 0; i < voltageBranches_.size(); ++i) {
    const VoltageBranch& closing = voltageBranches_[i];
    if (joined.Join(closing.a, closing.b)) continue;
    std::vector<std::string_view> loop = PathThroughBranches(i, closing.a, closing.b);
    loop.push_back(closing.element);
    return loop;
  }
  return {};
}

// The first `branchCount` branches form a forest in which the two nodes are connected.
std::vector<std::string_view> Topology::PathThroughBranches(size_t branchCount, Equation from, Equation to) const {
  std::unordered_map<Equation, std::vector<const VoltageBranch*>> branchesAt;
  for (size_t i = 0; i < branchCount; ++i) {
    for (Equation end : {voltageBranches_[i].a, voltageBranches_[i].b}) branchesAt[end].push_back(&voltageBranches_[i]);
  }
  const auto otherEnd = [](const VoltageBranch& branch, Equation end) { return end == branch.a ? branch.b : branch.a; };

  std::unordered_map<Equation, const VoltageBranch*> reachedBy = {{from, nullptr}};
  for (std::vector<Equation> pending = {from}; !pending.empty();) {
    const Equation node = pending.back();
    pending.pop_back();
    for (const VoltageBranch* branch : branchesAt[node]) {
      if (reachedBy.emplace(otherEnd(*branch, node), branch).second) pending.push_back(otherEnd(*branch, node));
    }
  }

  std::vector<std::string_view> path;
  // Runs back from `to`. A branch with both ends on one node gives an empty path, so its loop is
  // that element alone.
  for (Equation node = to; node != from; node = otherEnd(*reachedBy[node], node))
    path.push_back(reachedBy[node]->element);
  return path;
}

}  // namespace orvane::ORVANE_PRECISION
