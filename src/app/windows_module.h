// The desktop program lives in a module of its own beside the executable, with Qt's widgets and everything they load:
// a batch run never loads it, and so pays nothing for the libraries of the windows. The executable exports all of its
// own code, which the module takes from it.
#pragma once

#include "app/batch/command_line.h"
#include "foundation/ini_file.h"

namespace orvane {

inline constexpr const char* kWindowsModuleFile = "zorb3_windows.so";
inline constexpr const char* kWindowsModuleEntry = "OrvaneWindowsModule";

// The modes that need the module, as application.h declares them.
struct WindowsModule {
  int (*runWindows)(const CommandLine& commandLine, IniFile& ini);
  int (*runUninstallMode)();
  int (*runReleaseDatabaseMode)(const CommandLine& commandLine, const IniFile& ini);
};

using WindowsModuleEntry = const WindowsModule* (*)();

}  // namespace orvane
