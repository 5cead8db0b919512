#include "app/batch/design_environment.h"

#include <cstdlib>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"

namespace orvane {
namespace {

std::string ValueOf(const IniFile& ini, std::string_view key) {
  return ini.Get(kActiveProjectSection, key).value_or(std::string());
}

bool InProjectMode(const CommandLine& commandLine) {
  return commandLine.designEnvironment == DesignEnvironment::kProject;
}

// The converter `name` in the design environment's folder, tried exactly and then without regard to case.
std::string FindConverter(const CommandLine& commandLine, const IniFile& ini, std::string_view projectName,
                          std::string_view rootName) {
  std::string folder;
  if (InProjectMode(commandLine)) {
    folder = ValueOf(ini, "TarnwellDir");
  } else if (const char* root = std::getenv("KVD_ROOT")) {
    folder = root;
  }
  if (folder.empty()) return {};
  const std::optional<std::string> found =
      ResolvePath(JoinPath(folder, InProjectMode(commandLine) ? projectName : rootName));
  return found && FileExists(*found) ? *found : std::string();
}

std::string_view SwitchOfFlavour(LvsFlavour flavour) {
  switch (flavour) {
    case LvsFlavour::kDracula: return "-LVS";
    case LvsFlavour::kAssura: return "-ASSURA";
    case LvsFlavour::kZrt: return "-ZRT";
    case LvsFlavour::kNone: break;
  }
  return {};
}

Status Unbuilt(std::string_view what) {
  return Status::Failure(Format("This version of Orvane cannot %s.", what));
}

}  // namespace

std::optional<ActiveProject> LoadTarnwellActiveProject(const IniFile& ini) {
  ActiveProject project{.tarnwellFolder = ValueOf(ini, "TarnwellDir"), .projectIniFile = ValueOf(ini, "ProjectIniFile")};
  if (project.projectIniFile.empty() || !FileExists(project.projectIniFile)) return std::nullopt;
  return project;
}

std::string FindRiloutExe(const CommandLine& commandLine, const IniFile& ini) {
  return FindConverter(commandLine, ini, "Rilout.exe", "RILOUT.EXE");
}

std::string FindRilinExe(const CommandLine& commandLine, const IniFile& ini) {
  return FindConverter(commandLine, ini, "Rilin.exe", "RILIN.EXE");
}

std::string CrossProbeHelperPath() { return JoinPath(InstallFolder(), "FerrolinkStub.exe"); }

Status CheckDesignEnvironment(const CommandLine& commandLine, const IniFile& ini) {
  const CommandLine::Requested& asked = commandLine.requested;
  const bool projectMode = InProjectMode(commandLine);

  // The words that mean something only in project mode, or only outside it.
  if (!projectMode) {
    for (const auto& [given, word] : {std::pair{asked.lvs, "-LVS"},
                                      {asked.assura, "-ASSURA"},
                                      {asked.zrt, "-ZRT"},
                                      {asked.crossProbe, "-Ferrolink"}}) {
      if (given) {
        return Status::Failure(
            Format("The switch %s works only in the design environment's project mode (-Tarnwell or -KVD511).", word));
      }
    }
  } else if (asked.olderEnvironment) {
    return Status::Failure("The switch -KVD241 cannot be combined with -Tarnwell or -KVD511.");
  }
  if (commandLine.designEnvironment == DesignEnvironment::kNone) return Status::Ok();

  if (projectMode && !LoadTarnwellActiveProject(ini)) {
    return Status::Failure(Format(
        "You will need to open a project in Tarnwell\nbefore being able to open it in Orvane.\n\n"
        "(No readable \"ProjectIniFile\" is named in the section [%s] of the settings file.)",
        kActiveProjectSection));
  }
  if (projectMode && commandLine.layoutCrossProbe && !FileExists(CrossProbeHelperPath())) {
    return Status::Failure(
        Format("Could not file executable for Layout Cross-probing:\n\n  %s", CrossProbeHelperPath()));
  }
  if (HasExtension(commandLine.file, ".sch") && FindRiloutExe(commandLine, ini).empty()) {
    return Status::Failure(Format(
        "Trouble reading schematic \"%s\"\n\nThe design environment's converter %s was not found%s.",
        commandLine.file, projectMode ? "Rilout.exe" : "RILOUT.EXE",
        projectMode ? " in the folder \"TarnwellDir\" of the active project" : " in the folder $KVD_ROOT"));
  }

  // What the modes do beyond this point is not part of this version; say so rather than run a plain netlist.
  if (projectMode && commandLine.lvsFlavour != LvsFlavour::kNone) {
    return Unbuilt(Format("write layout-versus-schematic netlists (%s)", SwitchOfFlavour(commandLine.lvsFlavour)));
  }
  if (projectMode && commandLine.layoutCrossProbe) return Unbuilt("cross-probe a layout (-Ferrolink)");
  if (projectMode) return Unbuilt("netlist in the design environment's project mode (-Tarnwell, -KVD511)");
  return Unbuilt("read the design environment's INI files (-KVD241)");
}

}  // namespace orvane
