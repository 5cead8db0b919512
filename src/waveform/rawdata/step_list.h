// The stepped parameters of a run and their values in each step.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// What begins the description of a step in the log.
inline constexpr std::string_view kStepLinePrefix = ".step ";

struct StepList {
  std::vector<std::string> names;
  std::vector<std::vector<double>> steps;  // For each step, one value for each name.
};

// Adds the step that a text such as "r=1000 temp=27" describes. The first one gives the names.
void ParseStepLine(StepList& list, std::string_view text);

// The steps of the ".step " lines of a run's log; empty when it has none.
std::optional<StepList> ReadStepLines(const std::string& logPath);

// "R=1K Temp=27  (Run: 1/3)", for a step counted from 0.
std::string FormatRunLabel(const StepList& list, std::size_t step);

}  // namespace orvane
