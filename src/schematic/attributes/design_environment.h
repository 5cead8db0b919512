// What a project of the design environment adds to the schematic side. All of it is empty outside such a project.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class AttributeRegistry;

enum class DesignEnvironmentMode { kOff, kProject, kLegacy };

// The kind of a global net is a letter from 'a' to 'r', which selects its glyph, or one of these.
inline constexpr char kNotGlobalNet = 0;
inline constexpr char kPlainGlobalNet = ' ';

// The section of the settings file that stands for the design environment's registry key of its active project.
inline constexpr std::string_view kActiveProjectSection = "Software\\QDX\\Tarnwell\\ActiveProject";

struct KvdGlobalNetEntry {
  char kind = kPlainGlobalNet;
  std::string name;
};

struct KvdGlobalConstant {
  int number = 0;
  std::string name;
  std::string value;
};

// The netlister's switches that the design environment publishes for its active project.
struct TarnwellProjectSettings {
  bool shrunk = false;     // The project's shrink is ignored.
  bool xgndxTo0 = false;   // Every net whose name holds GND is ground.
  bool gndTo0 = true;      // GND is ground; else an ordinary net.
  bool wlBip = false;      // Layout lines give bipolar transistors L and W, not an emitter area.
  int libraryFlavour = 1;  // Of the project's model files: 1 PSpice, 2 hspice.
};

struct DesignProject {
  DesignEnvironmentMode mode = DesignEnvironmentMode::kOff;
  std::vector<std::string> projectFolders;
  std::vector<std::string> symbolFolders;
  std::vector<std::string> modelFolders;
  std::vector<KvdGlobalNetEntry> globalNets;
  std::vector<KvdGlobalConstant> globalConstants;
  // Set only by the older mode's import: what its converters are given as KVD_ROOT and TEMP.
  std::string environmentRoot;
  std::string converterTempFolder;

  // Of the active project: its file, the "lib" folder beside it, and the settings file that publishes its switches.
  std::string projectFile;
  std::string libraryFolder;
  std::string settingsFile;
  TarnwellProjectSettings projectSettings;

  const std::string* FindGlobalConstant(std::string_view name) const;
  const std::string* FindGlobalConstantByNumber(int number) const;

  // Empties the imported lists, the environment root and the converter folder.
  void FreeKvdIniLists();
  // Appends what the sections of a settings file of the design environment, `source`, hold. The lines of
  // [SymAttrNames] go to the registry, when one is given.
  void ParseKvdIniSections(std::string_view text, AttributeRegistry* registry, std::string_view source);
  // Reads the active project's switches from the settings file again; outside project mode they are the defaults.
  const TarnwellProjectSettings& ReadTarnwellProjectSettings();
};

DesignProject& LiveDesignProject();

// Replaces the imported settings by those of the environment that $KVD_ROOT names (DATA/KVD.INI).
void LoadKvdIni(DesignProject& project, AttributeRegistry* registry);

// "name = number,value", where the number is the run of digits that directly follows.
std::optional<KvdGlobalConstant> ParseGlobalConstantLine(std::string_view line);
// The folder that a line of a library section names; none when the line is switched off by "=N...".
std::optional<std::string> ParseLibraryDirLine(std::string_view line);

// The file beside `folder`, else in the first project folder, else in the first model folder that holds it.
std::optional<std::string> FindFileInProjectLibraries(std::string_view fileName, std::string_view folder);

// A name that begins with "$G_" is global in any project, and without one.
char GlobalNetKind(std::string_view netName);

// The project's global nets but ground, separated by blanks.
std::string GlobalNetNameList();

}  // namespace orvane
