// What the user is asked and told about a run.
#pragma once

#include <string>

#include "engine/output/engine_listener.h"
#include "settings/settings.h"

namespace orvane {

RunAnswer AskAboutTimeDomainModel(const std::string& model, const std::string& analysis);
RunAnswer AskAboutMissingModel(const std::string& model, const std::string& text);
RunAnswer ShowTempInNetlistWarning();
void ReportReadBackError(const std::string& rawPath);
void ReportLiveDisplayOutOfMemory();

// Whether a run's file is to go, by its setting. `what` names it in the question: "netlist", "data" or "log".
bool ShouldDeleteRunFile(AskChoice choice, const char* what, const std::string& path);

}  // namespace orvane
