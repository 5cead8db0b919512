// The .four statement: the harmonics of transient traces over their last periods.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/status.h"

namespace orvane {

class CRawData;

// All of its members may be empty.
struct FourierHooks {
  // Told each trace before it is analysed.
  std::function<void(const std::string& trace)> onTrace;
  // Called often; it may throw to end the analysis.
  std::function<void()> poll;
  // The phase, in radians, of the sine source whose current the trace is.
  std::function<std::optional<double>(const std::string& trace)> sourcePhase;
};

struct FourierReport {
  std::string text;
  bool hasNotice = false;  // The text holds a complaint that the user should be shown.
};

// The traces that a lower-case statement names: "V(out)", "I(v1)".
std::vector<std::string> FourierTraces(std::string_view line);

// Appends the tables of one lower-case statement, for a step counted from 0 or else the last; null data could not be
// opened. Most faults only go into the report. Afterwards only the last trace is marked as needed.
Status PerformFourier(std::string_view line, CRawData* data, std::optional<std::size_t> step, const FourierHooks& hooks,
                      FourierReport& report);

}  // namespace orvane
