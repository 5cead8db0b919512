// The way into the engine.
#pragma once

#include "engine/output/engine_listener.h"
#include "engine/run/run_request.h"

namespace orvane {

// Reads a netlist, simulates it in the precision that the settings choose, and writes the raw file and the log. Runs
// share nothing, so several may be under way at once. `gui` pauses and cancels the run and receives its notifications.
RunResult RunSimulation(const RunRequest& request, EngineGuiFlags& gui);

}  // namespace orvane
