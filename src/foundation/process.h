// Starting another program and waiting for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct ProgramCall {
  std::string program;
  std::vector<std::string> arguments;  // After the program's own name, each one word as it stands.
  std::optional<std::vector<std::string>> environment;  // "NAME=value" each; none: this process's.
  std::string folder;                                    // Its working folder; empty: this process's.
};

// The exit code, or none when the program could not be started or did not end by itself.
std::optional<int> RunProgramAndWait(const ProgramCall& call);

}  // namespace orvane
