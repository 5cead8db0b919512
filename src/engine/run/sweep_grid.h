// Walks all combinations of nested sweeps, the first fastest: those of .step, and those of .dc.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/netlist/netlist_reader.h"

namespace orvane {

class SweepGrid {
 public:
  // `stopShort`: a linear sweep leaves out its stop value, as IC-CAP expects of a DC sweep.
  explicit SweepGrid(std::span<const SweptQuantity> sweeps, bool stopShort = false);

  // 1 when there is no sweep.
  int PointCount() const { return pointCount_; }
  const std::vector<double>& Values(int level) const { return values_[level]; }
  // One for each sweep.
  std::vector<SweepSetting> SettingsAt(int point) const;

 private:
  std::span<const SweptQuantity> sweeps_;
  std::vector<std::vector<double>> values_;
  int pointCount_ = 1;
};

// "r=1000 temp=27"
std::string FormatStepDescription(std::span<const SweepSetting> settings);

// The type word of a swept quantity in the raw file.
std::string StepQuantityKind(const SweepTarget& target);

}  // namespace orvane
