/*
 * Throws messages and internal error codes alike as SimulationError, and capitalises top-level
 * names for display.
 */
#include "engine/common/fatal_error.h"

#include <cctype>

namespace orvane {

void ThrowSimulationError(std::string message) {
  constexpr size_t kLongestMessage = 1000;
  // The dots come on top, so 1003 characters at most.
  if (message.size() > kLongestMessage) message.replace(kLongestMessage, std::string::npos, "...");
  throw SimulationError(message);
}

void InternalError(int code) { FatalError("--- Internal Error %d ---", code); }

std::string FormatInstanceName(std::string_view name) {
  std::string shown(name);
  if (!shown.empty() && name.find(':') == std::string_view::npos) {
    // The inner cast matters: toupper is undefined for negative char values.
    shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
  }
  return shown;
}

}  // namespace orvane
