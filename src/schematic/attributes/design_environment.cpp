/*
 * Imports what the design environment's settings file and the process environment provide, and
 * answers questions about library files, constants and global nets from it. LoadKvdIni empties the
 * imported lists, finds the file through KVD_ROOT and hands its text to ParseKvdIniSections, which
 * treats each line according to the section it stands in. Attribute lines go to an
 * AttributeRegistry instead of the project. The free lookups for files and nets read the one
 * LiveDesignProject, so they see only what was loaded into that object. The active project's
 * switches are read separately, from its own settings file.
 */
#include "schematic/attributes/design_environment.h"

#include <cstdlib>

#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"

namespace orvane {
namespace {

enum class KvdSection {
  kIgnored,
  kControls,
  kProjectLibraries,
  kSymbolLibraries,
  kModelLibraries,
  kConstants,
  kAttrNames
};

// An unknown header gives kIgnored, which keeps its lines from being taken for those of the
// section before. Only the beginning of the line has to match, so text after the bracket does no
// harm.
KvdSection SectionOf(std::string_view header) {
  constexpr std::pair<std::string_view, KvdSection> kSections[] = {
      {"[Controls]", KvdSection::kControls},
      {"[ProjectLibraries]", KvdSection::kProjectLibraries},
      {"[SymbolLibraries]", KvdSection::kSymbolLibraries},
      {"[ModelLibraries]", KvdSection::kModelLibraries},
      {"[GlobalConstants]", KvdSection::kConstants},
      {"[SymAttrNames]", KvdSection::kAttrNames},
  };
  for (const auto& [text, section] : kSections) {
    if (IsPrefixNoCase(text, header)) return section;
  }
  return KvdSection::kIgnored;
}

// "GlobalNets = GND pVCC": a leading letter from a to r is the kind of the net that follows it.
void AddGlobalNets(std::string_view line, std::vector<KvdGlobalNetEntry>& nets) {
  std::string_view rest = line.substr(std::string_view("GlobalNets").size());
  // find_first_not_of returns npos when nothing but separators is left; the min turns that into
  // removing the whole rest, as remove_prefix must not go past the end.
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n\v\f="), rest.size()));
  for (const std::string_view token : SplitWords(rest)) {
    // Capitals lie outside a to r, so "GND" stays whole as a plain net, while "pVCC" becomes kind
    // 'p' and net "VCC".
    if (token.front() >= 'a' && token.front() <= 'r') {
      nets.push_back({token.front(), std::string(token.substr(1))});
    } else {
      nets.push_back({kPlainGlobalNet, std::string(token)});
    }
  }
}

// An unset variable and an empty one give the same empty string, so callers need only one test.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// The first entry of a name wins, and the parser appends, so an earlier definition hides a later
// one, unlike in the attribute registry. The pointer holds only until the list changes.
const std::string* DesignProject::FindGlobalConstant(std::string_view name) const {
  for (const KvdGlobalConstant& constant : globalConstants) {
    if (EqualsNoCase(constant.name, name)) return &constant.value;
  }
  return nullptr;
}

// Constants written without a number are stored with 0, so asking for 0 gives the first of those.
const std::string* DesignProject::FindGlobalConstantByNumber(int number) const {
  for (const KvdGlobalConstant& constant : globalConstants) {
    if (constant.number == number) return &constant.value;
  }
  return nullptr;
}

// Leaves the mode, the active project's paths and its switches alone, and does not take back
// attribute definitions already given to a registry.
void DesignProject::FreeKvdIniLists() {
  projectFolders.clear();
  symbolFolders.clear();
  modelFolders.clear();
  globalNets.clear();
  globalConstants.clear();
  environmentRoot.clear();
  converterTempFolder.clear();
}

void DesignProject::ParseKvdIniSections(std::string_view text, AttributeRegistry* registry, std::string_view source) {
  KvdSection section = KvdSection::kIgnored;
  int number = 0;
  for (const std::string_view raw : SplitLines(text)) {
    ++number;
    const std::string_view line = TrimLeft(raw);
    if (line.empty() || line.front() == ';' || line.front() == '*') continue;
    if (line.front() == '[') {
      section = SectionOf(line);
      continue;
    }
    switch (section) {
      case KvdSection::kControls:
        if (IsPrefixNoCase("GlobalNets", line)) AddGlobalNets(line, globalNets);
        break;
      case KvdSection::kProjectLibraries:
      case KvdSection::kSymbolLibraries:
      case KvdSection::kModelLibraries: {
        std::vector<std::string>& list = section == KvdSection::kProjectLibraries  ? projectFolders
                                         : section == KvdSection::kSymbolLibraries ? symbolFolders
                                                                                   : modelFolders;
        // A folder that does not exist at the time of reading is left out, and is not looked for
        // again until the settings are parsed anew.
        if (const std::optional<std::string> folder = ParseLibraryDirLine(line); folder && DirectoryExists(*folder)) {
          list.push_back(*folder);
        }
        break;
      }
      case KvdSection::kConstants:
        if (std::optional<KvdGlobalConstant> constant = ParseGlobalConstantLine(line)) {
          globalConstants.push_back(std::move(*constant));
        }
        break;
      case KvdSection::kAttrNames:
        if (registry) ReadSymAttrNamesLine(line, *registry, source, number);
        break;
      case KvdSection::kIgnored: break;
    }
  }
  // A project always has its supply.
  if (mode == DesignEnvironmentMode::kProject && GlobalNetKind("VCC") == kNotGlobalNet) {
    globalNets.push_back({'n', "VCC"});
  }
}

const TarnwellProjectSettings& DesignProject::ReadTarnwellProjectSettings() {
  // Resetting first means that the early return leaves the defaults, not the switches of a project
  // that was active before.
  projectSettings = {};
  if (mode != DesignEnvironmentMode::kProject || settingsFile.empty()) return projectSettings;
  const IniFile ini = IniFile::Load(settingsFile);
  // A missing key reads as empty, and for an empty text each expression below gives the default of
  // its field. That is why GNDto0 tests for empty as well: its default is true.
  const auto value = [&](std::string_view key) { return ini.Get(kActiveProjectSection, key).value_or(""); };
  projectSettings.shrunk = value("Shrunk") == "0";
  projectSettings.xgndxTo0 = value("XGNDXto0") == "1";
  projectSettings.gndTo0 = value("GNDto0").empty() || value("GNDto0") == "1";
  projectSettings.wlBip = value("WLBip") == "1";
  projectSettings.libraryFlavour = value("Tool").starts_with('1') ? 2 : 1;
  return projectSettings;
}

// Created on first use, in mode kOff and with empty lists. The reference stays the same for the
// whole run; loading changes the object in place.
DesignProject& LiveDesignProject() {
  static DesignProject project;
  return project;
}

void LoadKvdIni(DesignProject& project, AttributeRegistry* registry) {
  // Emptied before anything is checked, so a missing KVD_ROOT or settings file leaves no lists
  // from an earlier load.
  project.FreeKvdIniLists();
  const std::string root = EnvironmentValue("KVD_ROOT");
  if (root.empty()) return;
  project.environmentRoot = root;
  // TEMP is tried before the temp folder under WINDIR, and the first that holds binary.ini is
  // taken. If neither does, converterTempFolder stays empty.
  for (const std::string& temp :
       {EnvironmentValue("TEMP"),
        EnvironmentValue("WINDIR").empty() ? std::string() : JoinPath(EnvironmentValue("WINDIR"), "temp")}) {
    if (!temp.empty() && FileExists(JoinPath(temp, "binary.ini"))) {
      project.converterTempFolder = temp;
      break;
    }
  }
  const std::optional<std::string> settings = ResolvePath(JoinPath(root, "DATA/KVD.INI"));
  if (!settings) return;
  if (const std::optional<DecodedText> text = ReadTextFile(*settings)) {
    project.ParseKvdIniSections(text->text, registry, *settings);
  }
}

// "Vdd = 3,5.0" gives name Vdd, number 3 and value 5.0. Without leading digits, as in "Lib = abc",
// the number is 0 and the value abc. A line with no value after the number is not taken.
std::optional<KvdGlobalConstant> ParseGlobalConstantLine(std::string_view line) {
  line = TrimLeft(line);
  if (line.empty() || line.front() == '=') return std::nullopt;
  const std::size_t nameEnd = std::min(line.find_first_of(" \t\r\n\v\f="), line.size());
  const std::string_view name = line.substr(0, nameEnd);
  std::string_view rest = line.substr(nameEnd);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n\v\f="), rest.size()));
  const std::string_view digits = rest.substr(0, rest.find_first_not_of("0123456789"));
  rest.remove_prefix(digits.size());
  if (rest.starts_with(',')) rest.remove_prefix(1);
  const std::string_view value = TrimBlanks(rest.substr(0, rest.find_first_of("\r\n")));
  if (TrimBlanks(name).empty() || value.empty()) return std::nullopt;
  return KvdGlobalConstant{.number = digits.empty() ? 0 : ParseInt(digits).value_or(0),
                           .name = std::string(TrimBlanks(name)),
                           .value = std::string(value)};
}

// Only the text after the last '=' switches a line off: "$KVD_ROOT\SYM = N" gives nothing, while
// with "= Y", or with no '=' at all, it gives SYM under the root. The folder is not checked for
// existence here.
std::optional<std::string> ParseLibraryDirLine(std::string_view line) {
  if (const std::size_t equals = line.rfind('='); equals != kNotFound) {
    const std::string_view after = TrimLeft(line.substr(equals + 1));
    if (!after.empty() && (after.front() == 'N' || after.front() == 'n')) return std::nullopt;
    line = line.substr(0, equals);
  }
  while (line.size() > 1 && (IsSpace(line.back()) || line.back() == '=')) line.remove_suffix(1);
  for (const auto& [variable, name] : {std::pair{"$KVD_ROOT", "KVD_ROOT"}, {"$(PROJECTS)", "PROJECTS"}}) {
    const std::string value = EnvironmentValue(name);
    // With the variable unset the line falls through and keeps the variable's name in its text, so
    // it is not turned into a path relative to nothing.
    if (IsPrefixNoCase(variable, line) && !value.empty()) {
      std::string_view rest = line.substr(std::string_view(variable).size());
      // The separators after the variable are dropped so that JoinPath gets a relative rest; a
      // line with the variable alone yields its value.
      rest.remove_prefix(std::min(rest.find_first_not_of("\\/"), rest.size()));
      return ReplaceAll(rest.empty() ? value : JoinPath(value, rest), "\\", "/");
    }
  }
  // The design environment writes its folders with backslashes.
  return ReplaceAll(line, "\\", "/");
}

// The folders are tried in the order in which they were read, and the first hit ends the search.
// symbolFolders takes no part in it.
std::optional<std::string> FindFileInProjectLibraries(std::string_view fileName, std::string_view folder) {
  const DesignProject& project = LiveDesignProject();
  if (!folder.empty() && FileExists(JoinPath(folder, fileName))) return JoinPath(folder, fileName);
  for (const std::vector<std::string>* list : {&project.projectFolders, &project.modelFolders}) {
    for (const std::string& candidate : *list) {
      if (const std::string path = JoinPath(candidate, fileName); FileExists(path)) return path;
    }
  }
  return std::nullopt;
}

// The "$G_" test comes before the list, so such a net is plain even if an entry gives it a kind.
// Otherwise the first entry of that name decides, whatever the letter case.
char GlobalNetKind(std::string_view netName) {
  if (IsPrefixNoCase("$G_", netName)) return kPlainGlobalNet;
  for (const KvdGlobalNetEntry& net : LiveDesignProject().globalNets) {
    if (EqualsNoCase(net.name, netName)) return net.kind;
  }
  return kNotGlobalNet;
}

std::string GlobalNetNameList() {
  std::string names;
  for (const KvdGlobalNetEntry& net : LiveDesignProject().globalNets) {
    // An entry can have an empty name, since a lone kind letter such as "p" in the GlobalNets line
    // leaves nothing behind it; it would put a stray blank in the result.
    if (net.name.empty() || EqualsNoCase(net.name, "GND")) continue;
    if (!names.empty()) names += ' ';
    names += net.name;
  }
  return names;
}

}  // namespace orvane
