// How engine code gives up: it throws, and the run's entry point reports the message.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/format.h"

namespace orvane {

class SimulationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws a SimulationError. An overlong message is cut.
[[noreturn]] void ThrowSimulationError(std::string message);

template <class... Args>
[[noreturn]] void FatalError(const char* format, const Args&... args) {
  ThrowSimulationError(Format(format, args...));
}

[[noreturn]] void InternalError(int code);

// An element's or model's name as messages show it: "r1" is "R1", and a name inside a subcircuit stays as it is.
std::string FormatInstanceName(std::string_view name);

}  // namespace orvane
