// The jobs that the program does without a window. Their messages go to standard error.
#pragma once

#include "app/batch/command_line.h"
#include "foundation/ini_file.h"
#include "settings/settings.h"

namespace orvane {

// Does the job of a mode other than kWindows, and returns the exit code.
int RunConsoleMode(const CommandLine& commandLine, const Settings& settings, const IniFile& ini);

}  // namespace orvane
