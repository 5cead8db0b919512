// The "Simulation Results" of a component's editor.
#pragma once

#include <vector>

#include "databases/editors/edit_component.h"
#include "platform/form.h"

namespace orvane {

struct RunResultRow {
  const char* label;
  double value;
  const char* unit;
};

// The RMS current, the given rows and the dissipation.
void AddRunResults(Form& form, const ComponentFigures& figures, const std::vector<RunResultRow>& rows);

}  // namespace orvane
