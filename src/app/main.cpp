// The entry of zorb3: reads the command line and the settings, does the job, and stores the settings.
#include <spawn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/batch/command_line.h"
#include "app/batch/console_modes.h"
#include "app/batch/design_environment.h"
#include "app/batch/program_arguments.h"
#include "app/windows_module.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/program_modules.h"
#include "foundation/text.h"
#include "settings/settings_store.h"

namespace orvane {
namespace {

constexpr int kOutOfMemoryExitCode = -1;

[[noreturn]] void ReportExhaustedMemory() {
  std::fputs(
      "Could not allocate more bytes in one contiguous block.\n\nYou will need to restart Orvane to continue.\n\n"
      "If you think this error was due to a bug, please report\nit with all files necessary to duplicate the problem\n"
      "to the e-mail address given on the Help=>About dialog box.\n",
      stderr);
  std::_Exit(kOutOfMemoryExitCode);
}

// After an update that left the executable as it was: the program as it is installed now, with the same words.
void RestartProgram() {
  const std::string program = ExecutablePath();
  std::vector<std::string> words = {program};
  for (const std::string& word : ProgramArguments()) {
    if (!EqualsNoCase(word, "-FlashUpdatedExe")) words.push_back(word);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    MsgBoxF("Restart Orvane to continue");
  }
}

// Loaded on first use; null where it cannot be.
const WindowsModule* Windows() {
  static const WindowsModule* const module = [] {
    auto entry =
        reinterpret_cast<WindowsModuleEntry>(FindModuleEntry(kWindowsModuleFile, kWindowsModuleEntry, "windows"));
    return entry ? entry() : nullptr;
  }();
  return module;
}

int RunProgram(const CommandLine& commandLine) {
  // A file named for the settings by a slip of the keyboard would be rewritten at the end.
  if (commandLine.iniPath && !commandLine.iniPath->empty()) {
    if (const Status usable = CheckSettingsFile(SettingsPathFor(commandLine)); !usable) {
      MsgBoxF("%s", usable.Message());
      return EXIT_FAILURE;
    }
  }
  SettingsStore store(SettingsPathFor(commandLine));
  Settings& settings = LiveSettings();
  settings = ReadSettings(store.Ini());
  ApplySwitches(commandLine, settings);
  ApplyNumberStyle(settings);

  if (const Status environment = CheckDesignEnvironment(commandLine, store.Ini()); !environment) {
    MsgBoxF("%s", environment.Message());
    return EXIT_FAILURE;
  }
  EnterDesignEnvironment(commandLine, store.Ini(), SettingsPathFor(commandLine), settings);
  ApplyDesignEnvironmentSetup(commandLine, store.Ini());
  int exitCode = 0;
  if (commandLine.mode == StartMode::kWindows) {
    exitCode = Windows() ? Windows()->runWindows(commandLine, store.Ini()) : EXIT_FAILURE;
  } else if (commandLine.mode == StartMode::kUninstall) {
    exitCode = Windows() ? Windows()->runUninstallMode() : EXIT_FAILURE;
  } else if (commandLine.mode == StartMode::kReleaseDatabase) {
    exitCode = Windows() ? Windows()->runReleaseDatabaseMode(commandLine, store.Ini()) : EXIT_FAILURE;
  } else {
    exitCode = RunConsoleMode(commandLine, settings, store.Ini());
  }

  if (!settings.icCapMode) {
    WriteSettings(settings, store.Ini());
    if (const Status saved = store.Save(); !saved) MsgBoxF("%s", saved.Message());
  }
  if (IsRestartRequested()) RestartProgram();
  return exitCode;
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  // A file that outgrows its limit is then reported like a full disk, and does not kill the process.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + (argc > 0), argv + argc);
  orvane::SetProgramArguments(arguments);
  try {
    return orvane::RunProgram(orvane::ParseCommandLine(arguments));
  } catch (const std::bad_alloc&) {
    orvane::ReportExhaustedMemory();
  }
}
