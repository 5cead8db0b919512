#include <gtest/gtest.h>

#include <random>
#include <set>

#include "expr/bus_names.h"
#include "foundation/text.h"
#include "schematic/kit/sheets.h"

namespace orvane {
namespace {

std::string NetsOf(const SchematicSheet& sheet) {
  std::set<std::string> nets;
  for (const SchWire& wire : sheet.wires) nets.insert(wire.net);
  for (const SchSymbolInst& instance : sheet.instances) nets.insert(instance.pinNets.begin(), instance.pinNets.end());
  return Join(nets, " ");
}

std::string LabelledWire(int y, std::string_view left, std::string_view right) {
  return Format("WIRE 0 %d 64 %d\nFLAG 0 %d %s\nFLAG 64 %d %s\n", y, y, y, left, y, right);
}

TEST(Connectivity, FollowsTheDrawing) {
  const std::string resistor = PartText("res", -16, 0, "R1");
  const struct {
    const char* what;
    std::string text;
    const char* nets;
    std::size_t wires;
    std::size_t junctions;
  } cases[] = {
      {"T joint", "WIRE 0 0 64 0\nWIRE 32 0 32 64\n", "N001", 3, 1},
      {"crossing", "WIRE 0 0 64 0\nWIRE 32 -32 32 64\n", "N001 N002", 2, 0},
      {"onto an oblique wire", "WIRE 64 0 0 128\nWIRE 32 64 96 64\n", "N001", 3, 1},
      {"pieces of one run", "WIRE 32 0 64 0\nWIRE 0 0 32 0\nWIRE 96 0 48 0\n", "N001", 1, 0},
      {"a label keeps a joint", "WIRE 0 0 64 0\nFLAG 32 0 N001\nWIRE 0 16 64 16\n", "N001 N002", 3, 0},
      {"touching pins", resistor + PartText("res", -16, 80, "R2"), "NC_01 NC_02 P001", 0, 0},
      {"a taken name", resistor + "FLAG 0 96 nc_01\n", "NC_02 nc_01", 0, 0},
      {"a wire through a part", resistor + "WIRE 0 0 0 112\n", "N001 N002", 2, 0},
      {"chained labels", LabelledWire(0, "A", "B") + LabelledWire(16, "C", "A") + LabelledWire(32, "C", "C"), "B", 3,
       0},
      {"ground wins", LabelledWire(0, "0", "OUT") + LabelledWire(16, "out", "5"), "0", 2, 0},
      {"the last label on a point", "WIRE 0 0 64 0\nFLAG 0 0 a\nFLAG 0 0 b\n", "b", 1, 0},
      {"0 ohms", LabelledResistor(0, "R1", "a", "b", "0") + LabelledResistor(64, "R2", "a", "c", "0"), "c", 0, 0},
      {"a tap parts", "WIRE 0 0 64 0\nFLAG 0 0 D[0:1]\nBUSTAP 32 0 32 16\nWIRE 32 0 32 64\n", "D[0:1] N001", 3, 0},
  };
  for (const auto& c : cases) {
    const SchematicSheet sheet = SheetOf(c.text);
    EXPECT_EQ(NetsOf(sheet), c.nets) << c.what;
    EXPECT_EQ(sheet.wires.size(), c.wires) << c.what;
    EXPECT_EQ(sheet.junctions.size(), c.junctions) << c.what;
  }
}

TEST(Connectivity, AWireDrawnOverAnotherCancelsIt) {
  SchematicSheet sheet = SheetOf("WIRE 0 0 96 0\n");
  sheet.wires.push_back({{32, 0}, {64, 0}});
  RebuildSheetConnectivity(sheet, TwinWires::kCancel);
  EXPECT_EQ(NetsOf(sheet), "N001 N002");
}

// Probes rely on this: the names on the sheet must stay those of the last netlist.
TEST(Connectivity, ASecondPassChangesNothing) {
  std::mt19937 random(1);
  const auto coordinate = [&] { return static_cast<int>(random() % 12) * 16; };
  for (int round = 0; round < 50; ++round) {
    SchematicSheet sheet;
    for (int i = 0; i < 20; ++i) {
      const SheetPoint from{coordinate(), coordinate()};
      sheet.wires.push_back({from, i % 2 ? SheetPoint{from.x, coordinate()} : SheetPoint{coordinate(), from.y}});
    }
    RebuildSheetConnectivity(sheet);
    SchematicSheet again = sheet;
    RebuildSheetConnectivity(again);
    ASSERT_EQ(FormatAscText(again), FormatAscText(sheet));
  }
}

TEST(Connectivity, LabelsKnowWhereTheirWiresLeave) {
  const SchematicSheet sheet = SheetOf(
      "WIRE 0 0 64 0\nWIRE 0 0 0 32\nFLAG 0 0 a\nFLAG 200 200 free\nSYMBOL res 96 96 R90\nFLAG 80 112 b\n"
      "FLAG 0 112 c\nDATAFLAG 32 0 \"\"\n");
  EXPECT_EQ(sheet.flags[0].directions, kLeavesDown | kLeavesRight);
  EXPECT_TRUE(sheet.flags[1].unattached);
  EXPECT_EQ(sheet.flags[2].directions, kLeavesLeft);
  EXPECT_EQ(sheet.instances[0].pinNets, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(sheet.dataFlags[0].netText, "a");
}

TEST(Connectivity, CoupledInductorsShowTheirPhase) {
  const SchematicSheet sheet = SheetOf(PartText("ind", 0, 0, "L1") + PartText("ind", 64, 0, "L3") +
                                       DirectiveText("k1 l1 L2 1\\n.subckt a\\nK2 L3 L4 1\\n.ends"));
  EXPECT_EQ(sheet.instances[0].symbol->name, "ind2");
  EXPECT_EQ(sheet.instances[1].symbol->name, "ind");
}

TEST(BusNames, ExpandToTheirMembers) {
  const std::pair<const char*, const char*> cases[] = {{"D[7:0:2]", "D[7] D[5] D[3] D[1]"},
                                                       {"X{1,2},A<1-0>x", "X[1] X[2] A<1>x A<0>x"},
                                                       {"D[a:b]", "D[0]"},
                                                       {"D[0:1]*2", "D[0] D[1] D[0] D[1]"},
                                                       {"N*0", ""},
                                                       {"A,,B", "A  B"},
                                                       {"A(,B", "A B"},
                                                       {"D[0:2000000000]", ""}};
  for (const auto& [name, members] : cases) {
    EXPECT_TRUE(HasBusSyntax(name)) << name;
    EXPECT_EQ(Join(ExpandNetNames(name), " "), members);
  }
  for (const char* name : {"A,", "(a)", "D[3]", "a*b", "x[1"}) EXPECT_FALSE(HasBusSyntax(name)) << name;
  for (const char* name : {"N*999999999", "D[0:99999999999]", "D[0:9999]*9999"}) EXPECT_TRUE(IsBusTooWide(name));
}

}  // namespace
}  // namespace orvane
