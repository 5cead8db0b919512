// The small dialogs in which the user picks one of several things. Each gives nothing after Cancel.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One member of an array of instances.
std::optional<std::string> SelectInstance(const std::vector<std::string>& names);
// The member of the array that an instance name stands for, whose schematic is to open; empty for a name of one
// instance. None after Cancel, or when the name expands to nothing, which is reported.
std::optional<std::string> SelectArrayMember(const std::string& instanceName);

// One of the voltages of a bus or the currents of an array. Asks only when there is a choice.
std::optional<std::string> SelectTrace(const std::vector<std::string>& traces);

// The index of the analysis to run.
std::optional<std::size_t> SelectAnalysis(const std::vector<std::string>& directives);

// What a run has remarked on a part.
void ShowInstanceWarning(const std::string& instanceName, const std::vector<std::string>& remarks);

}  // namespace orvane
