/*
 * Numbers the combinations of nested sweeps from 0 to PointCount() - 1 and finds the settings of a
 * point from its number alone. The constructor expands the ranges into values, and SettingsAt
 * picks from them. The sweeps are held as a span, so the caller's array must outlive the grid.
 */
#include "engine/run/sweep_grid.h"

#include <limits>

#include "engine/common/fatal_error.h"

namespace orvane {

SweepGrid::SweepGrid(std::span<const SweptQuantity> sweeps, bool stopShort) : sweeps_(sweeps) {
  for (const SweptQuantity& sweep : sweeps) {
    std::vector<double>& values = values_.emplace_back(SweepValues(sweep.range));
    // A sweep of a single value keeps it, since it would otherwise be empty.
    if (stopShort && sweep.range.scale == SweepScale::kLinear && values.size() > 1) values.pop_back();
    if (values.empty()) FatalError("The sweep of %s has no values.", sweep.target.Label());
    // Dividing the limit avoids the overflow that multiplying first could cause.
    if (std::ssize(values) > std::numeric_limits<int>::max() / pointCount_)
      FatalError("The sweeps have too many points.");
    pointCount_ *= static_cast<int>(values.size());
  }
}

std::vector<SweepSetting> SweepGrid::SettingsAt(int point) const {
  std::vector<SweepSetting> settings;
  for (size_t level = 0; level < sweeps_.size(); ++level) {
    const int count = static_cast<int>(values_[level].size());
    // The point is read as a number whose digits have the sweeps' counts as bases. With counts 3
    // and 2, point 4 gives index 4 % 3 = 1, then 4 / 3 = 1 and index 1 % 2 = 1.
    settings.push_back({sweeps_[level].target, values_[level][point % count]});
    point /= count;
  }
  return settings;
}

std::string FormatStepDescription(std::span<const SweepSetting> settings) {
  std::string text;
  for (const auto& [target, value] : settings)
    AppendFormat(text, "%s%s=%.9g", text.empty() ? "" : " ", target.Label(), value);
  return text;
}

std::string StepQuantityKind(const SweepTarget& target) {
  if (target.kind == SweepTarget::Kind::kTemperature) return "temperature";
  if (target.kind != SweepTarget::Kind::kSource) return "param";
  return target.name.starts_with('i') ? "current" : "voltage";
}

}  // namespace orvane
