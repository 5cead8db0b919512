// Runs one of the shipped programs as a child process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvane {

struct ProgramResult {
  int exitCode = -1;  // -1 when a signal ended it.
  std::string output;
  std::string errors;
};

// Starts the program `command[0]` of the installation folder in `folder`, and waits for its end.
ProgramResult RunProgram(const std::string& folder, std::vector<std::string> command);

// Starts it as above, with its output and errors going to the files `output` and `errors`, and returns at once.
pid_t StartProgram(const std::string& folder, std::vector<std::string> command, const std::string& output,
                   const std::string& errors);

}  // namespace orvane
