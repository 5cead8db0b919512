// What the rest of the engine asks of the independent voltage sources.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

class SimCircuit;

// The phase, in radians, of the SINE source whose current has this name, such as "I(V1)" in any letter case.
std::optional<Real> LookupSourceWaveformParam(const SimCircuit& circuit, std::string_view currentName);

}  // namespace orvane::ORVANE_PRECISION
