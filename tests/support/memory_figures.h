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

// False where the system can't, or where the peak says nothing of what the program holds: the address sanitizer keeps
// freed blocks in quarantine, so every byte that passes through a buffer raises the peak.
inline bool ResetPeakMemory() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5\n");
#endif
}

}  // namespace orvane
