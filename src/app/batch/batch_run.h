// Simulates one netlist on the calling thread, with no window.
#pragma once

#include <string>

#include "foundation/status.h"
#include "settings/settings.h"

namespace orvane {

// Whether anything but the end of the process follows the run.
enum class AfterBatch { kGoOn, kProcessEnds };

// With a `parseOnlyPath`, nothing is simulated and the expanded netlist is written there. Where the process ends
// after the run, the run leaves its circuit's memory to the system instead of freeing it.
Status RunBatch(const std::string& deckPath, const std::string& parseOnlyPath, const Settings& settings,
                AfterBatch after = AfterBatch::kGoOn);

}  // namespace orvane
