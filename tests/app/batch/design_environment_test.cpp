#include "app/batch/design_environment.h"

#include <gmock/gmock.h>

#include "foundation/files.h"
#include "schematic/kit/sheets.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::HasSubstr;

class DesignEnvironmentSwitches : public testing::Test {
 protected:
  DesignEnvironmentSwitches() { folder_.Write("sheet.asc", kDivider); }

  // The design environment's own record of its active project, as the settings file holds it.
  void OpenProject(bool withConverter) {
    folder_.Write("project/demo.ini", "[Globals]\n");
    folder_.Write("tarnwell/bin/readme.txt", "");
    if (withConverter) folder_.Write("tarnwell/bin/Rilout.exe", "#!/bin/sh\nexit 0\n");
    folder_.Write("test.ini", "[Software\\QDX\\Tarnwell\\ActiveProject]\nTarnwellDir=" + folder_.PathOf("tarnwell/bin") +
                                  "\nProjectIniFile=" + folder_.PathOf("project/demo.ini") + "\n");
  }

  ProgramResult Run(std::vector<std::string> words) {
    words.insert(words.begin(), {"zorb3", "-ini", "test.ini"});
    return RunProgram(folder_.Path(), std::move(words));
  }

  ScratchFolder folder_;
};

TEST_F(DesignEnvironmentSwitches, NoSwitchIsTakenAndThenIgnored) {
  const struct {
    std::vector<std::string> words;
    bool project;
    const char* why;
  } cases[] = {
      {{"-Tarnwell", "-ZRT", "sheet.asc"}, false, "open a project in Tarnwell"},
      {{"-KVD511", "sheet.asc"}, false, "open a project in Tarnwell"},
      {{"-ZRT", "sheet.asc"}, false, "-ZRT works only in the design environment's project mode"},
      {{"-assura", "-b", "sheet.asc"}, false, "-ASSURA works only"},
      {{"-Ferrolink", "sheet.asc"}, false, "-Ferrolink works only"},
      {{"-KVD241", "-Tarnwell", "sheet.asc"}, true, "-KVD241 cannot be combined"},
      {{"-KVD241", "sheet.asc"}, false, "cannot read the design environment's INI files"},
      {{"-Tarnwell", "-ZRT", "sheet.asc"}, true, "cannot write layout-versus-schematic netlists (-ZRT)"},
      {{"-Tarnwell", "-LVS", "-ASSURA", "sheet.asc"}, true, "netlists (-ASSURA)"},
      {{"-Tarnwell", "-Ferrolink", "sheet.asc"}, true, "Could not file executable for Layout Cross-probing"},
      {{"-Tarnwell", "sheet.sch"}, true, "converter Rilout.exe was not found"},
      {{"-Tarnwell", "-b", "sheet.asc"}, true, "cannot netlist in the design environment's project mode"},
  };
  for (const auto& [words, project, why] : cases) {
    const std::string text = testing::PrintToString(words);
    if (project) OpenProject(false);
    const ProgramResult result = Run(words);
    EXPECT_EQ(result.exitCode, 1) << text;
    EXPECT_THAT(result.errors, HasSubstr(why)) << text;
    for (const char* output : {"sheet.zrt", "sheet.lvs", "sheet.net", "sheet.raw"}) {
      EXPECT_FALSE(FileExists(folder_.PathOf(output))) << text << " wrote " << output;
    }
    RemoveFile(folder_.PathOf("test.ini"));
  }
}

TEST_F(DesignEnvironmentSwitches, FindsTheConvertersWhereTheModeSays) {
  OpenProject(true);
  const IniFile ini = IniFile::Load(folder_.PathOf("test.ini"));
  CommandLine project{.designEnvironment = DesignEnvironment::kProject};
  EXPECT_EQ(FindRiloutExe(project, ini), folder_.PathOf("tarnwell/bin/Rilout.exe"));
  EXPECT_EQ(FindRilinExe(project, ini), "");
  EXPECT_EQ(FindRiloutExe(project, IniFile()), "");

  // Outside project mode the converters are found in $KVD_ROOT, without regard to case.
  const CommandLine older{.designEnvironment = DesignEnvironment::kOlder};
  setenv("KVD_ROOT", folder_.PathOf("tarnwell/bin").c_str(), 1);
  EXPECT_EQ(FindRiloutExe(older, IniFile()), folder_.PathOf("tarnwell/bin/Rilout.exe"));
  unsetenv("KVD_ROOT");
  EXPECT_EQ(FindRiloutExe(older, IniFile()), "");

  // With its converter present, a binary schematic goes as far as the mode itself.
  const ProgramResult result = Run({"-Tarnwell", "sheet.sch"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.errors, HasSubstr("cannot netlist in the design environment's project mode"));
}

}  // namespace
}  // namespace orvane
