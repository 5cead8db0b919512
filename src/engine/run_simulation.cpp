#include "engine/run_simulation.h"

namespace orvane {

RunResult RunSimulation(const RunRequest&, EngineGuiFlags&) { return {.errorText = "No analysis is available."}; }

}  // namespace orvane
