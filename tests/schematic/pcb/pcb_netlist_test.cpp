/*
 * Exports small schematics as netlists for circuit boards and compares the text that comes out,
 * mostly down to the last blank. One fixture takes the whole route: text is parsed into a sheet,
 * its blocks are read from a scratch folder and flattened, and lines or a refusal with a message
 * come back. The other fixture fills the component and pin tables by hand, so that the writer of
 * each format can be tested on the same two nets.
 */
#include "schematic/pcb/pcb_netlist.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <tuple>

#include "foundation/files.h"
#include "foundation/text.h"
#include "schematic/kit/sheets.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

std::string Blanks(int count) { return std::string(count, ' '); }

// Members are initialised in the order of their declaration, so folder_ has to stand before
// context_, which is built from its path.
class PcbNetlist : public testing::Test {
 protected:
  std::string Export(const std::string& text, PcbFormat format = PcbFormat::kAllegro) {
    SchematicSheet sheet = SheetOf(text, folder_.Path());
    sheet.path = folder_.PathOf("top.asc");
    const auto lines = ExportPcbNetlist(sheet, format, context_);
    return lines ? Join(*lines, "\n") : "failed";
  }

  // The .asy gives the pins and the .asc of the same name the circuit inside. A label inside that
  // is named like a pin ties its net to that pin. The first pin lies at the symbol's own position,
  // so a label there meets it.
  void WriteBlock(const std::string& name, std::initializer_list<std::string_view> pins, const std::string& inside) {
    folder_.Write(name + ".asy", BlockSymbolText(pins));
    folder_.Write(name + ".asc", inside);
  }

  RecordedMessages messages_;
  ScratchFolder folder_;
  NetlistContext context_{folder_.Path()};
};

// Nets come in the order in which the parts' pins first reach them. The wire from V1 to R1 has no
// label and gets the made-up name N001, while the two separate ground labels make one net 0.
TEST_F(PcbNetlist, WritesTheDividerForAllegro) {
  EXPECT_EQ(Export(kDivider),
            "$PACKAGES\nvoltage! 10; V1\nres! 1k; R1\nres! 3k; R2\n$NETS\n"
            "N001;  V1.1 R1.1\n0;  V1.2 R2.2\nOUT;  R1.2 R2.1\n$END");
}

// A resistor and an eight-pin part whose pins are all on the resistor's first net, so that it has nine pins.
class PcbFormats : public testing::Test {
 protected:
  // The header's time is printed as local time, so the zone has to be fixed. tzset makes the C
  // library take the new value.
  PcbFormats() {
    setenv("TZ", "UTC", 1);
    tzset();
    const int resistor = tables_.AddComponent({.refDes = "R1", .value = "1k", .footprint = "res"});
    const int part = tables_.AddComponent({.refDes = "U1", .value = "amp", .footprint = "dip8"});
    // Pins are numbered per component in the order of these calls. R1 gets its pin 2 only after
    // all of U1, so its entries are the first and the last of the ten. U1 spells the net "a",
    // which must join net A and leave its name as it is.
    tables_.AddPinNet(resistor, "A");
    for (int pin = 1; pin <= 8; ++pin) tables_.AddPinNet(part, "a", Format("IN%d", pin));
    tables_.AddPinNet(resistor, "B");
    tables_.BuildPinChains();
  }

  std::string Render(PcbFormat format) const { return Join(RenderPcbNetlist(tables_, format, header_), "\n"); }

  PcbTables tables_;
  // Thursday, 1 January 2026, 01:01:01.
  PcbHeader header_{.baseName = "board", .sheetPath = "/x/board.asc", .unsaved = true, .now = 1767229261};
};

TEST_F(PcbFormats, ChainsTheNetsInTheOrderOfTheirFirstPins) {
  EXPECT_THAT(tables_.Nets(), ElementsAre(testing::Field(&PcbNet::name, "A"), testing::Field(&PcbNet::name, "B")));
  const std::vector<PcbPinEntry>& entries = tables_.PinEntries();
  ASSERT_EQ(entries.size(), 10u);
  // Indexes count from 0 here: net A has entries 0 to 8, linked by `next` up to -1, and net B
  // starts at 9. Pin 1 of component 0 is what the formats write as pin 2 of R1.
  EXPECT_EQ(tables_.Nets()[1].firstEntry, 9);
  EXPECT_EQ(entries[8].next, -1);
  EXPECT_EQ(entries[9].component, 0);
  EXPECT_EQ(entries[9].pin, 1);
}

// Nine pins are one more than the longest line that is broken: Allegro, Cadnetix, Computervision
// and Intergraph go on after four pins, Mentor after five, and Calay, CBDS and Vectron after
// eight. PADS keeps all nine on one line.
TEST_F(PcbFormats, WriteEachFormat) {
  std::string algorex = "A\n         R1 (res)-1,\n";
  std::string bravo = "*** Desig res\nR1\n*** Desig dip8\nU1\n*** NET A\nR1 1\n";
  std::string leap = "*** NET A\nR1 1 res\n";
  std::string accel = "   (net \"A\"\n      (node \"R1\" \"1\")\n";
  std::string eeDesigner = "(A\nR1\t, 1\n";
  std::string express = "1 1 1 2\n";
  std::string multiwire = "A" + Blanks(16) + " R1" + Blanks(25) + "    1\n";
  std::string tango = "(\nA\nR1,1\n";
  std::string wireList = Blanks(8) + "R1" + Blanks(14) + "1" + Blanks(7) + Blanks(16) + "Passive        1k\n";
  for (int pin = 1; pin <= 8; ++pin) {
    // Algorex puts commas between pins, so the last has none. In the same way ACCEL closes the net
    // behind its last node.
    const char* end = pin == 8 ? "" : ",";
    algorex += Format("         U1 (dip8)-%d%s\n", pin, end);
    bravo += Format("U1 %d\n", pin);
    leap += Format("U1 %d dip8\n", pin);
    accel += Format("      (node \"U1\" \"%d\")%s\n", pin, pin == 8 ? ")" : "");
    eeDesigner += Format("U1\t, %d\n", pin);
    // The fields are net, component, pin and the next entry, counted from 1, with 0 at the end of
    // a net. Pin 1 of U1 is entry 2 and points to 3, hence pin + 2. The names table agrees: A
    // starts at 1 and B at 10.
    express += Format("1 2 %d %d\n", pin, pin == 8 ? 0 : pin + 2);
    multiwire += "A" + Blanks(16) + " U1" + Blanks(25) + Format("    %d\n", pin);
    tango += Format("U1,%d\n", pin);
    wireList += Blanks(8) + "U1" + Blanks(14) + Format("%d", pin) + Blanks(7) + Format("IN%d", pin) + Blanks(13) +
                "Passive        amp\n";
  }
  // Serves Scicards too. The nine pins make lines of 4, 4 and 1 under a single NODENAME.
  const std::string cadnetix = "PARTS LIST\n\n1k" + Blanks(16) + "res" + Blanks(13) + "R1\namp" + Blanks(15) + "dip8" +
                               Blanks(12) + "U1\nEOS\nNET LIST\n\nNODENAME A" + Blanks(15) + " $\n" +
                               "    R1         1  U1         1  U1         2  U1         3\n"
                               "    U1         4  U1         5  U1         6  U1         7\n"
                               "    U1         8\nNODENAME B" +
                               Blanks(15) + " $\n    R1         2\nEOS";
  // Serves Telesis too. A comma at the end of a line says that the net goes on in the next.
  const std::string allegro =
      "$PACKAGES\nres! 1k; R1\ndip8! amp; U1\n$NETS\nA;  R1.1 U1.1 U1.2 U1.3,\n     U1.4 U1.5 U1.6 U1.7,\n"
      "     U1.8\nB;  R1.2\n$END";
  // Shared by both Calay formats, which differ only in the apostrophe before a pin number. The
  // marker line is where WritePcbNetlistFiles cuts a netlist in two.
  const std::string calayParts = "\n--- START OF .CMP FILE ---\n1k" + Blanks(18) + "res" + Blanks(17) + "R1" +
                                 Blanks(18) + "000     000    0\namp" + Blanks(17) + "dip8" + Blanks(16) + "U1" +
                                 Blanks(18) + "000     000    0";
  const struct {
    PcbFormat format;
    std::string text;
  } cases[] = {
      {PcbFormat::kAccel,
       "(netlist \"board\"\n   (compinst \"R1\"\n      (patternName \"res\")\n"
       "      (compvalue \"1k\"))\n   (compinst \"U1\"\n      (patternName \"dip8\")\n"
       "      (compvalue \"amp\"))\n" +
           accel + "   (net \"B\"\n      (node \"R1\" \"2\")))"},
      {PcbFormat::kAlgorex, algorex + "B\n         R1 (res)-2"},
      {PcbFormat::kAllegro, allegro},
      {PcbFormat::kAppliconBravo, bravo + "*** NET B\nR1 2"},
      {PcbFormat::kAppliconLeap, leap + "*** NET B\nR1 2 res"},
      {PcbFormat::kCadnetix, cadnetix},
      {PcbFormat::kCalay, "/A        R1(1) U1(1) U1(2) U1(3) U1(4) U1(5) U1(6) U1(7),\n" + Blanks(9) +
                              " U1(8);\n/B        R1(2);" + calayParts},
      {PcbFormat::kCalay90, "/A        R1('1) U1('1) U1('2) U1('3) U1('4) U1('5) U1('6) U1('7),\n" + Blanks(9) +
                                " U1('8);\n/B        R1('2);" + calayParts},
      {PcbFormat::kCbds, ".SEARCH P,C\n.DD  R1 res\n.DD  U1 dip8\n.S,A,R1,1,U1,1,U1,2,U1,3,U1,4,U1,5,U1,6,U1,7!\n" +
                             Blanks(7) + "U1,8\n.S,B,R1,2"},
      {PcbFormat::kComputervision, "0001 A" + Blanks(18) + "  R1-1  U1-1  U1-2  U1-3\n" + Blanks(24) +
                                       "  U1-4  U1-5  U1-6  U1-7\n" + Blanks(24) + "  U1-8\n0002 B" + Blanks(18) +
                                       "  R1-2"},
      {PcbFormat::kEeDesigner, "(PATH,OrvaneIV()\n(COMPONENTS\nR1\t,res\nU1\t,dip8\n)\n(NODES\n" + eeDesigner +
                                   ")\n(B\nR1\t, 2\n)\n)\n),OrvaneIV\n"},
      {PcbFormat::kExpressPcb,
       "\"ExpressPCB Netlist\"\n\"Orvane IV v4.0\"\n1\n0\n0\n\"\"\n\"\"\n\"\"\n"
       "\"Part IDs Table\"\n\"R1\" \"1k\" \"\"\n\"U1\" \"amp\" \"\"\n\n"
       "\"Net Names Table\"\n\"A\" 1\n\"B\" 10\n\n\"Net Connections Table\"\n" +
           express + "2 1 2 0\n"},
      {PcbFormat::kIntergraph, "%PART\nres" + Blanks(13) + "R1\ndip8" + Blanks(12) + "U1\n%NET\nA" + Blanks(22) +
                                   " R1-1 U1-1 U1-2 U1-3\n*" + Blanks(22) + " U1-4 U1-5 U1-6 U1-7\n*" + Blanks(22) +
                                   " U1-8\nB" + Blanks(22) + " R1-2\n$"},
      {PcbFormat::kMentor,
       "NET 'A' R1-1 U1-1 U1-2 U1-3 U1-4\nNET 'A' U1-5 U1-6 U1-7 U1-8\nNET 'B' R1-2\n"
       "--- START OF .CMP FILE ---\n# Orvane Formatted Netlist for MENTOR BoardStation V6\n"
       "# Reference         .... Value Field         Module Field\nR1" +
           Blanks(18) + "PART 1k" + Blanks(18) + "res" + Blanks(17) + "\nU1" + Blanks(18) + "PART amp" + Blanks(17) +
           "dip8" + Blanks(16)},
      {PcbFormat::kMultiwire, multiwire + "B" + Blanks(16) + " R1" + Blanks(25) + "    2\n-1"},
      {PcbFormat::kPads,
       "*PADS2000*\n*/x/board.asc (Unsaved version in memory at 01:01:01 Thursday, January 01, "
       "2026)*\n*PART*\nR1\t1k\nU1\tamp\n\n*NET*\n*SIGNAL* A\n"
       "R1.1 U1.1 U1.2 U1.3 U1.4 U1.5 U1.6 U1.7 U1.8\n*SIGNAL* B\nR1.2\n*END*"},
      {PcbFormat::kScicards, cadnetix},
      {PcbFormat::kTango, "BRENNICK\nboard\nBRENNICK\n\n\n\n\n\n[\nR1\nres\n1k\n\n\n\n]\n[\nU1\ndip8\namp\n\n\n\n]\n" +
                              tango + ")\n(\nB\nR1,2\n)"},
      {PcbFormat::kTelesis, allegro},
      {PcbFormat::kVectron, "*A" + Blanks(11) + " R1 1 U1 1 U1 2 U1 3 U1 4 U1 5 U1 6 U1 7\n" + Blanks(13) +
                                " U1 8\n*B" + Blanks(11) +
                                " R1 2\n--- START OF .CMP FILE ---\nR1       res\nU1       dip8"},
      {PcbFormat::kWireList, "Wire List\n\n" + Blanks(46) + "Revised: Thursday, January 01, 2026\n" + Blanks(46) +
                                 "Revision: A\nBRENNICK\n\n\n\n\n\n\n<<< Component List >>>\n1k" + Blanks(28) + "R1" +
                                 Blanks(8) + "res\namp" + Blanks(27) + "U1" + Blanks(8) +
                                 "dip8\n\n<<< Wire List >>>\n\n"
                                 "  NODE  REFERENCE    PIN #   PIN NAME           PIN TYPE       PART VALUE\n\n"
                                 "[00001] A\n" +
                                 wireList + "\n[00002] B\n" + Blanks(8) + "R1" + Blanks(14) + "2" + Blanks(7) +
                                 Blanks(16) + "Passive        1k\n"},
  };
  // Raising kPcbFormatCount for a new format fails here until the format has a row above.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kPcbFormatCount));
  for (const auto& c : cases) EXPECT_EQ(Render(c.format), c.text) << FindPcbFormat(static_cast<int>(c.format))->name;
}

// ACCEL otherwise closes the netlist behind the last node, so without nets the parenthesis needs a
// line of its own. Multiwire has no part list, which leaves only its end mark.
TEST_F(PcbFormats, CloseWhatTheyOpenWithoutNets) {
  PcbTables empty;
  empty.AddComponent({.refDes = "R1", .value = "1k", .footprint = "res"});
  empty.BuildPinChains();
  EXPECT_EQ(Join(RenderPcbNetlist(empty, PcbFormat::kAccel, header_), "\n"),
            "(netlist \"board\"\n   (compinst \"R1\"\n      (patternName \"res\")\n      (compvalue \"1k\"))\n)");
  EXPECT_EQ(Join(RenderPcbNetlist(empty, PcbFormat::kAllegro, header_), "\n"), "$PACKAGES\nres! 1k; R1\n$NETS\n$END");
  EXPECT_TRUE(RenderPcbNetlist(empty, PcbFormat::kMultiwire, header_) == std::vector<std::string>{"-1"});
}

TEST_F(PcbFormats, TellWhenTheSchematicWasSaved) {
  ScratchFolder folder;
  // Without `unsaved` the time comes from the file and not from `now`. It depends on when the test
  // runs, so only its form is checked; a day below 10 is padded with a blank.
  header_ = {.sheetPath = folder.Write("saved.asc", "")};
  EXPECT_THAT(Render(PcbFormat::kPads),
              testing::ContainsRegex(
                  R"(saved\.asc [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\*)"));
  header_.sheetPath = folder.PathOf("gone.asc");
  EXPECT_THAT(Render(PcbFormat::kPads), HasSubstr("gone.asc (Version information unavailable)*\n"));
}

TEST(PcbNetlistFiles, PutTheComponentsOfTwoFileFormatsIntoACmpFile) {
  ScratchFolder folder;
  // The marker is found in small letters too, although the formats write it in capitals, and it
  // lands in neither file.
  const std::vector<std::string> lines{"net", "--- start of .cmp file ---", "part"};
  // The extension is replaced, so out.net gives out.cmp. In v1.2/out the dot belongs to the folder
  // and .cmp is appended; cutting at the last dot of the path would give v1.cmp.
  for (const auto& [name, components] : {std::pair{"out.net", "out.cmp"}, {"v1.2/out", "v1.2/out.cmp"}}) {
    MakeFolders(folder.PathOf("v1.2"));
    ASSERT_TRUE(WritePcbNetlistFiles(lines, folder.PathOf(name)));
    EXPECT_EQ(folder.Read(name), "net\n");
    EXPECT_EQ(folder.Read(components), "part\n");
  }
  RecordedMessages messages;
  EXPECT_FALSE(WritePcbNetlistFiles(lines, folder.PathOf("missing/out.net")));
  EXPECT_THAT(messages.texts, ElementsAre(HasSubstr("Trouble writing file: \"" + folder.PathOf("missing/out.net"))));
}

// R5 in X2 in X1 becomes R:1:2:5: its letter, the path of instances, then the rest of its name.
// The X of an instance falls away, but U7 has none and stays whole, as in R:U7:5. Inner nets get
// the same path, as in 1:2:mid. A label of a port takes the outer net's name through every level,
// and GND is net 0 without a path.
TEST_F(PcbNetlist, NamesThePartsAndNetsOfBlocksByTheirPath) {
  WriteBlock("inner", {"a"},
             "Version 4\nSHEET 1 880 680\n" + LabelledResistor(0, "R5", "a", "mid") +
                 LabelledResistor(64, "R6", "mid", "GND"));
  WriteBlock("outer", {"p"}, "Version 4\nSHEET 1 880 680\n" + PartText("inner", 0, 0, "X2") + "FLAG 0 0 p\n");
  const std::string top = "Version 4\nSHEET 1 880 680\n" + PartText("outer", 0, 0, "X1") + "FLAG 0 0 in\n" +
                          PartText("inner", 200, 0, "U7") + "FLAG 200 0 in\n";
  std::string expected;
  for (const auto& [net, part, pin] : {std::tuple{"in", "R:1:2:5", 1},
                                       {"in", "R:U7:5", 1},
                                       {"1:2:mid", "R:1:2:5", 2},
                                       {"1:2:mid", "R:1:2:6", 1},
                                       {"0", "R:1:2:6", 2},
                                       {"0", "R:U7:6", 2},
                                       {"U7:mid", "R:U7:5", 2},
                                       {"U7:mid", "R:U7:6", 1}}) {
    expected += Format("%-17s %-27s %4d\n", net, part, pin);
  }
  EXPECT_EQ(Export(top, PcbFormat::kMultiwire), expected + "-1");
}

TEST_F(PcbNetlist, UsesABlockThatIsOpenAsBoundToEachInstance) {
  // The wire between R5 and R6 has no label. Its name N001 is made up inside the block, so each
  // instance needs its own: 1:N001 and 2:N001.
  const std::string inside = "Version 4\nSHEET 1 880 680\n" + PartText("res", -16, 0, "R5", "1k") +
                             "FLAG 0 16 a\nWIRE 0 96 64 96\n" + PartText("res", 48, 80, "R6", "1k") + "FLAG 64 176 0\n";
  WriteBlock("blk", {"a"}, inside);
  const std::string top = "Version 4\nSHEET 1 880 680\n" + PartText("blk", 0, 0, "X1") + "FLAG 0 0 one\n" +
                          PartText("blk", 200, 0, "X2") + "FLAG 200 0 two\n";
  const std::string closed =
      "$PACKAGES\nres! 1k; R:1:5\nres! 1k; R:1:6\nres! 1k; R:2:5\nres! 1k; R:2:6\n$NETS\n"
      "one;  R:1:5.1\n1:N001;  R:1:5.2 R:1:6.1\n0;  R:1:6.2 R:2:6.2\ntwo;  R:2:5.1\n2:N001;  R:2:5.2 R:2:6.1\n$END";
  EXPECT_EQ(Export(top), closed);

  // The open document's sheet has an unsaved change, and the ports of another instance.
  SchematicSheet open = SheetOf(ReplaceAll(inside, "R5\nSYMATTR Value 1k", "R5\nSYMATTR Value 2k"), folder_.Path());
  // This binding must not be used: R5 has to stay on the nets `one` and `two`.
  open.ports = {{"a", "elsewhere"}};
  // The result points to the local sheet, so every export that uses this function has to end
  // within the test.
  context_.findOpenSheet = [&](const std::string& path) {
    return IsSameFile(path, folder_.PathOf("blk.asc")) ? &open : nullptr;
  };
  // The file on disk still says 1k, so 2k in both instances can only come from the open sheet.
  EXPECT_EQ(Export(top), ReplaceAll(ReplaceAll(closed, "1k; R:1:5\n", "2k; R:1:5\n"), "1k; R:2:5\n", "2k; R:2:5\n"));
}

TEST_F(PcbNetlist, RefusesWhatItCannotFlatten) {
  // The block holds an instance of itself, so flattening it would never end.
  WriteBlock("self", {"a"}, "Version 4\nSHEET 1 880 680\n" + PartText("self", 0, 0, "X1") + "FLAG 0 0 a\n");
  EXPECT_EQ(Export(PartText("self", 0, 0, "X1")), "failed");
  EXPECT_EQ(messages_.texts.back(), "Infinite subcircuit recursion detected.");

  // Only the symbol is written. Without hollow.asc there is no circuit to put in its place.
  folder_.Write("hollow.asy", BlockSymbolText({"a"}));
  EXPECT_EQ(Export(PartText("hollow", 0, 0, "X1")), "failed");
  EXPECT_EQ(messages_.texts.back(), "Trouble finding definition of hollow");

  folder_.Write("broken.asy", BlockSymbolText({"a"}));
  folder_.Write("broken.asc", "Version 4\nNONSENSE 1 2\n");
  EXPECT_EQ(Export(PartText("broken", 0, 0, "X1")), "failed");

  // ElementsAre compares the whole list, so the messages of the refusals above have to go first.
  messages_.texts.clear();
  // Designators that differ only in case collide, and the message names the second one, r1.
  EXPECT_EQ(Export(LabelledResistor(0, "R1", "a", "b") + LabelledResistor(200, "r1", "a", "b")), "failed");
  EXPECT_THAT(messages_.texts, ElementsAre(" --- Errors Occurred in Generating Netlist ---\r\n\r\n"
                                           "      Duplicate Reference Designator: r1\r\n"));
  messages_.texts.clear();
  EXPECT_EQ(Export("Version 4\nSHEET 1 880 680\n", PcbFormat::kComputervision), "failed");
  EXPECT_THAT(messages_.texts, ElementsAre(HasSubstr("no components or nets")));
}

TEST_F(PcbNetlist, GivesGapsAndLoosePinsNetsOfTheirOwn) {
  // Pins 1, 2 and 4 of the line, the last of which takes no wire; a label already has the first name made up.
  folder_.Write("gap.asy",
                "Version 4\nSYMATTR Prefix U\nPIN 0 0 NONE 0\nPINATTR PinName a\nPINATTR SpiceOrder 1\n"
                "PIN 0 64 NONE 0\nPINATTR PinName b\nPINATTR SpiceOrder 2\nPIN 0 128 NONE 0\nPINATTR PinName \\d\n"
                "PINATTR SpiceOrder 4\n");
  // The symbol has no pin 3, but the part still gets one, without a name, because its pins go up
  // to 4. The label has taken MP_00, so the gap gets MP_01, while the pin without a wire is named
  // in the other series, NC_01. The label gnd means net 0 in small letters too.
  const std::string wireList =
      Export(PartText("gap", 0, 0, "U1") + "FLAG 0 0 MP_00\nFLAG 0 64 gnd\n", PcbFormat::kWireList);
  // Skips the part list. If the first net were missing, find would give npos and substr would
  // throw, which fails the test as well.
  EXPECT_EQ(wireList.substr(wireList.find("[00001]")),
            "[00001] MP_00\n        U1              1       a               Passive        \n\n"
            "[00002] 0\n        U1              2       b               Passive        \n\n"
            "[00003] MP_01\n        U1              3                       Passive        \n\n"
            "[00004] NC_01\n        U1              4       \\d              Passive        \n");
}

}  // namespace
}  // namespace orvane
