/*
 * Ties the command line to the design environment: it checks the switches, loads the active
 * project into the live DesignProject, the attribute registry and the settings, and finds the
 * converters. The project's folder and file come from the section kActiveProjectSection of the
 * settings file, read through ValueOf. At start-up main calls CheckDesignEnvironment first, which
 * refuses project mode without a project file, then EnterDesignEnvironment, which fills the shared
 * state, then ApplyDesignEnvironmentSetup. WriteProjectNetlistOfSchematic is a job that runs after
 * these: it writes a netlist and starts the program once more to flatten it.
 */
#include "app/batch/design_environment.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

#include "app/batch/schematic_jobs.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/kvd_environment.h"
#include "schematic/files/lvs_netlisting.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"

namespace orvane {
namespace {

// A key that is absent gives the same empty string as a key without a value, so callers test for
// emptiness alone.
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
  // In project mode KVD_ROOT is no fallback: with an empty TarnwellDir no converter is found, even
  // if the variable is set.
  if (InProjectMode(commandLine)) {
    folder = ValueOf(ini, "TarnwellDir");
  } else if (const char* root = std::getenv("KVD_ROOT")) {
    folder = root;
  }
  // An unset KVD_ROOT and an empty one end here alike, before a name is joined to no folder.
  if (folder.empty()) return {};
  const std::optional<std::string> found =
      ResolvePath(JoinPath(folder, InProjectMode(commandLine) ? projectName : rootName));
  return found && FileExists(*found) ? *found : std::string();
}

// The exit code of the program, or -1 when it could not be started or did not end by itself.
int RunAndWait(const std::string& program, std::vector<std::string> arguments) {
  // By convention the first word is the program itself. It goes in before any pointer is taken,
  // because an insertion can move the strings.
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  // The pointers lead into `arguments`, which must stay unchanged until the program has been
  // started.
  for (std::string& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // The path is used as given, without a search of PATH. With no file actions or attributes, the
  // child shares this process's standard streams and working folder. The result is an error
  // number, not -1, hence the comparison with 0.
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A child that was killed by a signal has no exit code. The -1 cannot be mistaken for one, since
  // WEXITSTATUS gives 0 to 255.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

Status WriteProjectNetlistOfSchematic(const CommandLine& commandLine, const IniFile& ini, bool* netlisterFailed) {
  const std::optional<ActiveProject> project = LoadTarnwellActiveProject(ini);
  std::string path = commandLine.file;
  // A bare name may be one of the project's folder.
  if (!FileExists(path) && project) {
    // The path as given goes first; only when nothing is there is the project's folder tried. With
    // the project file "/work/p.ini", the name "top.sch" becomes "/work/top.sch".
    if (const std::string joined = JoinPath(StripFileName(project->projectIniFile), path); FileExists(joined)) {
      path = joined;
    }
  }
  if (!FileExists(path)) return Status::Failure(Format("Trouble reading file \"%s\"", path));
  path = AbsolutePath(path);
  std::string outputPath;
  if (commandLine.lvsFlavour != LvsFlavour::kNone) {
    // This branch reads the sheet itself, and refuses malformed lines just as ReadSchematicOfJob
    // does for the plain netlist.
    std::optional<SchematicSheet> sheet = ReadSchematic(path, {}, DamagedSheets::kRefused);
    if (!sheet) return Status::Failure(Format("Trouble reading schematic \"%s\"", path));
    outputPath = LvsNetlistPathOf(path, commandLine.lvsFlavour);
    const Status written =
        WriteLvsNetlistFile(*sheet, commandLine.lvsFlavour, JobNetlistContext(StripFileName(path)), outputPath);
    if (!written) return written;
  } else {
    outputPath = NetlistPathOfSchematic(path);
    // The flag is handed on, so that missing symbols reach the exit code from here as they do from
    // the plain netlist job.
    if (const Status written = WriteNetlistOfSchematic(path, netlisterFailed); !written) return written;
  }
  // The design environment's flow also reads the netlist flattened, which a parse of it by the program itself
  // writes, with the same settings. That parse tells of its own troubles; the netlist stands either way, but the job
  // has failed without the flattened one.
  const std::string flattened = outputPath + ".flat";
  // For "/work/amp.net" the child writes "/work/amp.net.flat". It gets the same settings file but
  // no word of the design environment, so it does a plain parse and not this job again. Any result
  // but 0 fails the job, also the -1 of a child that could not be started.
  if (RunAndWait(ExecutablePath(), {"-ini", SettingsPathFor(commandLine), "-b", outputPath, "-ParseOnly", flattened}) !=
      0) {
    return Status::Failure(
        Format("The netlist \"%s\" was written, but not its flattened form \"%s\".", outputPath, flattened));
  }
  return Status::Ok();
}

std::optional<ActiveProject> LoadTarnwellActiveProject(const IniFile& ini) {
  ActiveProject project{.tarnwellFolder = ValueOf(ini, "TarnwellDir"), .projectIniFile = ValueOf(ini, "ProjectIniFile")};
  // Only the project file decides: it has to be named and to exist. An empty TarnwellDir passes,
  // so whoever needs that folder tests it.
  if (project.projectIniFile.empty() || !FileExists(project.projectIniFile)) return std::nullopt;
  return project;
}

void EnterDesignEnvironment(const CommandLine& commandLine, const IniFile& ini, const std::string& settingsPath,
                            Settings& settings) {
  DesignProject& project = LiveDesignProject();
  if (commandLine.designEnvironment == DesignEnvironment::kOlder) {
    project.mode = DesignEnvironmentMode::kLegacy;
    // LoadKvdIni fills the project as well as the registry. The root and the temporary folder are
    // copied out of the project below, so that has to come after this call.
    StartAttributeRegistry([&](AttributeRegistry& registry) { LoadKvdIni(project, &registry); });
    // What the converter of binary schematics is given as its environment.
    LiveKvdEnvironment().root = project.environmentRoot;
    LiveKvdEnvironment().temporaryFolder = project.converterTempFolder;
    return;
  }
  // Without a design environment nothing has been changed up to here, and nothing is.
  if (commandLine.designEnvironment != DesignEnvironment::kProject) return;
  project.mode = DesignEnvironmentMode::kProject;
  project.settingsFile = settingsPath;
  const std::string tarnwellFolder = ValueOf(ini, "TarnwellDir");
  const std::string projectFile = ValueOf(ini, "ProjectIniFile");
  StartAttributeRegistry([&](AttributeRegistry& registry) {
    // The design environment's own attribute names, in the folder above its programs.
    if (!tarnwellFolder.empty()) {
      // Trailing separators go first, so that StripFileName takes off the last folder and not an
      // empty name; a lone "/" is kept. From "C:\tw\bin\" comes
      // "C:/tw/config/design_settings.ini".
      std::string parent(tarnwellFolder);
      while (parent.size() > 1 && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
      const std::string designSettings =
          JoinPath(StripFileName(ReplaceAll(parent, "\\", "/")), "config/design_settings.ini");
      if (const std::optional<DecodedText> text = ReadTextFile(designSettings)) {
        ReadSymAttrNamesSection(text->text, registry, designSettings);
      } else {
        // This is told but does not stop the start: the project's own names are still read below.
        MsgBoxF("Trouble reading attribute programming!\n\nCould not open: \"%s\"\n", designSettings);
      }
    }
    // A project file that cannot be read gives no message here. It leaves `project.projectFile`
    // unset, which the test after this step relies on.
    if (const std::optional<DecodedText> text = ReadTextFile(projectFile)) {
      // The lists are emptied before the parse, so that they hold the entries of this project file
      // only.
      project.FreeKvdIniLists();
      project.ParseKvdIniSections(text->text, &registry, projectFile);
      project.projectFile = AbsolutePath(projectFile);
    }
  });
  project.ReadTarnwellProjectSettings();
  if (project.projectFile.empty()) return;
  const std::string folder = StripFileName(project.projectFile);
  // `settings` is the live object that main has already filled from the file and the switches, so
  // the project's folder takes the place of the working folder they gave. For "/work/amp/p.ini"
  // that is "/work/amp", with "/work/amp/lib" for the libraries if it exists.
  if (DirectoryExists(folder)) settings.workingDirectory = folder;
  if (DirectoryExists(JoinPath(folder, "lib"))) project.libraryFolder = JoinPath(folder, "lib");
}

Status OpenDesignProjectFile(const std::string& path) {
  const std::optional<DecodedText> text = ReadTextFile(path);
  // This returns before anything is cleared, so an unreadable file leaves the lists of the earlier
  // project in force.
  if (!text) return Status::Failure(Format("Trouble reading file \"%s\"", path));
  DesignProject& project = LiveDesignProject();
  project.FreeKvdIniLists();
  // These two were taken from the older environment's setup at start-up; emptied, they no longer
  // reach the converter. The converter itself and the application INI stay as start-up found them.
  LiveKvdEnvironment().root.clear();
  LiveKvdEnvironment().temporaryFolder.clear();
  // Late definitions are appended to the registry as they stand.
  project.ParseKvdIniSections(text->text, &LiveAttrRegistry(), path);
  return Status::Ok();
}

std::string FindRiloutExe(const CommandLine& commandLine, const IniFile& ini) {
  // The first spelling is looked for in TarnwellDir, the second in $KVD_ROOT; FindConverter
  // chooses by the mode.
  return FindConverter(commandLine, ini, "Rilout.exe", "RILOUT.EXE");
}

std::string FindRilinExe(const CommandLine& commandLine, const IniFile& ini) {
  return FindConverter(commandLine, ini, "Rilin.exe", "RILIN.EXE");
}

void ApplyDesignEnvironmentSetup(const CommandLine& commandLine, const IniFile& ini) {
  KvdEnvironment& environment = LiveKvdEnvironment();
  // Main calls this in every mode, so KVD_ROOT alone is enough for a converter to be found,
  // without any switch. When there is none, the empty path is stored and no message is shown.
  environment.converter = FindRiloutExe(commandLine, ini);
  environment.appIniFromSetup = ini.Get(kKvdSetupSection, "AppIni").value_or(std::string());
}

std::string CrossProbeHelperPath() { return JoinPath(InstallFolder(), "FerrolinkStub.exe"); }

Status CheckDesignEnvironment(const CommandLine& commandLine, const IniFile& ini) {
  // The tests go by the words as given and not by the resulting flavour or mode, so a switch that
  // was left without effect is still refused.
  const CommandLine::Requested& asked = commandLine.requested;
  const bool projectMode = InProjectMode(commandLine);

  // The words that mean something only in project mode, or only outside it.
  if (!projectMode) {
    // The pair written out in the first entry gives the list its type; the other entries convert
    // to it. The first match in this order is the one reported: -ASSURA with -ZRT names -ASSURA.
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
  // This comes after the words above, because without any design environment they must be refused
  // too.
  if (commandLine.designEnvironment == DesignEnvironment::kNone) return Status::Ok();

  // EnterDesignEnvironment reads the same key without a message of its own, so a missing project
  // has to be caught here.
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
  // The helper is tested before the mode, so a job that has both troubles hears of the missing
  // helper first.
  if (projectMode && commandLine.layoutCrossProbe && commandLine.mode != StartMode::kWindows) {
    return Status::Failure(
        "The switch -Ferrolink cross-probes from the windows, and cannot be combined with a job "
        "that runs without them.");
  }
  return Status::Ok();
}

}  // namespace orvane
