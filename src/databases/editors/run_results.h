// The "Simulation Results" of a component's editor.
#pragma once

#include <optional>
#include <vector>

#include "platform/form.h"
#include "schematic/files/sheet.h"
#include "waveform/power_report.h"

namespace orvane {

// What the last run's power report says of a component's first port.
struct RunFigures : PortStatistics {
  double averagePower = 0;
};

std::optional<RunFigures> LastRunOf(const SchSymbolInst& instance);

struct RunResultRow {
  const char* label;
  double value;
  const char* unit;
};

// The RMS current, the given rows and the dissipation.
void AddRunResults(Form& form, const RunFigures& figures, const std::vector<RunResultRow>& rows);

}  // namespace orvane
