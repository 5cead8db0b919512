// How nodes, instances and ports are named in a raw file, and the tests on those names.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kBranchSuffix = "#branch";

// A node that a device made for itself, such as q1#base.
bool IsInternalNodeName(std::string_view name);
// A further segment of a device that is split into several, such as r1#rhi2.
bool IsSecondaryPinName(std::string_view name);
bool IsCurrentName(std::string_view name);
// "R1" of "I(R1)" or "Ic(R1)"; empty when the name is no current.
std::string_view CurrentNameArgument(std::string_view name);
// The type word of a network parameter such as S21(v1) or Zin(v1); empty for any other name.
std::string_view NetworkParameterType(std::string_view name);

// A schematic writes an instance whose name lacks its element letter as x§u1. This gives u1 again, at every level.
std::string StripHierarchyMarks(std::string_view name);
// Whether StripHierarchyMarks would change the name: few names have a mark, and the others need no copy.
bool HasHierarchyMarks(std::string_view name);
// r:x1:x2:5 is x1:x2:r5.
std::string DisplayInstanceName(std::string_view name);
// The same, without a copy where the name is shown as it is (no path, no marks), as most are; `scratch` holds any
// other, until its next use.
std::string_view DisplayInstanceName(std::string_view name, std::string& scratch);
// Ic(x1:Q1) from "Ic" and x1:q1.
std::string DeviceCurrentName(std::string_view prefix, std::string_view displayName);
// Ix(u1:OUT) from u1 and out.
std::string PortCurrentName(std::string_view call, std::string_view port);

// The order in which names are offered for saving: voltages first, the top level first, numbers by their value.
bool SaveCandidateLess(std::string_view a, std::string_view b);

}  // namespace orvane
