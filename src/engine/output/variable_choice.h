// Settles what a plot holds, and asks the user when the save list says so or yields nothing.
#pragma once

#include "engine/output/variable_table.h"

namespace orvane {

class EngineGuiFlags;
struct Settings;

// A choice of the user's stays in `saveList`, for the later steps of the run.
VariableTable ChooseVariables(const CircuitView& circuit, const PlotRequest& request, SaveList& saveList,
                              const Settings& settings, RunLog& log, EngineGuiFlags& gui);

}  // namespace orvane
