// What a run needs from the application, whether a window or the command line starts it.
#pragma once

#include <string>

#include "engine/run/run_request.h"
#include "settings/settings.h"

namespace orvane {

// Names the run's raw file and log, and tells the reader where the libraries are.
RunRequest MakeRunRequest(const std::string& netlistPath, const Settings& settings);

}  // namespace orvane
