// The desktop program, from its first window to its last.
#pragma once

#include "app/batch/command_line.h"
#include "app/batch/program_arguments.h"
#include "foundation/ini_file.h"

namespace orvane {

// Gives the exit code. `ini` holds the recent files and the keyboard shortcuts, and takes them back at the end.
int RunWindows(const CommandLine& commandLine, IniFile& ini);
// The command-line mode "uninstall", with its dialogs.
int RunUninstallMode();
// "genweb update": in the update dialog where there is a display, else on the command line.
int RunReleaseDatabaseMode(const CommandLine& commandLine, const IniFile& ini);

}  // namespace orvane
