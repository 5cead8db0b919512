// The dot commands that define nothing: analyses, sweeps, options, initial values and output statements.
#pragma once

#include <vector>

#include "engine/netlist/cards/card_reader.h"

namespace orvane {

// The sweeps of the .step cards and of a .temp card with several values.
std::vector<SweptQuantity> ReadSteps(Scope& top);

// The parameters that the .dc card sweeps, at their first values.
std::vector<SweepSetting> ReadSweptParameters(Scope& top);

// What the .temp and .options cards set, in °C.
std::optional<double> ReadTemperature(Scope& top);

// Enters a scope's commands into the netlist.
void ReadCommands(Scope& scope);

// These read a card from behind its command word.
SweptQuantity ReadSweep(CardReader& reader, bool allowsModels);
std::optional<AnalysisJob> ReadAnalysis(CardReader& reader, std::string_view command);
NetworkJob ReadNetworkJob(CardReader& reader);
OutputProbe ReadOutputProbe(CardReader& reader);

}  // namespace orvane
