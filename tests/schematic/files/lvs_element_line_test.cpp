/*
 * Checks the netlist lines of a design environment's cells, for a layout checker (LVS) and for
 * simulation. The helpers build a cell and a sheet as text, with the cell's pins lying on known
 * nets, so that an expected line can be written out by hand. The project and its constants are set
 * in the global LiveDesignProject() just before netlisting, since shrink, resize and the
 * libraries' flavour are taken from there. The fixture resets the project after each test, but
 * other global settings have to be put back by the test that changes them.
 */
#include "schematic/files/lvs_element_line.h"

#include <gmock/gmock.h>

#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"
#include "schematic/kit/sheets.h"
#include "settings/settings.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

// A cell of the design environment's own, with `pins` pins 96 apart downward from (0,0).
std::string CellText(char prefix, int pins) {
  // The name of each pin and its place on the line both follow from its position: the third pin
  // lies at (0,192), is called p3 and has order 3.
  std::string text = Format("Version 4\nSymbolType CELL\nSYMATTR Prefix %c\n", prefix);
  for (int pin = 0; pin < pins; ++pin) {
    text += Format("PIN 0 %d NONE 0\nPINATTR PinName p%d\nPINATTR SpiceOrder %d\n", 96 * pin, pin + 1, pin + 1);
  }
  return text;
}

// An instance of a cell at (0,0), with its pins on the nets A, ground, C and D in turn.
std::string CellSheet(std::string_view cell, std::string_view name, std::string_view attributes) {
  // The four flags stand at the same 96 steps as the pins of the cells. A cell with two pins is on
  // A and ground, and the flags C and D then touch nothing. The attributes come one to a line and
  // apply to this instance.
  std::string text = Format("Version 4\nSHEET 1 880 680\nSYMBOL %s 0 0 R0\nSYMATTR InstName %s\n", cell, name);
  for (const std::string_view line : SplitLines(attributes)) text += Format("SYMATTR %s\n", line);
  return text + "FLAG 0 0 A\nFLAG 0 96 0\nFLAG 0 192 C\nFLAG 0 288 D\n";
}

// Holds one cell for each kind of element, with the number of pins its letter needs, and gives the
// element line that an instance of it produces.
class LvsLines : public testing::Test {
 protected:
  LvsLines() {
    for (const auto& [cell, prefix, pins] : {std::tuple{"rcell", 'R', 2},
                                             {"ccell", 'C', 2},
                                             {"vcell", 'V', 2},
                                             {"mcell", 'M', 4},
                                             {"qcell", 'Q', 3},
                                             {"dcell", 'D', 2},
                                             {"xcell", 'X', 2}}) {
      folder_.Write(std::string(cell) + ".asy", CellText(prefix, pins));
    }
  }

  // The project is global, so without this a later test would be netlisted with the constants of
  // this one.
  ~LvsLines() override { LiveDesignProject() = {}; }

  // The element line, or the message of a netlist that failed. The shrink of the options is the project's.
  std::string Line(const std::string& text, LvsLineOptions options = {}) {
    // The shrink goes in as a project constant too, because it is read from there and not only
    // from the options.
    LiveDesignProject() = {.mode = DesignEnvironmentMode::kProject, .globalConstants = {{1, "shrink", options.shrink}}};
    SchematicSheet sheet = SheetOf(text, folder_.Path());
    const std::optional<std::string> netlist = NetlistHierarchy(sheet, {.folder = folder_.Path(), .lvs = options});
    if (!netlist) return messages_.texts.empty() ? "failed" : messages_.texts.back();
    // The element is on the second line; the first is the header of the sheet's subcircuit.
    return std::string(SplitLines(*netlist).at(1));
  }

  ScratchFolder folder_;
  RecordedMessages messages_;
};

TEST_F(LvsLines, DevicesAreDescribedByTheirLayout) {
  const LvsLineOptions shrunk{.shrink = "0.9"};
  // The checker's lines keep the arithmetic written out: a width of 10 at a shrink of 0.9 is
  // "10*0.9", and an area takes the factor twice, 4*(0.9*0.9). Ground is called GND, and a name
  // that does not begin with its element's letter gets it in front, as in CR7. LVS_Level turns a
  // device into a subcircuit call, unless it says No. The Y_LOC of 48 is midway between the pins
  // at 0 and 96. A removed element stays in the netlist as a comment.
  const struct {
    std::string sheet;
    LvsLineOptions options;
    const char* line;
  } cases[] = {
      {CellSheet("rcell", "R1", "Value 10K\nLVS_Value_Delta 5\nLVS_Type rpoly"), {}, "R1 A GND 10K*(1+(5)/100) $[rpoly]"},
      {CellSheet("rcell", "R1", "Value {10K}\nLVS_Short yes"), {}, "R1 A GND 0.01"},
      {CellSheet("rcell", "R1", "Value 1k\nWidth 2\nLength 8"), shrunk, "R1 A GND 1K $W=2*0.9 $L=8*0.9"},
      // The section sign of a simulation netlist is no part of a layout's names.
      {CellSheet("ccell", "R7", "Value 1p"), {}, "CR7 A GND 1p"},
      {CellSheet("ccell", "C1", "Value 1p\nLVS_Level 1"), {}, "XC1 A GND 1p"},
      {CellSheet("ccell", "C1", "Value 1p\nLVS_Level No"), {}, "C1 A GND 1p"},
      {CellSheet("mcell", "M1", "LVS_Type nch\nLength 1\nWidth 10\nGate_Resize 0.1\nMulti 2"), shrunk,
       "M1 A GND C D nch L=(1*0.9)-0.1 W=10*0.9 M=2"},
      // An undefined resize is written as 0, not as a dangling "-".
      {CellSheet("mcell", "M1", "LVS_Type nch\nLength {1}\nLVS_LDD Yes"), shrunk, "M1 A GND C D nch L=(1*0.9)-0 $LDD[nch]"},
      {CellSheet("qcell", "Q1", "LVS_Type npn\nArea 4"), shrunk, "Q1 A GND C NPN $EA=4*(0.9*0.9)"},
      {CellSheet("dcell", "D1", "LVS_Type ndiff\nDArea 5p\nDPerim 9u\nDef_Sub sub"), {}, "D1 A GND NDIFF 5P 9U $SUB=SUB"},
      {CellSheet("rcell", "R1", "Value 1k"), {.flavour = LvsFlavour::kZrt}, "R1 A GND 1K X_LOC=0 Y_LOC=48"},
      {CellSheet("vcell", "V1", "Value 5\nLVS_Remove yes"), {.flavour = LvsFlavour::kZrt}, "*V1 A GND 5"},
      {CellSheet("vcell", "V1", "Value 5"), {}, "V1: Voltage sources are not allowed in LVS netlists."},
  };
  for (const auto& [sheet, options, line] : cases) {
    EXPECT_EQ(Line(sheet, options), line) << sheet;
  }
}

TEST_F(LvsLines, CellsAndBlocksAreSubcircuitsOfTheChecker) {
  // The SpiceLine2 of the block's symbol ends up on its .SUBCKT line, without the leading plus.
  folder_.Write("blk.asy",
                "Version 4\nSymbolType BLOCK\nSYMATTR SpiceLine2 + w=1\nPIN 0 0 NONE 0\nPINATTR PinName in\n"
                "PIN 0 96 NONE 0\nPINATTR PinName out\n");
  // The flags "in" and "out" stand on the same points as A and ground. The names of the ports win,
  // which is why the block's resistor is written between in and out.
  folder_.Write("blk.asc", CellSheet("rcell", "R1", "Value 1k") + "FLAG 0 0 in\nFLAG 0 96 out\n");
  // The Assura checker takes the Dracula definition where it has none of its own.
  folder_.Write("xcell.l", ".subckt xcell a b\nR1 a b {r}\n.ends\n");
  // A sheet without a file is the cell IC.
  const std::string sheet = CellSheet("blk", "U1", "") + "SYMBOL xcell 0 0 R0\nSYMATTR InstName X1\n";
  LiveDesignProject() = {.mode = DesignEnvironmentMode::kProject};
  // Both parts stand at (0,0), so their pins share the nets A and ground.
  SchematicSheet top = SheetOf(sheet, folder_.Path());
  const std::optional<std::string> netlist =
      NetlistHierarchy(top, {.folder = folder_.Path(), .lvs = LvsLineOptions{.flavour = LvsFlavour::kAssura}});
  ASSERT_TRUE(netlist);
  EXPECT_EQ(*netlist,
            ".SUBCKT IC\nXU1 A GND blk\nXX1 A GND xcell\n.ENDS IC\n\n* block symbol definitions\n"
            ".SUBCKT blk in out w=1\nR1 in out 1K\n.ENDS blk\n\n\n* subcircuit definitions\n\n* " +
                folder_.PathOf("xcell.l") + "\n.subckt xcell a b\nR1 a b {r}\n.ends\n");
}

TEST_F(LvsLines, TheSheetIsTheCellOfItsSymbolOrOfItsPorts) {
  LiveDesignProject() = {.mode = DesignEnvironmentMode::kProject};
  const auto header = [&](const std::string& path) {
    // The sheet is read from its file here, since its path gives the cell its name and leads to
    // the symbol beside it.
    std::optional<SchematicSheet> sheet = ReadSchematic(path);
    const std::optional<std::string> netlist =
        NetlistHierarchy(*sheet, {.folder = folder_.Path(), .lvs = LvsLineOptions{}});
    return netlist ? std::string(SplitLines(*netlist).at(0)) : "failed";
  };
  const std::string cell = CellSheet("rcell", "R1", "Value 1k");
  // The symbol's pins decide the header's order, and the bus pin B[0:1] is written as its two
  // members.
  folder_.Write("top.asy",
                "Version 4\nSymbolType CELL\nSYMATTR SpiceLine2 + m=1\nPIN 0 0 NONE 0\nPINATTR PinName A\n"
                "PIN 0 96 NONE 0\nPINATTR PinName B[0:1]\n");
  EXPECT_EQ(header(folder_.Write("top.asc", cell)), ".SUBCKT top A B[0] B[1] m=1");
  // Without a symbol, the labels that are ports, the last first.
  EXPECT_EQ(header(folder_.Write("ports.asc", cell + "FLAG 0 300 X\nIOPIN 0 300 In\nFLAG 0 400 Y\nIOPIN 0 400 Out\n")),
            ".SUBCKT ports Y X");
}

TEST_F(LvsLines, TheProgramsOwnSymbolsHaveNoLayout) {
  // The part comes from the program's own library and not from a cell, so the whole netlist fails
  // and Line gives the message.
  EXPECT_THAT(Line(PartText("res", 0, 0, "R1", "1k")),
              testing::HasSubstr("Native Orvane symbols don't have an LVS equivalent."));
}

// The lines of a project's cells, for a simulation: geometry scaled by the project's constants.
class ProjectLines : public LvsLines {
 protected:
  // Gives the whole netlist, or the last message if it failed. The project is replaced each time,
  // so anything else a test wants to set in it must be set after this call.
  std::string NetlistOf(const std::string& text, std::vector<KvdGlobalConstant> constants) {
    LiveDesignProject() = {.mode = DesignEnvironmentMode::kProject, .globalConstants = std::move(constants)};
    SchematicSheet sheet = SheetOf(text, folder_.Path());
    const std::optional<std::string> netlist = NetlistHierarchy(sheet, {.folder = folder_.Path()});
    return netlist ? *netlist : messages_.texts.empty() ? "failed" : messages_.texts.back();
  }
};

TEST_F(ProjectLines, CellsAreScaledByTheProjectsShrinkAndResize) {
  const std::vector<KvdGlobalConstant> project = {{1, "SHRINK", "0.9"}, {2, "resize", "0.1"}};
  const std::string mos = CellSheet("mcell", "M1", "SpiceModel nch\nLength 1\nWidth 10");
  // With a shrink of 0.9 and a resize of 0.1, a length of 1 becomes (1*0.9)-0.1 = 0.8 micron and a
  // width of 10 becomes 9, as the resize applies to lengths alone. The constants are found in
  // either case, and a shrink of 0 counts as none. Capacitors and bipolar transistors scale by the
  // square; resistors do not scale. Unlike in a layout netlist, ground stays 0.
  const struct {
    std::string sheet;
    std::vector<KvdGlobalConstant> constants;
    bool allowShrink;
    const char* line;
  } cases[] = {
      {mos, project, true, "M1 A 0 C D nch L={((1*0.9)-0.1)*1u} W={(10*0.9)*1u}"},
      {mos, project, false, "M1 A 0 C D nch L=1u W=10u"},
      {mos, {{1, "shrink", "0"}}, true, "M1 A 0 C D nch L=1u W=10u"},
      // A project without a resize grows lengths by nothing.
      {mos, {{1, "shrink", "0.9"}}, true, "M1 A 0 C D nch L={((1*0.9)-0)*1u} W={(10*0.9)*1u}"},
      {CellSheet("mcell", "M1", "SpiceModel nch\nLength {Lg}\nWidth 2\nNRS 0\nNRD (1+{k})\nMulti 2,3"),
       {},
       true,
       "M1 A 0 C D nch L={Lg*1E-6} W=2u NRD={1+{k}}"},
      {CellSheet("ccell", "C1", "Value 1p"), project, true, "C1 A 0 {1p*(0.9*0.9)}"},
      // Values refer to the project's constants, and their arithmetic is done.
      {CellSheet("ccell", "C1", "Value ($[CAP]/3)p"), {{1, "CAP", "2"}}, true, "C1 A 0 0.667p"},
      {CellSheet("rcell", "R1", "Value 1k\nMulti 2\nSpiceLine tc=1"), project, true, "R1 A 0 1k m=2 tc=1"},
      // Without a substrate pin, a transistor's substrate is its Def_Sub.
      {CellSheet("qcell", "Q1", "SpiceModel npn\nDef_Sub SUB\nMulti 2"), project, true,
       "Q1 A 0 C [SUB] npn {2*(0.9*0.9)}"},
      {CellSheet("xcell", "X1", "XDef_Sub VSS\nSim_Level _hv"), project, true, "XX1 A 0 VSS xcell_hv"},
  };
  for (const auto& [sheet, constants, allowShrink, line] : cases) {
    // Set for each case, as the setting is global. With it off, the project's shrink and resize
    // are left out and sizes are written plainly.
    LiveSettings().allowShrink = allowShrink;
    EXPECT_EQ(SplitLines(NetlistOf(sheet, constants)).at(1), line) << sheet;
  }
  // The fixture's destructor resets the project but not the settings, so the value is put back
  // here.
  LiveSettings().allowShrink = true;
}

TEST_F(ProjectLines, CellsTakeTheirDefinitionsFromTheProjectsLibraries) {
  // The definition is tidied as it is copied: the comment ahead of it and the empty line go, the
  // tab becomes a blank, and $G_VDD is written as VDD.
  folder_.Write("xcell.p", "* pspice\n.subckt xcell a b\tc\nR1 a $G_VDD 1k\n\n.ends\n");
  const std::string sheet = CellSheet("xcell", "X1", "") + "SYMBOL xcell 0 0 R0\nSYMATTR InstName X2\n";
  const std::string netlist = NetlistOf(sheet, {});
  EXPECT_THAT(netlist, testing::HasSubstr("\n* subcircuit definitions\n\n* " + folder_.PathOf("xcell.p") +
                                          "\n.subckt xcell a b c\nR1 a VDD 1k\n.ends\n"));
  // Once only, however often it is used.
  EXPECT_EQ(netlist.find(".subckt xcell"), netlist.rfind(".subckt xcell"));

  // These changes follow the call of NetlistOf, which would wipe them by installing a new project.
  // For the same reason the netlist below is made directly.
  LiveDesignProject().projectSettings.libraryFlavour = 2;
  LiveSettings().suppressNetlistWarnings = false;
  LiveSettings().tarnwellLibrarySyntax = TarnwellLibrarySyntax::kHspice;
  LiveDesignProject().mode = DesignEnvironmentMode::kLegacy;
  SchematicSheet older = SheetOf(sheet, folder_.Path());
  const std::optional<std::string> hspice = NetlistHierarchy(older, {.folder = folder_.Path()});
  ASSERT_TRUE(hspice);
  // Under these settings the definition is looked for in xcell.h, and the xcell.p in the folder
  // does not stand in for it. A missing definition does not fail the netlist: it leaves an error
  // line in it and a warning.
  EXPECT_THAT(*hspice, testing::HasSubstr("* ERROR:  Couldn't find subcircuit definition file, xcell.h, for symbol: "
                                          "xcell\n"));
  EXPECT_EQ(messages_.texts.back(), "WARNING: Possible missing subcircuit definition file:\r\n     xcell.h");
  LiveSettings().suppressNetlistWarnings = true;
  LiveSettings().tarnwellLibrarySyntax = TarnwellLibrarySyntax::kPspice;
}

TEST_F(ProjectLines, BlocksTakeTheirSuppliesAndGateBulkNets) {
  // Both blocks share one symbol text, so the outer and the inner have the same supply and
  // gate-bulk attributes.
  for (const char* block : {"blk", "inner"}) {
    folder_.Write(Format("%s.asy", block),
                  "Version 4\nSymbolType BLOCK\nSYMATTR PWR $[VDD]\nSYMATTR GATE_BP NW\nSYMATTR SpiceLine2 k=1\n"
                  "PIN 0 0 NONE 0\nPINATTR PinName in\nPIN 0 96 NONE 0\nPINATTR PinName out\n");
  }
  // Inside, a block of the same kind hands the gate-bulk net of its parent on.
  folder_.Write("blk.asc", CellSheet("inner", "U2", "GATE_BP PASS_GATE_BP") + "FLAG 0 0 in\nFLAG 0 96 out\n");
  folder_.Write("inner.asc", "Version 4\nFLAG 0 0 in\nFLAG 0 96 out\n");
  const std::string netlist = NetlistOf(CellSheet("blk", "U1", "PWR VDD\nGATE_BP GATE_BP\nSpiceLine w=2"), {});
  // The supply and the gate-bulk net come before the nets of the pins, in the call as in the
  // .subckt line, because nodes are matched by position. Parameters from the instance follow the
  // block's name.
  EXPECT_THAT(netlist, testing::HasSubstr("\nXU1 VDD VDD A 0 blk w=2\n"));
  EXPECT_THAT(netlist, testing::HasSubstr("\n.subckt blk PWR NW in out params: k=1\n"));
  EXPECT_THAT(netlist, testing::HasSubstr("\nXU2 NW in out inner\n"));

  // A cell with a schematic of its own is a block, whatever its letter.
  folder_.Write("mcell.asc", "Version 4\nSHEET 1 880 680\n");
  EXPECT_THAT(NetlistOf(CellSheet("mcell", "M1", ""), {}), testing::HasSubstr("\nXM1 A 0 C D mcell\n"));

  // PASS_GATE_BN hands on the net of the enclosing block. At the top there is none, so the netlist
  // fails with this message.
  EXPECT_THAT(NetlistOf(CellSheet("blk", "U1", "GATE_BN PASS_GATE_BN"), {}),
              testing::HasSubstr("XU1: Calling PASS_GATE_BN without GATE_BN defined"));
}

}  // namespace
}  // namespace orvane
