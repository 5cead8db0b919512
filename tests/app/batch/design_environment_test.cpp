#include "app/batch/design_environment.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "foundation/files.h"
#include "foundation/format.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/symbol_library.h"
#include "schematic/kit/sheets.h"
#include "support/full_disk.h"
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

  // A cell of the project's layout library, with pins d, g, s and b 96 apart downward from (0,0).
  void WriteLayoutTransistor() {
    folder_.Write("nmos.asy",
                  "Version 4\nSymbolType CELL\nSYMATTR Prefix M\nPIN 0 0 NONE 0\nPINATTR PinName d\nPINATTR SpiceOrder 1\n"
                  "PIN 0 96 NONE 0\nPINATTR PinName g\nPINATTR SpiceOrder 2\nPIN 0 192 NONE 0\nPINATTR PinName s\n"
                  "PINATTR SpiceOrder 3\nPIN 0 288 NONE 0\nPINATTR PinName b\nPINATTR SpiceOrder 4\n");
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
      // The program's own symbols have no cells in a layout.
      {{"-Tarnwell", "-ZRT", "sheet.asc"}, true, "Native Orvane symbols don't have an LVS equivalent"},
      {{"-Tarnwell", "-Ferrolink", "sheet.asc"}, true, "Could not file executable for Layout Cross-probing"},
      {{"-Tarnwell", "-Ferrolink", "-b", "sheet.asc"}, true, "Could not file executable"},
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
}

TEST_F(DesignEnvironmentSwitches, ProjectModeSimulatesAndNetlistsInTheActiveProject) {
  OpenProject(false);
  folder_.Write("project/demo.ini", "[Controls]\nGlobalNets = GND pVDD\n");
  // The program's own symbols keep their plain lines in a project.
  ASSERT_EQ(Run({"-Tarnwell", "-b", "sheet.asc"}).exitCode, 0);
  EXPECT_TRUE(FileExists(folder_.PathOf("sheet.raw")));

  // A bare name is found in the project's folder, and the netlist is also written flattened.
  folder_.Write("project/cell.asc", kDivider);
  const ProgramResult netlisted = Run({"-Tarnwell", "-netlist", "cell.asc"});
  ASSERT_EQ(netlisted.exitCode, 0) << netlisted.errors;
  EXPECT_THAT(folder_.Read("project/cell.net"), HasSubstr("\nR1 N001 OUT 1k\n"));
  EXPECT_THAT(folder_.Read("project/cell.net"), HasSubstr("\n.global VDD VCC\n"));
  EXPECT_TRUE(FileExists(folder_.PathOf("project/cell.net.flat")));

  // The older mode reads the environment's own settings.
  setenv("KVD_ROOT", folder_.PathOf("kvd").c_str(), 1);
  folder_.Write("kvd/DATA/KVD.INI", "[Controls]\nGlobalNets = aPOS\n");
  const ProgramResult older = Run({"-KVD241", "-netlist", "sheet.asc"});
  unsetenv("KVD_ROOT");
  ASSERT_EQ(older.exitCode, 0) << older.errors;
  EXPECT_THAT(folder_.Read("sheet.net"), HasSubstr("\n.global POS\n"));
}

TEST_F(DesignEnvironmentSwitches, EnteringTheProjectReadsItsAttributeNamesAndLibraries) {
  OpenProject(false);
  folder_.Write("tarnwell/config/design_settings.ini", "[SymAttrNames]\nWellTie = $*600 ; of the environment\n");
  folder_.Write("project/demo.ini",
                "[SymAttrNames]\nBodyTie = *601,601\n[ProjectLibraries]\n" + folder_.PathOf("project/cells") + "\n");
  folder_.Write("project/cells/amp.asy", "Version 4\nSymbolType CELL\n");
  folder_.Write("project/lib/dracula/std.lvh", "");
  Settings settings;
  EnterDesignEnvironment({.designEnvironment = DesignEnvironment::kProject}, IniFile::Load(folder_.PathOf("test.ini")),
                         folder_.PathOf("test.ini"), settings);
  const DesignProject& project = LiveDesignProject();
  EXPECT_EQ(AttrRegistry().AttrIdFromName("WellTie"), 600);
  EXPECT_EQ(AttrRegistry().AttrWindowFromId(601), 601);
  EXPECT_EQ(project.projectFolders, std::vector<std::string>{folder_.PathOf("project/cells")});
  EXPECT_EQ(ResolveSymbolFile("amp", ""), folder_.PathOf("project/cells/amp.asy"));
  EXPECT_EQ(project.libraryFolder, folder_.PathOf("project/lib"));
  EXPECT_EQ(settings.workingDirectory, folder_.PathOf("project/"));

  // A project file that the user opens later replaces the lists and adds its names.
  folder_.Write("other.ini", "[SymAttrNames]\nDeepWell = 602\n[Controls]\nGlobalNets = aVPP\n");
  ASSERT_TRUE(OpenDesignProjectFile(folder_.PathOf("other.ini")));
  EXPECT_EQ(AttrRegistry().AttrIdFromName("DeepWell"), 602);
  EXPECT_TRUE(project.projectFolders.empty());
  EXPECT_EQ(GlobalNetKind("VPP"), 'a');
  EXPECT_FALSE(OpenDesignProjectFile(folder_.PathOf("gone.ini")));

  LiveDesignProject() = {};
  StartAttributeRegistry({});
}

TEST_F(DesignEnvironmentSwitches, EachFlavourWritesItsOwnLvsNetlist) {
  OpenProject(false);
  folder_.Write("project/demo.ini", "[GlobalConstants]\nSHRINK = 1,0.9\nresize = 2,0.1\n");
  folder_.Write("lib/dracula/std.lvh", "*.BIPOLAR\n");
  folder_.Write("lib/assura/std.alvh", "; assura\n");
  WriteLayoutTransistor();
  folder_.Write("cell.asc",
                "Version 4\nSHEET 1 880 680\nSYMBOL nmos 0 0 R0\nSYMATTR InstName M1\nSYMATTR LVS_Type nch\n"
                "SYMATTR Length {1}\nSYMATTR Width 10\nSYMATTR Gate_Resize 0.1\nSYMATTR SpiceLine3 " +
                    std::string(140, 'w') + "\nFLAG 0 0 D\nFLAG 0 96 G\nFLAG 0 192 0\nFLAG 0 288 0\n");
  // Broken after its last blank that fits.
  const std::string line = "M1 D G GND GND nch L=(1*0.9)-0.1 W=10*0.9 \n+ " + std::string(140, 'w') + "\n";

  ASSERT_EQ(Run({"-Tarnwell", "-LVS", "cell.asc"}).exitCode, 0);
  const std::string dracula = folder_.Read("cell.lvs");
  EXPECT_THAT(dracula, testing::StartsWith("* Orvane LVS netlist " + folder_.PathOf("cell.asc") + "\n"));
  EXPECT_THAT(dracula, HasSubstr("\n*.BIPOLAR\n**.GLOBAL GND VCC\n***\n"));
  EXPECT_THAT(dracula, HasSubstr(line));

  ASSERT_EQ(Run({"-KVD511", "-ASSURA", "cell.asc"}).exitCode, 0);
  const std::string assura = folder_.Read("cell.lvs");
  EXPECT_THAT(assura, testing::StartsWith("* Orvane Assura netlist "));
  EXPECT_THAT(assura, HasSubstr("; assura\n**.GLOBAL GND VCC\n"));
  EXPECT_EQ(folder_.Read("cell.alvh"), "; assura\n");

  ASSERT_EQ(Run({"-Tarnwell", "-ZRT", "cell.asc"}).exitCode, 0);
  const std::string zrt = folder_.Read("cell.zrt");
  EXPECT_THAT(zrt, testing::StartsWith("* Orvane ZRT netlist "));
  EXPECT_THAT(zrt, testing::Not(HasSubstr("GLOBAL")));
  EXPECT_THAT(zrt, HasSubstr(" X_LOC=0 Y_LOC=144\n"));

  // A source has no layout: the netlist fails, and an earlier one goes.
  folder_.Write("cell.asc", kDivider);
  const ProgramResult refused = Run({"-Tarnwell", "-LVS", "cell.asc"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.errors, HasSubstr("Native Orvane symbols"));
  EXPECT_FALSE(FileExists(folder_.PathOf("cell.lvs")));
}

TEST_F(DesignEnvironmentSwitches, AnLvsNetlistThatCantBeWrittenKeepsTheOneBefore) {
  OpenProject(false);
  WriteLayoutTransistor();
  std::string cell = "Version 4\nSHEET 1 880 680\n";
  for (int k = 0; k < 40; ++k) {
    cell += Format("SYMBOL nmos %d 0 R0\nSYMATTR InstName M%d\nSYMATTR LVS_Type nch\nSYMATTR Width {%d}\n", 96 * k, k, k);
  }
  folder_.Write("cell.asc", cell + "FLAG 0 0 D\nFLAG 0 96 G\nFLAG 0 192 0\nFLAG 0 288 0\n");
  for (const char* flavour : {"-LVS", "-ASSURA"}) {
    folder_.Write("cell.lvs", "* the netlist before\n");
    const FullDisk full(1000);
    const ProgramResult result = Run({"-Tarnwell", flavour, "cell.asc"});
    EXPECT_EQ(result.exitCode, 1) << flavour;
    EXPECT_THAT(result.errors, HasSubstr("cell.lvs")) << flavour;
    EXPECT_EQ(folder_.Read("cell.lvs"), "* the netlist before\n") << flavour;
  }
  ASSERT_EQ(Run({"-Tarnwell", "-LVS", "cell.asc"}).exitCode, 0);
  EXPECT_THAT(folder_.Read("cell.lvs"), HasSubstr("\nM39 "));
}

// A netlist that no checker could expand fails the job, and so does one whose flattened form could not be written,
// which the netlist itself outlives.
TEST_F(DesignEnvironmentSwitches, AnLvsJobFailsWithoutAWholeNetlist) {
  OpenProject(false);
  WriteLayoutTransistor();
  folder_.Write("blk.asy", BlockSymbolText({"in", "out"}));
  const std::string cell =
      "Version 4\nSHEET 1 880 680\nSYMBOL nmos 0 0 R0\nSYMATTR InstName M1\nSYMATTR LVS_Type nch\n"
      "FLAG 0 0 out\nFLAG 0 96 in\nFLAG 0 192 0\nFLAG 0 288 0\n";
  folder_.Write("blk.asc", cell + PartText("blk", 400, 0, "X7"));
  folder_.Write("top.asc", "Version 4\nSHEET 1 880 680\nSYMBOL blk 0 0 R0\nSYMATTR InstName X1\nFLAG 0 0 in\n");
  const ProgramResult loop = Run({"-Tarnwell", "-LVS", "top.asc"});
  EXPECT_EQ(loop.exitCode, 1);
  EXPECT_THAT(loop.errors, HasSubstr("The block \"blk\" contains itself."));
  EXPECT_FALSE(FileExists(folder_.PathOf("top.lvs")));

  folder_.Write("blk.asc", cell);
  ASSERT_TRUE(MakeFolders(folder_.PathOf("top.lvs.flat")));
  const ProgramResult unflattened = Run({"-Tarnwell", "-LVS", "top.asc"});
  EXPECT_EQ(unflattened.exitCode, 1);
  EXPECT_THAT(unflattened.errors,
              testing::AllOf(HasSubstr("Could not open file"), HasSubstr("was written, but not its flattened form")));
  EXPECT_THAT(folder_.Read("top.lvs"), HasSubstr("\n.SUBCKT blk in out\nM1 out in GND GND nch\n.ENDS blk\n"));
}

// A netlist of the project that fails leaves none of an earlier drawing behind, and none is written over a sheet or
// symbol that it is made from.
TEST_F(DesignEnvironmentSwitches, AProjectNetlistReplacesNoFileButItsOwn) {
  OpenProject(false);
  folder_.Write("miss.asc", PartText("nosuchsym", 0, 0, "X1"));
  folder_.Write("loop.asy", BlockSymbolText({"a"}));
  folder_.Write("loop.asc", PartText("loop", 0, 0, "X1") + "FLAG 0 0 a\n");
  const std::tuple<const char*, const char*, int> jobs[] = {
      {"-netlist", ".net", 255}, {"-LVS", ".lvs", 1}, {"-ZRT", ".zrt", 1}, {"-ASSURA", ".lvs", 1}};
  for (const auto& [word, extension, exitCode] : jobs) {
    for (const std::string sheet : {"miss", "loop"}) {
      folder_.Write(sheet + extension, "* old\n");
      const ProgramResult result = Run({"-Tarnwell", word, sheet + ".asc"});
      EXPECT_EQ(result.exitCode, exitCode) << word << " " << sheet << " " << result.errors;
      EXPECT_FALSE(FileExists(folder_.PathOf(sheet + extension))) << word << " " << sheet;
    }
  }

  folder_.Write("blk.asy", BlockSymbolText({"a"}));
  const std::string block = folder_.Write("blk.asc", LabelledResistor(0, "R1", "a", "0", "1k"));
  folder_.Write("top.asc", PartText("blk", 0, 0, "X1") + "FLAG 0 0 a\n");
  const std::string blockText = folder_.Read("blk.asc");
  for (const auto& [word, extension, exitCode] : jobs) {
    const std::string output = folder_.PathOf(std::string("top") + extension);
    std::filesystem::create_symlink(block, output);
    const ProgramResult result = Run({"-Tarnwell", word, "top.asc"});
    EXPECT_EQ(result.exitCode, 1) << word;
    EXPECT_THAT(result.errors, HasSubstr("would overwrite \"" + block)) << word;
    EXPECT_EQ(folder_.Read("blk.asc"), blockText) << word;
    std::filesystem::remove(output);
  }
}

// A project's line that would give the instance name's id to another attribute is refused, and the parts keep their
// names.
TEST_F(DesignEnvironmentSwitches, AProjectAttributeTakesNoBuiltinId) {
  OpenProject(false);
  folder_.Write("project/demo.ini", "[SymAttrNames]\nA0 = $*0\n");
  WriteLayoutTransistor();
  folder_.Write("cell.asc",
                "Version 4\nSHEET 1 880 680\nSYMBOL nmos 0 0 R0\nSYMATTR InstName M1\nSYMATTR LVS_Type nch\n");
  const ProgramResult netlisted = Run({"-Tarnwell", "-LVS", "cell.asc"});
  EXPECT_EQ(netlisted.exitCode, 0) << netlisted.errors;
  EXPECT_THAT(netlisted.errors, testing::AllOf(HasSubstr("Line 2 of \"" + folder_.PathOf("project/demo.ini")),
                                               HasSubstr("A0 = $*0"), HasSubstr("InstName")));
  EXPECT_THAT(folder_.Read("cell.lvs"), HasSubstr("\nM1 NC_01 NC_02 NC_03 NC_04 nch\n"));
}

TEST_F(DesignEnvironmentSwitches, ABlockOfTheLayoutTakesItsParametersOntoItsSubcircuitLine) {
  OpenProject(false);
  WriteLayoutTransistor();
  // Longer than a short string's own room, so that a view of a copy that is gone reads freed memory.
  std::string parameters;
  for (int i = 0; i < 12; ++i) parameters += Format(" p%d=%d", i, i);
  folder_.Write("amp.asy", BlockSymbolText({"in", "out"}) + "SYMATTR SpiceLine2 +" + parameters + "\n");
  folder_.Write("amp.asc",
                "Version 4\nSHEET 1 880 680\nSYMBOL nmos 0 0 R0\nSYMATTR InstName M1\nSYMATTR LVS_Type nch\n"
                "FLAG 0 0 out\nFLAG 0 96 in\nFLAG 0 192 0\nFLAG 0 288 0\n");
  folder_.Write("top.asc", "Version 4\nSHEET 1 880 680\nSYMBOL amp 0 0 R0\nSYMATTR InstName X1\nFLAG 0 0 A\nFLAG 0 64 B\n");

  const ProgramResult netlisted = Run({"-Tarnwell", "-LVS", "top.asc"});
  ASSERT_EQ(netlisted.exitCode, 0) << netlisted.errors;
  EXPECT_THAT(folder_.Read("top.lvs"), HasSubstr("\n.SUBCKT amp in out" + parameters + "\n"));
}

}  // namespace
}  // namespace orvane
