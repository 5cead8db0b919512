// How much memory this process holds, to show that a body too large for it never reaches it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace orvane {

// In kB: "VmRSS" now, "VmHWM" the most since the last ResetPeakMemory.
inline int64_t MemoryFigure(std::string_view name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(std::string(name) + ":")) return std::stoll(line.substr(name.size() + 1));
  }
  return -1;
}

// False where the system can't.
inline bool ResetPeakMemory() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5\n"); }

}  // namespace orvane
