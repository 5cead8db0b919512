// Hands the parts of a sheet their share of a run's power report.
#pragma once

#include <optional>

#include "schematic/files/sheet.h"
#include "waveform/power_report.h"

namespace orvane {

struct InstanceResults {
  std::optional<PowerTableEntry> power;
  std::vector<std::string> remarks;
};

// Replaces the results of every instance, and sets the sheet's `hasPowerResults`: whether the report covers every part
// that can carry a current.
void AttachInstanceResultData(SchematicSheet& sheet, const PowerReport& report);

}  // namespace orvane
