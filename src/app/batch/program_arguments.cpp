/*
 * Holds, for the whole process, the start words and the wish for a restart; main stores the words
 * before parsing them and asks for both at the end.
 */
#include "app/batch/program_arguments.h"

#include <utility>

namespace orvane {
namespace {

std::vector<std::string>& Arguments() {
  // Built on first use, so it does not depend on the order in which globals are set up.
  static std::vector<std::string> arguments;
  return arguments;
}

bool restartRequested = false;

}  // namespace

void SetProgramArguments(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }
const std::vector<std::string>& ProgramArguments() { return Arguments(); }
void RequestRestart() { restartRequested = true; }
bool IsRestartRequested() { return restartRequested; }

}  // namespace orvane
