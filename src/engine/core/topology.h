// How the elements connect the nodes at DC, as their set-ups record it.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/device_records.h"

namespace orvane::ORVANE_PRECISION {

class Topology {
 public:
  // The element conducts between the two at DC. A node that is never paired has no path to ground.
  void RecordNodePair(Equation a, Equation b) { conducting_.Join(a, b); }
  // The element fixes the voltage between the two at DC, whatever its current.
  void RecordVoltageBranch(std::string_view element, Equation a, Equation b);

  // The lowest of the nodes that this one has a DC path to: kGround unless it floats.
  Equation IslandOf(Equation node) { return conducting_.Root(node); }
  // The elements of the first loop of voltage branches; empty when there is none.
  std::vector<std::string_view> FindVoltageLoop() const;

 private:
  // The root of a set is its lowest member.
  class DisjointSets {
   public:
    Equation Root(Equation node);
    // False when the two were in one set already.
    bool Join(Equation a, Equation b);

   private:
    std::vector<Equation> parents_;
  };

  struct VoltageBranch {
    std::string_view element;
    Equation a;
    Equation b;
  };

  std::vector<std::string_view> PathThroughBranches(size_t branchCount, Equation from, Equation to) const;

  DisjointSets conducting_;
  std::vector<VoltageBranch> voltageBranches_;
};

}  // namespace orvane::ORVANE_PRECISION
