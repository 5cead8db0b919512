// Starting another program and waiting for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct ProgramCall {
  std::string program;
  std::vector<std::string> arguments;  // After the program's own name, each one word as it stands.
  std::optional<std::vector<std::string>> environment;  // "NAME=value" each; none: this process's.
  std::string folder;                                    // Its working folder; empty: this process's.
  bool quiet = false;  // Reads nothing and writes nowhere, rather than on this process's streams.
  int timeoutMilliseconds = 0;  // After which a program still running is killed; 0: none.
};

// The exit code, or none when the program could not be started or did not end by itself.
std::optional<int> RunProgramAndWait(const ProgramCall& call);
// Starts the program in a session of its own, which this process's end leaves running. False when it could not start.
bool StartDetachedProgram(const ProgramCall& call);
// The executable file that `name` means on the PATH; none where there is none.
std::optional<std::string> FindProgramOnPath(std::string_view name);

}  // namespace orvane
