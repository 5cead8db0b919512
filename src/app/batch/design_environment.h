// The design environment's modes of the command line: the active project, its converters and the layout
// cross-probe helper, all found through the settings file and the installation folder.
#pragma once

#include <optional>
#include <string>

#include "app/batch/command_line.h"
#include "foundation/ini_file.h"
#include "foundation/status.h"
#include "schematic/attributes/design_environment.h"
#include "settings/settings.h"

namespace orvane {

struct ActiveProject {
  std::string tarnwellFolder;  // Empty when the project names none.
  std::string projectIniFile;
};

// The netlist of a text schematic in project mode, beside it: for the layout-versus-schematic checker of the flavour
// when one is asked for, else to simulate; and its flattened copy (+ ".flat"). A bare name may be one of the project's
// folder. `netlisterFailed` says, as for the plain netlist, whether the schematic was read but gave no netlist.
Status WriteProjectNetlistOfSchematic(const CommandLine& commandLine, const IniFile& ini,
                                      bool* netlisterFailed = nullptr);

// The active project, when its project file can be read.
std::optional<ActiveProject> LoadTarnwellActiveProject(const IniFile& ini);

// Sets the mode up for the rest of the program: the attribute names of the design environment and of the project, the
// project's libraries, global nets and constants, and its folder as the working folder. `settingsPath` is the file
// that publishes the project's switches.
void EnterDesignEnvironment(const CommandLine& commandLine, const IniFile& ini, const std::string& settingsPath,
                            Settings& settings);

// Replaces the imported lists by those of a project file that the user opens; its attribute names are added.
Status OpenDesignProjectFile(const std::string& path);

// The converter of binary schematics to text, or back: "Rilout.exe" and "Rilin.exe" in the design environment's
// folder in project mode, else in $KVD_ROOT. Empty when it is not there.
std::string FindRiloutExe(const CommandLine& commandLine, const IniFile& ini);
std::string FindRilinExe(const CommandLine& commandLine, const IniFile& ini);

// The program that shows a net or a part in the layout.
std::string CrossProbeHelperPath();

// Where the design environment's setup names its application INI, which lists its symbol libraries.
inline constexpr std::string_view kKvdSetupSection = "Software\\QDX\\KVD\\Setup";

// Tells the readers of the design environment's schematics what start-up has found: its converter and its
// application INI.
void ApplyDesignEnvironmentSetup(const CommandLine& commandLine, const IniFile& ini);

// Whether the design-environment switches of the command line can be honoured. A failure says why, and the
// program then ends with exit code 1: a switch is never taken and then ignored.
Status CheckDesignEnvironment(const CommandLine& commandLine, const IniFile& ini);

}  // namespace orvane
