// What a project of the design environment adds to the schematic side. All of it is empty outside such a project.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class DesignEnvironmentMode { kOff, kProject, kLegacy };

// The kind of a global net is a letter from 'a' to 'r', which selects its glyph, or one of these.
inline constexpr char kNotGlobalNet = 0;
inline constexpr char kPlainGlobalNet = ' ';

struct KvdGlobalNetEntry {
  char kind = kPlainGlobalNet;
  std::string name;
};

struct KvdGlobalConstant {
  int number = 0;
  std::string name;
  std::string value;
};

struct DesignProject {
  DesignEnvironmentMode mode = DesignEnvironmentMode::kOff;
  std::vector<std::string> projectFolders;
  std::vector<std::string> symbolFolders;
  std::vector<std::string> modelFolders;
  std::vector<KvdGlobalNetEntry> globalNets;
  std::vector<KvdGlobalConstant> globalConstants;

  const std::string* FindGlobalConstant(std::string_view name) const;
  const std::string* FindGlobalConstantByNumber(int number) const;
};

DesignProject& LiveDesignProject();

// A name that begins with "$G_" is global in any project, and without one.
char GlobalNetKind(std::string_view netName);

// The project's global nets but ground, separated by blanks.
std::string GlobalNetNameList();

}  // namespace orvane
