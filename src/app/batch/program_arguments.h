// The words that the program was started with, and whether it is to start again with them once it has ended.
#pragma once

#include <string>
#include <vector>

namespace orvane {

void SetProgramArguments(std::vector<std::string> arguments);
const std::vector<std::string>& ProgramArguments();
// Asks for the program to be started again with those words once it has ended and stored its settings.
void RequestRestart();
bool IsRestartRequested();

}  // namespace orvane
