// The words of the command line. A switch is a whole argument that begins with "-"; their order does not matter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "schematic/files/lvs_netlist_file.h"
#include "settings/settings.h"

namespace orvane {

// What the process is to do. Of several that are asked for, the one listed last here wins.
enum class StartMode {
  kWindows,
  kBatch,
  kSubcircuit,
  kEncipher,
  kFastAccess,
  kPcbNetlist,
  kNetlist,
  kReleaseDatabase,
  kUninstall,
};

enum class DesignEnvironment { kNone, kOlder, kProject };

struct CommandLine {
  StartMode mode = StartMode::kWindows;
  std::string file;
  std::optional<std::string> iniPath;
  std::string parseOnlyPath;  // A batch run that only writes the expanded netlist there.
  std::string signingKeyPath;  // Of the release database.
  std::optional<int> spinCount;
  std::optional<std::int64_t> maxPoints;

  bool run = false;  // Simulate the schematic as soon as it is open.
  bool big = false;
  bool maximized = false;
  bool registry = false;
  bool afterUpdate = false;

  bool ascii = false;
  bool icCap = false;
  bool soi = false;
  bool cad = false;
  bool lenient = false;

  DesignEnvironment designEnvironment = DesignEnvironment::kNone;
  LvsFlavour lvsFlavour = LvsFlavour::kNone;
  bool layoutCrossProbe = false;
  // The design-environment words as given, also those that the mode leaves without effect.
  struct Requested {
    bool lvs = false;
    bool assura = false;
    bool zrt = false;
    bool crossProbe = false;
    bool olderEnvironment = false;
  } requested;

  std::vector<std::string> notices;  // To be shown to the user at the start.
};

// `arguments` does not hold the program's name.
CommandLine ParseCommandLine(std::span<const std::string> arguments);

std::string SettingsPathFor(const CommandLine& commandLine);
void ApplySwitches(const CommandLine& commandLine, Settings& settings);

}  // namespace orvane
