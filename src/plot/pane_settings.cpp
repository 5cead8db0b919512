/*
 * Works out how much time an eye diagram spans and whether it can be shown, and looks up saved
 * axis states by name.
 */
#include "plot/pane_settings.h"

#include <algorithm>
#include <cmath>

#include "foundation/text.h"

namespace orvane {

// A count of 0 or less is taken as one period.
double EyeDiagram::Width() const { return std::max(periods, 1) * period; }

bool EyeDiagram::IsShown() const { return available && !suppressed && Width() > 0 && std::isfinite(Width()); }

PlotAxisState* PaneSettings::FindAxisState(std::string_view name) {
  const auto found =
      std::ranges::find_if(axisStates, [&](const auto& state) { return EqualsNoCase(state.name, name); });
  return found == axisStates.end() ? nullptr : &*found;
}

}  // namespace orvane
