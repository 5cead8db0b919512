// The entry points of the numeric code, which exist once for each precision.
#pragma once

#include <string>

namespace orvane {

class SimRun;

namespace normal {
// Runs the netlist's analysis in every step, and then the post-processing.
void Simulate(SimRun& run, const std::string& rawPath);
// The netlist of the first step, with its subcircuits and parameters expanded.
std::string ListExpandedNetlist(SimRun& run);
}  // namespace normal

namespace extended {
void Simulate(SimRun& run, const std::string& rawPath);
}

}  // namespace orvane
