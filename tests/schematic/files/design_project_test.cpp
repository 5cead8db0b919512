/*
 * Checks the syntax test for attribute expressions and the settings that a design environment
 * supplies through project text, an INI file or a settings file. Lookups such as GlobalNetKind and
 * IsGroundNetName take no project argument, so the tests steer them through the shared
 * LiveDesignProject() and the KVD_ROOT variable. Both must be set before the call and put back
 * afterwards, or a later test in the same process starts in the wrong mode.
 */
#include <gmock/gmock.h>

#include <cstdlib>

#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/attr_expression_check.h"
#include "schematic/files/net_names.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

// A comma needs a function call around it: "f(a,b)" and "f((a,b))" pass, while "1,2", "(a,b)" and
// "-(a,b)" do not. Equality must be written "==".
TEST(AttrExpression, AcceptsOnlyWellFormedArithmetic) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"1k", true},   {"2.2u", true},    {"1e-3", true},     {"V(out)*2", true}, {"{R1}/2", true}, {"-(a+b)", true},
      {"a<=b", true}, {"f(a,b)", true},  {"0.0", true},      {"4k7", true},      {"4.7r", true},   {"1meg", true},
      {"10%", true},  {"a**2==b", true}, {"f((a,b))", true}, {"1,2", false},     {"(a,b)", false}, {"-(a,b)", false},
      {"!a", false},  {"a!=b", false},   {"a=b", false},     {"f()", false},     {"a b", false},   {"1..2", false},
      {".", false},   {"1e", false},     {"1e3.5", false},   {"((a)", false},    {"", false},      {"4r7", false},
      {"a#", true},   {"a+", false},     {"1e3x+2", true},   {"(a,b)+1", false}, {"2 3", false},
  };
  for (const auto& [text, accepted] : cases) EXPECT_EQ(CheckAttrExpression(text, false), accepted) << text;

  // The second argument lets r take the place of the decimal point, so 4r7 passes; 4.7r7 would
  // have two points.
  EXPECT_TRUE(CheckAttrExpression("4r7", true));
  EXPECT_FALSE(CheckAttrExpression("4.7r7", true));
  // Both texts are balanced, so only their depth tells them apart: the limit lies between 150 and
  // 200 levels.
  EXPECT_TRUE(CheckAttrExpression(std::string(150, '(') + "a" + std::string(150, ')'), false));
  EXPECT_FALSE(CheckAttrExpression(std::string(200, '(') + "a" + std::string(200, ')'), false));
}

TEST(AttrExpression, DecidesWhetherAnOptionalParameterIsWritten) {
  for (const char* absent : {"", "0", "*NRS", ";x"}) EXPECT_FALSE(IsNonzeroAttrValue(absent)) << absent;
  EXPECT_TRUE(IsNonzeroAttrValue("2,3"));
  // In project mode the same "2,3" counts as nothing to write. "0.0" still counts, although its
  // number is zero.
  LiveDesignProject().mode = DesignEnvironmentMode::kProject;
  EXPECT_FALSE(IsNonzeroAttrValue("2,3"));
  EXPECT_TRUE(IsNonzeroAttrValue("0.0"));
  LiveDesignProject() = {};
}

class KvdSettings : public testing::Test {
 protected:
  // Runs after a failed ASSERT as well, and before folder_ is destroyed.
  ~KvdSettings() override {
    LiveDesignProject() = {};
    unsetenv("KVD_ROOT");
  }
  ScratchFolder folder_;
};

TEST_F(KvdSettings, ReadsTheSectionsOfAProjectFile) {
  folder_.Write("lib/sym/readme", "");
  folder_.Write("models/m.p", "");
  folder_.Write("models/beside/m.p", "");
  setenv("KVD_ROOT", folder_.Path().c_str(), 1);
  DesignProject& project = LiveDesignProject();
  project.mode = DesignEnvironmentMode::kProject;
  AttributeRegistry registry;
  registry.LoadBuiltinAttrDefinitions();
  project.ParseKvdIniSections(
      "GlobalNets = ignored\n[Controls]\nGlobalNets = GND pVDD gnd\nOther = x\n"
      "[SymbolLibraries]\n$KVD_ROOT\\lib\\sym=Y\n" +
          folder_.PathOf("lib") + "=No\n" + folder_.PathOf("gone") +
          "\n"
          "[ModelLibraries]\n" +
          folder_.PathOf("models") +
          "\n"
          "[GlobalConstants]\nSHRINK = 1,0.9\nresize = x2\nVCC = 5V\nVEE = 5\n"
          "[SymAttrNames]\nWellDepth = $*500 ; of the tub\n[Other]\nGlobalNets = lost\n",
      &registry, "project.ini");
  // The line marked No is switched off and "gone" was never created, which leaves lib/sym, with
  // $KVD_ROOT expanded and its backslashes turned.
  EXPECT_EQ(project.symbolFolders, std::vector<std::string>{folder_.PathOf("lib/sym")});
  EXPECT_EQ(GlobalNetKind("vdd"), 'p');
  EXPECT_EQ(GlobalNetKind("GND"), kPlainGlobalNet);
  EXPECT_EQ(GlobalNetKind("nd"), 'g');  // A leading letter from a to r is always a kind.
  EXPECT_EQ(GlobalNetKind("$g_x"), kPlainGlobalNet);
  EXPECT_EQ(GlobalNetKind("lost"), kNotGlobalNet);
  // A project always has its supply.
  EXPECT_EQ(GlobalNetKind("VCC"), 'n');
  // The entry gnd was split into kind g and name nd. GND is left out of the list although it is
  // global.
  EXPECT_EQ(GlobalNetNameList(), "VDD nd VCC");
  EXPECT_EQ(*project.FindGlobalConstant("shrink"), "0.9");
  EXPECT_EQ(*project.FindGlobalConstantByNumber(5), "V");  // Leading digits are always the number.
  EXPECT_EQ(*project.FindGlobalConstant("resize"), "x2");
  // "5" is all number and leaves no value, so the lookup finds nothing.
  EXPECT_EQ(project.FindGlobalConstant("VEE"), nullptr);
  EXPECT_EQ(registry.AttrIdFromName("WellDepth"), 500);

  EXPECT_EQ(FindFileInProjectLibraries("m.p", folder_.PathOf("models/beside")), folder_.PathOf("models/beside/m.p"));
  EXPECT_EQ(FindFileInProjectLibraries("m.p", ""), folder_.PathOf("models/m.p"));
  EXPECT_EQ(FindFileInProjectLibraries("n.p", ""), std::nullopt);
}

TEST_F(KvdSettings, TheOlderModeReadsTheEnvironmentsOwnSettings) {
  DesignProject project;
  // Without KVD_ROOT there is no root to load from; a null registry is accepted.
  LoadKvdIni(project, nullptr);
  EXPECT_EQ(project.environmentRoot, "");

  folder_.Write("DATA/KVD.INI", "[GlobalConstants]\nshrink=3,0.5\n");
  setenv("KVD_ROOT", folder_.Path().c_str(), 1);
  LoadKvdIni(project, nullptr);
  EXPECT_EQ(project.environmentRoot, folder_.Path());
  EXPECT_EQ(*project.FindGlobalConstant("SHRINK"), "0.5");
  EXPECT_EQ(ParseLibraryDirLine("$KVD_ROOT"), folder_.Path());
  // The last equals sign splits off the switch, so the folder here is D:\a=b and No turns it off.
  EXPECT_EQ(ParseLibraryDirLine("D:\\a=b=No"), std::nullopt);
  EXPECT_EQ(ParseLibraryDirLine("D:\\parts = "), "D:/parts");
}

TEST_F(KvdSettings, TheProjectsSwitchesComeFromItsSectionOfTheSettingsFile) {
  DesignProject& project = LiveDesignProject();
  project.settingsFile = folder_.Write("settings.ini",
                                       "[Software\\QDX\\Tarnwell\\ActiveProject]\nShrunk=1\n"
                                       "XGNDXto0=1\nGNDto0=yes\nWLBip=1\nTool=1xyz\n");
  // Outside project mode they are the defaults, whatever the file says.
  EXPECT_EQ(project.ReadTarnwellProjectSettings().libraryFlavour, 1);
  EXPECT_TRUE(IsGroundNetName("GND"));

  project.mode = DesignEnvironmentMode::kProject;
  const TarnwellProjectSettings& read = project.ReadTarnwellProjectSettings();
  EXPECT_FALSE(read.shrunk);  // Only "0" turns it on.
  EXPECT_FALSE(read.gndTo0);
  EXPECT_TRUE(read.wlBip);
  // "1xyz" gives flavour 2, while the "2" written further down gives 1, the same as the default.
  EXPECT_EQ(read.libraryFlavour, 2);
  EXPECT_TRUE(IsGroundNetName("AGND_1"));
  EXPECT_TRUE(IsGroundNetName("0"));
  EXPECT_FALSE(IsGroundNetName(""));

  // The next call reads the file afresh and keeps the result in projectSettings. With XGNDXto0
  // gone and "yes" not switching GNDto0 on, GND stops being ground.
  folder_.Write("settings.ini", "[Software\\QDX\\Tarnwell\\ActiveProject]\nShrunk=0\nGNDto0=yes\nTool=2\n");
  EXPECT_TRUE(project.ReadTarnwellProjectSettings().shrunk);
  EXPECT_EQ(project.projectSettings.libraryFlavour, 1);
  EXPECT_FALSE(IsGroundNetName("GND"));
}

}  // namespace
}  // namespace orvane
