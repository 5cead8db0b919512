/*
 * Checks the netlister on small sheets built from text: the nodes on each element's line, blocks
 * and arrays, directives, and the messages for sheets it refuses. Most tests go through Body,
 * which strips what is the same in each netlist, so the expected text shows just the elements and
 * directives. Symbols and blocks are written into the fixture's scratch folder, which the netlist
 * context names as the place to look. Blocks come out as .subckt definitions after the top sheet's
 * own lines.
 */
#include "schematic/files/netlister.h"

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "schematic/files/analysis_directives.h"
#include "schematic/kit/sheets.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

// Keeps a scratch folder for symbols and sheets, the context that points to it, and the messages.
// A test may write the same block again to change it between two netlists.
class Netlister : public testing::Test {
 protected:
  // The lines between the title and ".backanno", separated by " / "; or the last message when it failed.
  std::string Body(const std::string& text) {
    SchematicSheet sheet = SheetOf(text, folder_.Path());
    const std::optional<std::string> netlist = NetlistHierarchy(sheet, context_);
    if (!netlist) return messages_.texts.empty() ? "failed" : messages_.texts.back();
    // The lines are views into `netlist`, which therefore has to live until they are joined.
    std::vector<std::string_view> lines = SplitLines(*netlist);
    lines = {lines.begin() + 1, lines.end() - 2};
    // Lines that name a library by its absolute path depend on the machine, so they cannot be part
    // of an expected text.
    std::erase_if(lines, [](std::string_view line) { return line.empty() || line.starts_with(".lib /"); });
    return Join(lines, " / ");
  }

  // The symbol and the sheet share a name, which is how the netlister finds the inside of a block.
  void WriteBlock(const std::string& name, std::initializer_list<std::string_view> pins, const std::string& inside) {
    folder_.Write(name + ".asy", BlockSymbolText(pins));
    folder_.Write(name + ".asc", inside);
  }

  // A symbol of that prefix whose pins, 64 apart, have these places on the line.
  void WriteSymbol(const std::string& name, std::string_view prefix, std::initializer_list<int> orders) {
    std::string text = Format("SYMATTR Prefix %s\n", prefix);
    int y = 0;
    for (const int order : orders) text += Format("PIN 0 %d NONE 0\nPINATTR SpiceOrder %d\n", 64 * y++, order);
    folder_.Write(name + ".asy", text);
  }

  RecordedMessages messages_;
  ScratchFolder folder_;
  // Takes its folder from `folder_`, so it must be declared after it.
  NetlistContext context_{folder_.Path()};
};

TEST_F(Netlister, WritesTheDivider) {
  SchematicSheet sheet = SheetOf(kDivider);
  sheet.path = "/a/DIV.asc";
  EXPECT_EQ(NetlistHierarchy(sheet, context_),
            "* /a/DIV.asc\nV1 N001 0 10\nR1 N001 OUT 1k\nR2 OUT 0 3k\n.op\n.backanno\n.end\n");
}

// One of the labels is p001 on purpose, since that is a name the netlister would make up itself.
// In the B case the missing second node therefore becomes p002. A gap in an X line gets an MP_
// name, and an A device is filled with 0 up to its eight nodes. A MOSFET with three pins repeats
// the third net as its bulk, and a bipolar with three gets 0 as its substrate.
TEST_F(Netlister, EachLetterHasItsNodes) {
  const std::string labels = "FLAG 0 0 a\nFLAG 0 64 b\nFLAG 0 128 p001\n";
  const struct {
    const char* prefix;
    std::initializer_list<int> orders;
    const char* body;
  } cases[] = {
      {"C", {1, 2}, "C§N1 a b v"},
      {"B", {1, 3, 4}, "B§N1 a p002 b p001 v"},
      {"X", {1, 3}, "XN1 a MP_01 b v"},
      {"A", {1, 3, 5, 8}, "A§N1 a 0 b 0 p001 0 0 0 v"},
      {"A", {2, 3}, "A§N1 b a b v"},
      {"Q", {1, 2, 3}, "Q§N1 a b p001 0 v / .model NPN NPN / .model PNP PNP"},
      {"Q", {1, 2, 3, 4}, "Q§N1 a b p001 [NC_01] v / .model NPN NPN / .model PNP PNP"},
      {"MN", {1, 2, 3}, "M§N1 a b p001 p001 v / .model NMOS NMOS / .model PMOS PMOS"},
      {"R", {1}, "R§N1: Missing resistor Nodes"},
      {"J", {1, 2}, "J§N1: Missing JFET Nodes"},
  };
  int number = 0;
  for (const auto& c : cases) {
    // A new name for each case, so none of them meets the symbol file of another.
    const std::string name = Format("s%d", ++number);
    WriteSymbol(name, c.prefix, c.orders);
    EXPECT_EQ(Body(labels + PartText(name, 0, 0, "N1", "v")), c.body);
  }
}

TEST_F(Netlister, VoltageReferencesFollowAJumper) {
  // The resistor of value 0 is the jumper: it joins its nets under the name winner and does not
  // appear itself. References inside V() are renamed whatever their case, also in directives,
  // while div(loser) is no voltage and stays.
  EXPECT_EQ(
      Body(LabelledResistor(0, "R1", "loser", "winner", "0") + PartText("bv", 96, 0, "B1", "V=v(Loser,x)+div(loser)") +
           DirectiveText(".mach\\n.rule a b V(loser)>1\\n.endmach")),
      "B1 NC_01 NC_02 V=v(winner,x)+div(loser) / .mach / .rule a b V(winner)>1 / .endmach");
}

TEST_F(Netlister, KeepsOneAnalysisAndAnOperatingPoint) {
  // The first analysis is kept and the later .ac goes, along with its continuation, even though a
  // comment stands between the two lines. The comment itself stays. One .op is allowed beside the
  // analysis; the second is dropped.
  EXPECT_EQ(
      Body(DirectiveText(".tran 1m\\n+ uic\\n.ac dec 1\\n* why\\n+ 1 10\\n.op\\n.op") + "TEXT 0 0 Left 2 ;a\\nb\n"),
      ".tran 1m / + uic / * why / .op / * a\\nb");
}

TEST_F(Netlister, DefinesEachBlockOnceWithoutItsAnalyses) {
  WriteBlock("leaf", {"a"}, LabelledResistor(0, "R1", "a", "0"));
  // The analysis and its "+ uic" must not reach the definition, but the .param with its
  // continuation and the capacitor do.
  WriteBlock("Half", {"in", "out"},
             LabelledResistor(0, "R1", "in", "out", "{r}") + PartText("leaf", 320, 0, "inner") +
                 DirectiveText(".param r=1k\\n+ s=2\\n.tran 1\\n+ uic\\nC1 out 0 1p"));
  // half and HALF are one block, defined once under the name first used. The parts stand 64 apart,
  // so the first pin of U2 lies on the second of X1 and both are on P001.
  EXPECT_EQ(
      Body(PartText("half", 0, 0, "X1", "r=2") + PartText("HALF", 0, 64, "U2") + PartText("leaf", 0, 128, "X3") +
           "FLAG 0 0 0\n"),
      "XX1 0 P001 half params: r=2 / XU2 P001 P002 half / XX3 P002 leaf / * block symbol definitions / "
      ".subckt half in out / R1 in out {r} / Xinner NC_01 leaf / .param r=1k / + s=2 / C1 out 0 1p / .ends half / "
      ".subckt leaf a / R1 a 0 1k / .ends leaf");
  EXPECT_TRUE(messages_.texts.empty());
}

// Each block is written once, but its definition could never be expanded.
TEST_F(Netlister, ABlockThatHoldsItselfIsRefused) {
  // Following such a block would never end, so the loop has to be found and refused.
  WriteBlock("loop", {"in", "out"}, LabelledResistor(0, "R1", "in", "out") + PartText("loop", 320, 0, "X7"));
  EXPECT_EQ(Body(PartText("loop", 0, 0, "X1")), "Netlist error:  The block \"loop\" contains itself.");
  WriteBlock("outer", {"a"}, PartText("middle", 0, 0, "X1") + "FLAG 0 0 a\n");
  WriteBlock("middle", {"a"}, PartText("inner", 0, 0, "X1") + "FLAG 0 0 a\n");
  WriteBlock("inner", {"a"}, LabelledResistor(0, "R1", "a", "0") + PartText("Middle", 0, 160, "X2"));
  // The message names the block where the loop closes and the one it passes through. outer leads
  // into the loop but is not part of it, so it is not blamed. Middle and middle are the same
  // block.
  EXPECT_EQ(Body(PartText("outer", 0, 0, "X1") + "FLAG 0 0 a\n"),
            "Netlist error:  The block \"middle\" contains itself, through \"inner\".");
  // A block used at two levels holds no loop.
  WriteBlock("inner", {"a"}, LabelledResistor(0, "R1", "a", "0"));
  // Blocks are defined in the order they are met, those of the top sheet ahead of those found
  // inside them: inner comes before middle.
  EXPECT_EQ(
      Body(PartText("outer", 0, 0, "X1") + PartText("inner", 0, 160, "X2") + "FLAG 0 0 a\n"),
      "XX1 a outer / XX2 NC_01 inner / * block symbol definitions / .subckt outer a / XX1 a middle / .ends outer / "
      ".subckt inner a / R1 a 0 1k / .ends inner / .subckt middle a / XX1 a inner / .ends middle");
}

TEST_F(Netlister, AnOpenBlockIsNetlistedWithItsEditsAndThisSymbolsPorts) {
  WriteBlock("b", {"in"}, "");
  const SchematicSheet open = SheetOf(LabelledResistor(0, "R1", "in", "0") + "WIRE 0 16 64 16\nFLAG 64 16 inner\n");
  // Gives the open sheet whatever path is asked for. The file of the block is empty, so R1 in the
  // result can only come from here.
  context_.findOpenSheet = [&](const std::string&) { return &open; };
  // The net carries both "in" and "inner"; the port of the symbol wins, as the .subckt line has to
  // match the nets inside.
  EXPECT_EQ(Body(PartText("b", 0, 0, "X1")),
            "XX1 NC_01 b / * block symbol definitions / .subckt b in / R1 in 0 1k / .ends b");
}

TEST_F(Netlister, ArraysTakeTheMembersOfBuses) {
  folder_.Write("bit.asy", BlockSymbolText({"d", "clk"}) + "SYMATTR Prefix X\nSYMATTR Value bit\n");
  folder_.Write("pair.asy", BlockSymbolText({"d[0:1]", "clk"}) + "SYMATTR Prefix X\nSYMATTR Value pair\n");
  // Puts the given net on the first pin and CLK on the second, 64 below.
  const auto on = [](std::string_view net) { return Format("FLAG 0 0 %s\nFLAG 0 64 CLK\n", net); };
  EXPECT_EQ(Body(PartText("bit", 0, 0, "U[0:1]") + on("D[0:1]")), "XU[0] D[0] CLK bit / XU[1] D[1] CLK bit");
  // Two copies with a two-bit pin use up four members in the order the bus lists them, so the
  // first copy takes D[3] and D[2]. The single net CLK goes to both copies.
  EXPECT_EQ(Body(PartText("pair", 0, 0, "U[0:1]") + on("D[3:0]")),
            "XU[0] D[3] D[2] CLK pair / XU[1] D[1] D[0] CLK pair");
  // A single net on a two-bit pin is repeated for both bits.
  EXPECT_EQ(Body(PartText("pair", 0, 0, "U") + on("a")), "XU a a CLK pair");
  // The list has two members for three copies, so the third gets a net of its own instead of
  // starting over at a.
  EXPECT_EQ(Body(LabelledResistor(0, "R[1:3]", "a,b", "0")), "R[1] a 0 1k / R[2] b 0 1k / R[3] NC_01 0 1k");
  EXPECT_EQ(Body(PartText("bit", 0, 0, "U") + on("D[0:1]")),
            "A bus, D[0:1], is connected to single conductor pin XU(d)");
  // The size is checked before the bus is expanded; writing out two billion names would exhaust
  // memory.
  EXPECT_EQ(Body(PartText("pair", 0, 0, "U") + on("D[0:2000000000]")),
            "Netlist error:  D[0:2000000000] has more than 100000 members");
}

TEST_F(Netlister, ReportsWhatItCannotWrite) {
  // Names are compared without regard to case, so r1 clashes with the divider's R1.
  EXPECT_EQ(Body(kDivider + PartText("res", 320, 0, "r1")), "Netlist error: Duplicated Instance Name, \"r1\"");
  folder_.Write("hollow.asy", BlockSymbolText({"a"}));
  EXPECT_EQ(Body(PartText("hollow", 0, 0, "X1")), "Missing schematic(s) of the hierarchy:\n     hollow");
  // The wire joins the labels a and b, and nothing in the sheet carries c, so one block gives both
  // errors in a single message.
  WriteBlock("short", {"a", "b", "c"}, "WIRE 0 0 64 0\nFLAG 0 0 a\nFLAG 64 0 b\n");
  EXPECT_EQ(Body(PartText("short", 0, 0, "X1")),
            "Netlist Error(s) in block \"short\":\n\n   Port a is shorted to b\n   Unused port: c");
}

TEST_F(Netlister, AsksAboutPartsThatLieOnEachOther) {
  // R2 is placed at -16 so that its pins fall exactly on those of R1.
  const std::string twins = LabelledResistor(0, "R1", "a", "b") + PartText("res", -16, 0, "R2");
  // Nobody to ask deletes nothing.
  EXPECT_EQ(Body(twins), "R1 a b 1k / R2 a b 1k");
  EXPECT_EQ(messages_.texts.back(), "Duplicate overlapping components found: R1 and R2\n\n...Delete?\n");
  messages_.answer = Answer::kCancel;
  // Cancelling fails the whole netlist, so Body gives back the question as the last message.
  // Answering no keeps both parts, and yes drops the second.
  EXPECT_EQ(Body(twins), "Duplicate overlapping components found: R1 and R2\n\n...Delete?\n");
  messages_.answer = Answer::kNo;
  EXPECT_EQ(Body(twins), "R1 a b 1k / R2 a b 1k");
  messages_.answer = Answer::kYes;
  EXPECT_EQ(Body(twins), "R1 a b 1k");
}

TEST_F(Netlister, ASubcircuitFileLeavesOutTheFixture) {
  SchematicSheet sheet =
      SheetOf(LabelledResistor(0, "R1", "1", "3") + "WIRE 0 96 0 128\n" + LabelledResistor(64, "R2", "1", "0") +
              "SYMATTR Def_Sub exterior\n" + DirectiveText(".subckt amp") + DirectiveText(".tran 1\\n.param a=1"));
  // R2 is the fixture, marked by its Def_Sub of exterior, and is left out along with the analysis.
  // The nodes run from 1 up to the highest number in use, so 2 is listed although R1 does not
  // touch it.
  const std::string file = NetlistSubcircuitFile(sheet, "file", context_).value();
  EXPECT_EQ(file.substr(file.find(".subckt")), ".subckt amp 1 2 3\nR1 1 3 1k\n.param a=1\n.ends amp\n");
  sheet = SheetOf(kDivider);
  // Without an open .subckt directive there is no subcircuit to write, and the result is empty.
  EXPECT_FALSE(NetlistSubcircuitFile(sheet, "file", context_));
}

TEST_F(Netlister, ASheetThatClosesItsOwnSubcircuitIsWrittenAsACircuit) {
  // The closing .ends may stand in a text of its own or in the same one; both must be noticed.
  for (const std::string& directives : {DirectiveText(".subckt amp 1 3") + DirectiveText(".ends amp"),
                                        DirectiveText(".subckt amp 1 3\\n.ends amp")}) {
    SchematicSheet sheet = SheetOf(LabelledResistor(0, "R1", "1", "3") + "WIRE 0 96 0 128\n" +
                                   LabelledResistor(64, "R2", "1", "0") + "SYMATTR Def_Sub exterior\n" + directives +
                                   DirectiveText(".tran 1\\n.param a=1"));
    const std::string file = NetlistSubcircuitFile(sheet, "file", context_).value();
    // As an ordinary circuit the sheet keeps R2, which a subcircuit file would leave out, and ends
    // in .backanno and .end. The analysis is dropped here as well.
    EXPECT_EQ(file.substr(file.find("\n*\n")),
              "\n*\nR1 1 3 1k\nR2 1 0 1k\n.subckt amp 1 3\n.ends amp\n.param a=1\n.backanno\n.end\n");
  }
}

TEST(AnalysisDirectives, AreFoundReplacedAndCommentedOut) {
  SchematicSheet sheet = SheetOf(DirectiveText(",op\\n..TRAN 1\\n + uic\\n; .ac list 1\\n.transient\\n. dc;x"));
  const std::vector<DirectiveLine> analyses = CollectSheetAnalyses(sheet);
  // The two are "..TRAN 1" and ". dc;x": extra dots, blanks and case do not matter. The operating
  // point is not counted here, .ac is commented out, and .transient is a different word.
  ASSERT_EQ(analyses.size(), 2U);
  EXPECT_EQ(ClassifyAnalysisDirective(analyses[1].text), AnalysisDirective::kDc);
  CommentOutDirectiveLine(sheet, analyses[0]);
  // The lines are collected afresh after the edit above, and here the operating point does count,
  // so the first is ",op". Commenting out puts a semicolon in place of the first character and of
  // the continuation's plus, which leaves the number of lines unchanged.
  ReplaceDirectiveLine(sheet, CollectAnalysisLines(sheet)[0], ".tf V(a) V1");
  EXPECT_EQ(sheet.texts[0].text, ".tf V(a) V1\n;.TRAN 1\n ; uic\n; .ac list 1\n.transient\n. dc;x");
}

}  // namespace
}  // namespace orvane
