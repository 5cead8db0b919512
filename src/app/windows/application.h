// The desktop program, from its first window to its last.
#pragma once

#include "app/batch/command_line.h"
#include "foundation/ini_file.h"

namespace orvane {

// Gives the exit code. `ini` holds the recent files and the keyboard shortcuts, and takes them back at the end.
int RunWindows(const CommandLine& commandLine, IniFile& ini);

}  // namespace orvane
