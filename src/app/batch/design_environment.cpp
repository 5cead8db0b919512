#include "app/batch/design_environment.h"

#include <cstdlib>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/files/kvd_environment.h"
#include "schematic/files/lvs_netlist_file.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"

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

Status Unbuilt(std::string_view what) {
  return Status::Failure(Format("This version of Orvane cannot %s.", what));
}

// "name = number,value": the number, digits that directly follow, is optional.
std::optional<std::pair<std::string, std::string>> ParseGlobalConstantLine(std::string_view line) {
  line = TrimLeft(line);
  if (line.empty() || line.front() == '=') return std::nullopt;
  const std::size_t nameEnd = std::min(line.find_first_of(" \t="), line.size());
  const std::string_view name = line.substr(0, nameEnd);
  std::string_view rest = line.substr(nameEnd);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t="), rest.size()));
  rest.remove_prefix(std::min(rest.find_first_not_of("0123456789"), rest.size()));
  if (rest.starts_with(',')) rest.remove_prefix(1);
  const std::string_view value = TrimBlanks(rest.substr(0, rest.find_first_of("\r\n")));
  if (TrimBlanks(name).empty() || value.empty()) return std::nullopt;
  return std::pair{std::string(TrimBlanks(name)), std::string(value)};
}

}  // namespace

std::string FindGlobalConstant(const std::string& projectIniFile, std::string_view name) {
  const std::optional<DecodedText> text = ReadTextFile(projectIniFile);
  if (!text) return {};
  bool inConstants = false;
  for (const std::string_view raw : SplitLines(text->text)) {
    const std::string_view line = TrimLeft(raw);
    if (line.empty() || line.front() == ';' || line.front() == '*') continue;
    if (line.front() == '[') {
      inConstants = IsPrefixNoCase("[GlobalConstants]", line);
    } else if (inConstants) {
      const auto constant = ParseGlobalConstantLine(line);
      if (constant && EqualsNoCase(constant->first, name)) return constant->second;
    }
  }
  return {};
}

Status WriteLvsNetlistOfSchematic(const CommandLine& commandLine, const IniFile& ini, const Settings& settings) {
  const std::optional<ActiveProject> project = LoadTarnwellActiveProject(ini);
  std::string path = commandLine.file;
  // A bare name may be one of the project's folder.
  if (!FileExists(path) && project) {
    if (const std::string joined = JoinPath(StripFileName(project->projectIniFile), path); FileExists(joined)) {
      path = joined;
    }
  }
  if (!FileExists(path)) return Status::Failure(Format("Trouble reading file \"%s\"", path));
  path = AbsolutePath(path);
  std::optional<SchematicSheet> sheet = ReadSchematic(path);
  if (!sheet) return Status::Failure(Format("Trouble reading schematic \"%s\"", path));

  LvsLineOptions options{.flavour = commandLine.lvsFlavour};
  if (project && settings.allowShrink) {
    const std::string shrink = FindGlobalConstant(project->projectIniFile, "shrink");
    if (!shrink.empty() && ParseDecimal(shrink) != 0) options.shrink = shrink;
  }
  const std::string folder = StripFileName(path);
  const std::string base = ReplaceExtension(path, "");
  const std::string outputPath = base + std::string(LvsNetlistExtension(commandLine.lvsFlavour));
  if (IsSameFile(path, outputPath)) return Status::Failure(Format("Trouble creating netlist file \"%s\"", outputPath));

  // The header templates: in the project's library folder, else in the schematic's.
  const std::string projectLibrary = project ? JoinPath(StripFileName(project->projectIniFile), "lib") : "";
  const std::string templateFolder = DirectoryExists(projectLibrary) ? projectLibrary : JoinPath(folder, "lib");
  const std::string head = LvsNetlistPreamble(commandLine.lvsFlavour, path, base, templateFolder);
  const std::optional<std::string> body =
      NetlistHierarchy(*sheet, {.folder = folder, .requireAllSymbols = true, .lvs = options});
  Status written = body ? SaveTextFile(outputPath, head + *body) : Status::Failure({});
  if (written && commandLine.lvsFlavour == LvsFlavour::kAssura) written = FixUpAssuraNetlist(outputPath);
  if (written) written = WrapNetlistLines(outputPath, kLvsLineWidth);
  // A checker must never compare a layout with the netlist of an earlier drawing.
  if (!written) RemoveFile(outputPath);
  return written;
}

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

void ApplyDesignEnvironmentSetup(const CommandLine& commandLine, const IniFile& ini) {
  KvdEnvironment& environment = LiveKvdEnvironment();
  environment.converter = FindRiloutExe(commandLine, ini);
  environment.appIniFromSetup = ini.Get(kKvdSetupSection, "AppIni").value_or(std::string());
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
  if (projectMode && commandLine.layoutCrossProbe && commandLine.mode != StartMode::kWindows) {
    return Unbuilt("cross-probe a layout without its windows (-Ferrolink)");
  }
  if (projectMode && commandLine.lvsFlavour != LvsFlavour::kNone) return Status::Ok();
  // The windows then cross-probe the layout; they netlist and simulate as outside the project.
  if (projectMode && commandLine.layoutCrossProbe) return Status::Ok();
  // What the modes do beyond this point is not part of this version; say so rather than run a plain netlist.
  if (projectMode) return Unbuilt("netlist in the design environment's project mode (-Tarnwell, -KVD511)");
  return Unbuilt("read the design environment's INI files (-KVD241)");
}

}  // namespace orvane
