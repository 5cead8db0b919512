// What a run needs from the application, whether a window or the command line starts it.
#pragma once

#include <span>
#include <string>

#include "engine/run/run_request.h"
#include "foundation/status.h"
#include "settings/settings.h"

namespace orvane {

class EngineGuiFlags;

// Names the run's raw file and log, and tells the reader where the libraries are.
RunRequest MakeRunRequest(const std::string& netlistPath, const Settings& settings);
// Refuses a netlist that is named like its own raw file or log.
Status CheckOutputPaths(const RunRequest& request);
// Removes the files that runs left, except those that the last run read: they are the user's.
void RemoveRunFiles(std::span<const std::string> paths, std::span<const std::string> inputs);
// Runs the engine on the calling thread, with the network at its service.
RunResult LaunchSimulation(RunRequest request, EngineGuiFlags& gui);

}  // namespace orvane
