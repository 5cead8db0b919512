// Simulates one netlist on the calling thread, with no window.
#pragma once

#include <string>

#include "foundation/status.h"
#include "settings/settings.h"

namespace orvane {

// With a `parseOnlyPath`, nothing is simulated and the expanded netlist is written there.
Status RunBatch(const std::string& deckPath, const std::string& parseOnlyPath, const Settings& settings);

}  // namespace orvane
