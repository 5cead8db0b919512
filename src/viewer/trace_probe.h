// Finds the trace that belongs to a net, a part or a pin of a schematic.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "waveform/rawdata/raw_data.h"

namespace orvane {

struct ProbeTarget {
  // A net or a part, or an expression of voltages such as "V(a,b)" or "-V(a)". May stand for a bus or an array.
  std::string name;
  // Empty for a net. For a part, what is wanted of it: "I(R1)", "-Ix(U1:OUT)" or an expression in parentheses.
  std::string partTrace;
  bool forceExpression = false;  // `name` is an expression, whatever it looks like.
};

// The name of the variable, or the expression, to plot. Of a bus or an array it is the first member that has data.
std::optional<std::string> FindProbeTrace(const CRawData& data, const ProbeTarget& target);

// The simulator names the currents into a subcircuit by its nodes, "Ix(U1:2)"; this gives them the names of the
// symbol's pins, listed in netlist order.
void RenamePinCurrents(CRawData& data, std::string_view part, std::span<const std::string> pinNames);

struct PinCurrentName {
  std::string prefix;  // "Ix(U1:"
  std::string pin;
};
// Splits "Ix(U1:D[0:3])", but only when its pin stands for several.
std::optional<PinCurrentName> ParseDeviceCurrentName(std::string_view traceText);

}  // namespace orvane
