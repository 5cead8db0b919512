// The order in which the viewer lists the names of traces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class CRawData;

// Negative when `a` comes first: voltages before all else, named nodes before generated ones, the top level before
// subcircuits, and numbers by their value.
int CompareTraceNames(std::string_view a, std::string_view b);
void SortTraceNames(std::vector<std::string>& names);
// In the order of the file, from variable `first` on.
std::vector<std::string> VariableNames(const CRawData& data, std::size_t first);

// 12 for "V(12)".
std::optional<double> ParseNodeNumber(std::string_view name);
// "V(N001)", "V(x1:n001)" and "V(NC_01)": nodes that the netlister named.
bool IsGeneratedNodeName(std::string_view name);
// "V(NC_01)": an unconnected pin at the top level.
bool IsNcNodeName(std::string_view name);

}  // namespace orvane
