// The one symbol that the executable looks up in the module of the windows.
#include "app/windows_module.h"

#include "app/windows/application.h"

extern "C" __attribute__((visibility("default"))) const orvane::WindowsModule* OrvaneWindowsModule() {
  static constexpr orvane::WindowsModule module = {
      .runWindows = orvane::RunWindows,
      .runUninstallMode = orvane::RunUninstallMode,
      .runReleaseDatabaseMode = orvane::RunReleaseDatabaseMode,
  };
  return &module;
}
