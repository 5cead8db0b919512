/*
 * Ranks units for the vertical axes and places the axes around the plot.
 */
#include "plot/units.h"

#include <algorithm>
#include <array>

namespace orvane {
namespace {

int UnitRank(std::string_view unit) {
  constexpr std::array<std::string_view, 7> kRanked = {"V", "A", "W", "J", "ohm", "V/Hz½", "A/Hz½"};
  if (unit == kUnknownUnit) return kRanked.size() + 1;
  // A unit not in the list gets rank 7, below the unknown unit's 8, and ties are settled by
  // length.
  return static_cast<int>(std::ranges::find(kRanked, unit) - kRanked.begin());
}

}  // namespace

int CompareUnits(std::string_view a, std::string_view b) {
  if (const int byRank = UnitRank(a) - UnitRank(b)) return byRank;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

int AxisScreenPosition(int axis, int axisCount) {
  // Of five axes three stand left: axes 0 to 4 take places 2, 3, 1, 4, 0.
  const int leftCount = (axisCount + 1) / 2;
  return axis % 2 == 0 ? leftCount - 1 - axis / 2 : leftCount + axis / 2;
}

}  // namespace orvane
