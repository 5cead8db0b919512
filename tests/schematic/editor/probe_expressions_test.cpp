/*
 * Checks what probing derives from a sheet: the power of a part, the current of a wire, the
 * direction of a current arrow and the qualified names of nets inside a block. Sheets are built
 * from text and the expressions are compared as strings, so no simulation runs. The last test
 * attaches results to a sheet by hand, twice, to see what the second set leaves of the first.
 */
#include "schematic/editor/probing/probe_expressions.h"

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "schematic/files/instance_results.h"
#include "schematic/kit/sheets.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

// An instance named N1 with a label on each of its first pins.
SchematicSheet LabelledPart(std::string_view symbol, std::vector<std::string> nets) {
  SchematicSheet sheet = SheetOf(PartText(symbol, 0, 0, "N1"));
  ForEachPin(sheet.instances[0], [&](const SymbolPin&, std::size_t pin, SheetPoint point) {
    if (pin < nets.size()) sheet.flags.push_back({{point}, nets[pin]});
  });
  // The labels were added straight to the sheet, so its connections have to be worked out again
  // before nets are looked up.
  RebuildSheetConnectivity(sheet);
  return sheet;
}

TEST(ProbeExpressions, PowerFollowsTheLetter) {
  // Net 0 drops out of a difference: with the base of npn at 0, the voltage from base to emitter
  // becomes -V(e). A resistor between "a" and "A" has both ends on one net, so there is no power
  // to plot.
  const std::tuple<const char*, std::vector<std::string>, const char*> cases[] = {
      {"res", {"a", "b"}, "V(a,b)*I(N1)"},
      {"res", {"0", "b"}, "-V(b)*I(N1)"},
      {"res", {"a", "A"}, ""},
      {"sw", {"a", "b"}, "V(b,a)*I(N1)"},
      {"npn", {"c", "0", "e"}, "V(c,e)*Ic(N1)-V(e)*Ib(N1)"},
      {"nmos4", {"d", "g", "0", "b"}, "V(d)*Id(N1)+V(g)*Ig(N1)+V(b)*Ib(N1)"},
      {"tline", {"a", "0", "b", "0"}, "V(a)*Ia(N1)+V(b)*Ib(N1)"},
      {"jumper", {"a", "b"}, ""},
  };
  for (const auto& [symbol, nets, power] : cases) {
    const SchematicSheet sheet = LabelledPart(symbol, nets);
    EXPECT_EQ(InstancePowerExpr({sheet}, sheet.instances[0], [](const std::string&) { return true; }), power);
  }
  // A net that starts with $G_ keeps its name inside block X2, while "a" and N1 get the prefix.
  const SchematicSheet inBlock = LabelledPart("res", {"a", "$G_vdd"});
  EXPECT_EQ(InstancePowerExpr({inBlock, "X2"}, inBlock.instances[0], {}), "V(X2:a,$G_vdd)*I(X2:N1)");
}

TEST(ProbeExpressions, AWireCarriesTheSumOfThePinsOnOneSide) {
  // The point must be the p1 of a wire on the sheet; otherwise the search ends at wires.end() and
  // the index is one past the last wire.
  const auto currentOf = [](const std::string& text, SheetPoint lowerEnd) {
    const SchematicSheet sheet = SheetOf(text);
    return WireCurrentExpr({sheet}, std::ranges::find(sheet.wires, lowerEnd, &SchWire::p1) - sheet.wires.begin());
  };
  EXPECT_EQ(currentOf(kDivider, {128, 16}), "I(R1)");
  EXPECT_EQ(currentOf(kDivider, {128, 128}), "I(R1)");
  const std::string branch = "WIRE 128 16 256 16\n" + PartText("res", 240, 0, "R3");
  EXPECT_EQ(currentOf(kDivider + branch + "FLAG 0 16 in\n", {128, 16}), "I(R1)+I(R3)");
  EXPECT_EQ(currentOf(kDivider + "FLAG 128 96 out\n", {128, 128}), "");
  EXPECT_EQ(currentOf(kDivider + "WIRE 128 16 256 16\n" + PartText("res", 240, 0, "R3", "0"), {128, 16}), "");
}

TEST(ProbeExpressions, TheArrowPointsFromTheFirstPinToTheSecond) {
  const std::pair<const char*, unsigned> cases[] = {
      {"R0", kLeavesDown}, {"R90", kLeavesLeft}, {"M90", kLeavesRight}, {"M180", kLeavesUp}};
  for (const auto& [orientation, direction] : cases) {
    EXPECT_EQ(CurrentArrowDirection(SheetOf(Format("SYMBOL res 0 0 %s", orientation)).instances[0], {}), direction);
  }
}

TEST(SheetScope, APortHasTheNameOfTheNetOutside) {
  const ScratchFolder folder;
  folder.Write("pair.asy", BlockSymbolText({"d[0:1]", "clk", "vss"}));
  const SchematicSheet parent =
      SheetOf(PartText("pair", 0, 0, "U[0:1]") + "FLAG 0 0 D[3:0]\nFLAG 0 64 c\nFLAG 0 128 0\n", folder.Path());
  SchematicSheet inside;
  // U[0:1] has two members with a pin d[0:1], so D[3:0] is dealt out two nets at a time: U[0]
  // takes D[3] and D[2], U[1] takes D[1] and D[0]. Inside U[1], d[0] is thus X1:D[1]. The name
  // "own" is no port and gets the full path X1:U[1].
  inside.ports = SheetScope{parent, "X1"}.PortsOf(parent.instances[0], "U[1]");
  const SheetScope scope{inside, "X1:U[1]"};
  EXPECT_EQ(Join(scope.QualifyNetMembers("d[0:1],CLK,vss,own,GND"), " "), "X1:D[1] X1:D[0] X1:c 0 X1:U[1]:own 0");
}

TEST(InstanceResults, AreReplacedAsAWhole) {
  SchematicSheet sheet = SheetOf(kDivider);
  AttachInstanceResultData(sheet, {1, {{"v1"}, {"r1", 0, 6.25e-3}, {"r2"}}, {{"R1", "Too hot"}}});
  EXPECT_TRUE(sheet.hasPowerResults);
  EXPECT_EQ(sheet.instances[1].results->power->averagePower, 6.25e-3);
  EXPECT_EQ(sheet.instances[1].results->remarks.size(), 1U);
  // The second report has just r1 and no power for it, so the power flag is cleared and the part
  // at index 2 ends without results.
  AttachInstanceResultData(sheet, {1, {{"r1"}}});
  EXPECT_FALSE(sheet.hasPowerResults);
  EXPECT_FALSE(sheet.instances[2].results);
}

}  // namespace
}  // namespace orvane
