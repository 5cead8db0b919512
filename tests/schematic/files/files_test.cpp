/*
 * Checks how schematics and symbols are read, written and found, and what is derived from them:
 * connectivity, bounds and reference names. Most tests turn text into a sheet or a symbol and
 * compare it with expected fields, or write it out again and compare the text. Symbols come from
 * the folder of the schematic or from the library through the shared Symbols() cache, so a symbol
 * file has to exist before the sheet that uses it is parsed. Problems are reported as messages,
 * which RecordedMessages collects for comparison; it has to be created before the call under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/bounds.h"
#include "schematic/files/instance.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_file.h"
#include "schematic/files/symbol_library.h"
#include "schematic/kit/sheets.h"
#include "support/full_disk.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using Texts = std::vector<std::string>;

// Spelled exactly as the writer spells it, because the round trip compares the whole text. A
// changed space, escape or record order here fails the test even if the sheet means the same.
constexpr std::string_view kEveryRecord = R"asc(Version 4
SHEET 1 880 680
WIRE 0 16 128 16
FLAG 0 16 a
IOPIN 0 16 BiDir
FLAG 128 16 0
DATAFLAG 64 16 "V(a) - V(b)"
DATAFLAG 80 16 ""
BUSTAP 0 64 0 80
SYMBOL my\ part 96 96 M270
SYMATTR InstName X1
SYMBOL Opamps\\opamp 320 96 R90
WINDOW 0 8 -8 VBottom 2
WINDOW 3 0 0 Invisible 2
SYMATTR InstName U1
SYMATTR Value ""
SYMATTR SpiceLine2 a=1µ  b=2
TEXT 8 16 VRight 5 ;two\nlines, a \\ and\n\n\\n
TEXT 0 -8 Left 2 !.op
LINE Normal 1 2 3 4
RECTANGLE Normal 1 2 3 4 2
CIRCLE Normal 1 2 3 4
ARC Normal 0 0 32 32 32 16 16 0 4
)asc";

TEST(SchematicFile, EveryKindOfRecordSurvivesSaving) {
  RecordedMessages messages;
  const ScratchFolder folder;
  folder.Write("my part.asy", BlockSymbolText({"a"}));
  const std::string path = folder.Write("all.asc", kEveryRecord);
  const SchematicSheet sheet = ReadSchematic(path).value();
  EXPECT_EQ(sheet.texts[0].text, "two\nlines, a \\ and\n\n\\n");
  ASSERT_TRUE(WriteSchematic(sheet, path));
  EXPECT_EQ(folder.Read("all.asc"), kEveryRecord);
  EXPECT_EQ(messages.texts, Texts{});
}

TEST(SchematicFile, AnUnknownLineRefusesTheFileAndSaysWhereItIs) {
  // kDivider ends with a line break, so the line appended to it has the number of breaks plus one.
  const int dividerLines = static_cast<int>(std::ranges::count(std::string_view(kDivider), '\n'));
  // A keyword must match as a whole and start the line: WIRES is not WIRE, and a leading space is
  // enough to refuse the file.
  for (const char* line : {"WIRES 0 0 1 1", "Version 5", " WIRE 0 0 1 1"}) {
    RecordedMessages messages;
    EXPECT_FALSE(ParseAscText(kDivider + line, {}));
    EXPECT_EQ(messages.texts, Texts{Format("Aborting:\n\n  Unknown schematic syntax in the schematic, line %d:\n\n  %s",
                                           dividerLines + 1, line)});
  }
  ScratchFolder folder;
  const std::string path = folder.Write("bad.asc", "Version 4\r\nSHEET 1 880 680\r\n; note\r\n\r\nWIRE 0 0 16 0\r\nWIRES 1\r\n");
  RecordedMessages messages;
  EXPECT_FALSE(ReadSchematic(path));
  EXPECT_EQ(messages.texts,
            Texts{Format("Aborting:\n\n  Unknown schematic syntax in \"%s\", line 6:\n\n  WIRES 1", path)});
}

TEST(SchematicFile, MalformedElementsAreReportedAndLeftOut) {
  RecordedMessages messages;
  // The attribute after the broken SYMBOL must go with it; otherwise the divider's last instance
  // would get the value 7. The second wire has four numbers, but the last does not fit 32 bits.
  // Both wires are left out, with a single message between them.
  const std::string bad = "SYMBOL res 1\nSYMATTR Value 7\nWIRE 1 2 3\nWIRE 0 0 0 99999999999\nARC Normal 1\n; remark\n";
  EXPECT_EQ(FormatAscText(SheetOf(kDivider + bad)), FormatAscText(SheetOf(kDivider)));
  EXPECT_EQ(messages.texts, (Texts{"Problem in schematic:  Symbol syntax", "Problem in schematic:  Wire syntax",
                                   "Problem in schematic:  Arc syntax"}));
}

// A SYMBOL line without a name is passed over, and what follows it still belongs to the instance before.
TEST(SchematicFile, ASymbolLineWithoutANameTakesNoInstance) {
  RecordedMessages messages;
  // Unlike a SYMBOL line with a name and bad coordinates, this one does not swallow the attributes
  // after it: 47 goes to R9.
  const SchematicSheet sheet = SheetOf(kDivider + "SYMBOL res 0 0 R0\nSYMATTR InstName R9\nSYMBOL \nSYMATTR Value 47\n");
  ASSERT_EQ(sheet.instances.size(), SheetOf(kDivider).instances.size() + 1);
  EXPECT_EQ(sheet.instances.back().attrs.Value(AttrIds().instName), "R9");
  EXPECT_EQ(sheet.instances.back().attrs.Value(AttrIds().value), "47");
  EXPECT_EQ(messages.texts, Texts{});
}

// "()" only holds a place, except in the design environment's projects, where it empties the attribute.
TEST(SchematicFile, EmptyParenthesesEmptyAnAttributeOnlyInADesignProject) {
  // "( )" with a space inside counts as "()" too. Colour is no known attribute, which is reported
  // in project mode but passed over in silence otherwise.
  const std::string text = kDivider + "SYMBOL res 0 0 R0\nSYMATTR Value 10\nSYMATTR Value ( )\nSYMATTR Colour ()\n";
  {
    RecordedMessages messages;
    EXPECT_EQ(SheetOf(text).instances.back().attrs.Value(AttrIds().value), "10");
    EXPECT_EQ(messages.texts, Texts{});
  }
  LiveDesignProject().mode = DesignEnvironmentMode::kProject;
  RecordedMessages messages;
  const SchematicSheet project = SheetOf(text);
  // Reset before the checks, because a failing ASSERT_NE leaves the test at once and would leave
  // project mode on for the tests after it.
  LiveDesignProject() = {};
  const std::string* value = project.instances.back().attrs.FindValue(AttrIds().value);
  // The attribute must be present and empty, which is not the same as absent.
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, "");
  EXPECT_EQ(messages.texts, Texts{"Unknown Symbol Attribute:  Colour"});
}

TEST(SchematicFile, ReadsLooseAndOldForms) {
  // Keywords are read in either case. The anchor goes to the nearest multiple of 8, so 3 becomes 0
  // and 4 becomes 8. Size 0 turns into 2, and 9 is cut to 7. Without a "!" or ";" mark, the
  // leading dot makes .tran a directive.
  const SchematicSheet loose = SheetOf("text 3 4 Left 0 .tran 1\r\nTEXT 0 0 Left 9 note\r\nflag 0 0 gnd\r\n");
  EXPECT_EQ(loose.texts[0], (SchText{{0, 8}, Justification::kLeft, 2, true, ".tran 1"}));
  EXPECT_EQ(loose.texts[1], (SchText{{0, 0}, Justification::kLeft, 7, false, "note"}));
  EXPECT_EQ(loose.flags[0].name, "0");

  // Version 3 coordinates are multiplied by 4, so x 4 becomes 16 and the symbol's 24 becomes 96.
  // The text also moves down by 24: 16 * 4 + 24 = 88.
  const SchematicSheet old = SheetOf("Version 3\nWIRE 4 0 0 0\nTEXT 8 16 Right 2 ;x\nSYMBOL res 24 24 R90\n");
  EXPECT_EQ(old.wires[0].p1, (SheetPoint{16, 0}));
  EXPECT_EQ(old.texts[0].anchor, (SheetPoint{32, 88}));
  EXPECT_EQ(old.instances[0].transform.offset, (SheetPoint{96, 96}));
  EXPECT_EQ(old.instances[0].attrs.FindWindow(AttrIds().instName)->justification, Justification::kVBottom);
}

TEST(SchematicFile, MissingSymbolsAreListedOnceAndKeptWholeByASave) {
  RecordedMessages messages;
  const ScratchFolder folder;
  const std::string missing =
      "SYMBOL gone 0 0 R0\nWINDOW 0 40 8 Left 2\nSYMATTR InstName U7\nSYMATTR Value 12\nSYMATTR SpiceLine \"\"\n"
      "SYMBOL sub\\\\GONE 0 64 M90\n";
  const std::string text = "Version 4\nSHEET 1 880 680\n" + missing + "SYMBOL res 0 0 R0\n";
  // The added part names a path that does not exist, yet it is not listed as missing: its last
  // part, res, is found instead.
  SchematicSheet sheet = SheetOf(text + "SYMBOL C:\\\\old\\\\res 0 0 R0\n");
  EXPECT_EQ(messages.texts, Texts{"Couldn't find symbol(s):\n   gone \n   sub\\GONE "});
  EXPECT_EQ(sheet.instances[0].bodyBounds, SheetBox::Spanning({0, 0}, {64, 64}));  // Where its placeholder is drawn.
  // That part is not in the text compared below, so it has to go before the save.
  sheet.instances.pop_back();
  ASSERT_TRUE(WriteSchematic(sheet, folder.PathOf("a.asc")));
  EXPECT_EQ(messages.texts.size(), 1U);
  EXPECT_EQ(folder.Read("a.asc"), text);
}

TEST(SchematicFile, ASymbolNamedByAnAbsolutePathIsThatFile) {
  RecordedMessages messages;
  const ScratchFolder folder;
  // Not the library's resistor, whose name it has.
  const std::string path = folder.Write("mine/res.asy", BlockSymbolText({"a", "b", "c"}));
  const SchematicSheet sheet = SheetOf("SYMBOL " + ReplaceExtension(path, "") + " 0 0 R0\n");
  ASSERT_NE(sheet.instances[0].symbol, nullptr);
  // The library's res has two pins, so three prove which file was taken.
  EXPECT_EQ(sheet.instances[0].symbol->pins.size(), 3U);
  EXPECT_EQ(messages.texts, Texts{});
  // A save keeps the path, so that the file is read back with the same symbol.
  const std::string saved = folder.Write("top/a.asc", "");
  ASSERT_TRUE(WriteSchematic(sheet, saved));
  EXPECT_EQ(ReadSchematic(saved)->instances[0].symbol->pins.size(), 3U);
}

TEST(SchematicFile, AFailedSaveKeepsTheOldFile) {
  RecordedMessages messages;
  const ScratchFolder folder;
  const std::string path = folder.Write("a.asc", "old");
  const SchematicSheet sheet = SheetOf(kDivider);
  // The old file is written before this object exists. The save must not touch it until the new
  // content is complete, or the old text would be lost with the failure.
  const FullDisk full(64);
  EXPECT_FALSE(WriteSchematic(sheet, path));
  EXPECT_EQ(folder.Read("a.asc"), "old");
  EXPECT_TRUE(messages.texts.at(0).starts_with("Trouble writing schematic"));
}

TEST(SymbolFile, EveryKindOfRecordSurvivesSaving) {
  // FormatAsyText ends its lines with \r\n, so the literal is converted first. The pin orders 1
  // and 4 also show that a gap is kept and not renumbered.
  const std::string text = ReplaceAll(R"(Version 4
SymbolType COMPONENT
LINE Normal 0 0 16 0 1
RECTANGLE Normal 0 0 32 32
CIRCLE Normal 0 0 32 32
ARC Normal 0 0 32 32 32 16 16 0
TEXT 3 5 VCenter 2 some words
WINDOW 0 1 2 Top 2
SYMATTR Prefix X
PIN 0 0 VLEFT 8
PINATTR PinName a long name of more than thirty-one characters
PINATTR SpiceOrder 1
PIN 0 32 NONE 0
PINATTR SpiceOrder 4
)",
                                      "\n", "\r\n");
  EXPECT_EQ(FormatAsyText(ParseAsyText(text, "x.asy")), text);
}

TEST(SymbolFile, PinsAreOrderedByTheirNamesWhenTheyHaveNoOrder) {
  const std::pair<const char*, Texts> cases[] = {
      {"D", {"+", "-"}}, {"QN", {"C", "B", "E"}}, {"M", {"d", "g", "s", "b"}}, {"E", {"+", "-", "P", "N"}}};
  for (const auto& [prefix, inOrder] : cases) {
    std::string text;
    // Each pin goes in front of the ones before it, so the file holds them in reverse and only
    // sorting by name gives the expected order.
    for (const std::string& name : inOrder) text.insert(0, "PIN 0 0 NONE 0\nPINATTR PinName " + name + '\n');
    Texts names;
    for (const SymbolPin& pin : ParseAsyText(text + "SYMATTR Prefix " + prefix, "x.asy").pins)
      names.push_back(pin.pinName);
    EXPECT_EQ(names, inOrder);
  }
}

TEST(SymbolFile, ReportsProblemsAndReadsOn) {
  RecordedMessages messages;
  const std::string pin = "PIN 0 0 NONE 0\nPINATTR SpiceOrder 2\n";
  // The SpiceOrder 1 after the broken PIN is dropped with it. If it went to the first pin, the
  // orders would be 1 and 2 and no duplicate would be reported.
  EXPECT_EQ(ParseAsyText("WHAT\n" + pin + "PIN 0\nPINATTR SpiceOrder 1\n" + pin, "x.asy").pins.size(), 2U);
  EXPECT_EQ(messages.texts, (Texts{"Unknown symbol syntax: \"WHAT\"", "x.asy:  Pin syntax problem",
                                   "Symbol \"x.asy\" incorrectly defined.\n  Duplicate pin number: 2"}));
}

TEST(SymbolLibrary, LooksBesideTheSchematicFirst) {
  const ScratchFolder folder;
  const std::string text = folder.Write("res.asy", "");
  EXPECT_EQ(ResolveSymbolFile("RES.asy", folder.Path()), text);
  const std::string binary = folder.Write("res.sym", "");
  const auto time = std::filesystem::last_write_time(binary);
  // With equal times the binary .sym wins over the .asy; one second more on the text file turns
  // that round.
  std::filesystem::last_write_time(text, time);
  EXPECT_EQ(ResolveSymbolFile("res", folder.Path()), binary);
  std::filesystem::last_write_time(text, time + std::chrono::seconds(1));
  // A path that leads nowhere still finds its symbol by the last part of the name.
  EXPECT_EQ(ResolveSymbolFile("/gone/res", folder.Path()), text);

  EXPECT_EQ(ResolveSymbolFile("DFLOP", folder.Path()), JoinPath(LibraryFolder(), "sym/Digital/dflop.asy"));
  EXPECT_EQ(ResolveSchematicFile("res", folder.Path()), std::nullopt);
  // LookupSymbol returns a pointer, so this asks for the same cached object, not just for equal
  // data.
  EXPECT_EQ(Symbols().LookupSymbol("SCHOTTKY", {}), Symbols().LookupSymbol(LibraryFolder() + "/sym/schottky.asy", {}));
}

TEST(SymbolLibrary, NamesASymbolByItsPathBelowTheLibrary) {
  EXPECT_EQ(SymbolNameForAsc(LibraryFolder() + "/sym/Digital/and"), "Digital\\and");
  // sym2 only begins like the library's sym folder and does not lie below it, so just the file
  // name is left.
  EXPECT_EQ(SymbolNameForAsc(LibraryFolder() + "/sym2/x"), "x");
  EXPECT_EQ(SymbolNameForAsc("mine/and"), "and");
  EXPECT_EQ(ListSymbolNames().front(), "[Digital/]");
}

// A part may be given another symbol of its family in place, so the family shares its pins, in node order.
TEST(SymbolLibrary, SymbolsOfAFamilyShareTheirPins) {
  using Points = std::vector<SheetPoint>;
  const std::pair<std::vector<const char*>, Points> families[] = {
      {{"res", "ind", "ind2", "FerriteBead"}, {{16, 16}, {16, 96}}},
      {{"cap", "polcap", "diode", "zener", "schottky", "varactor", "LED", "TVSdiode"}, {{16, 0}, {16, 64}}},
      {{"voltage", "current", "battery", "bv", "bi", "f", "h", "csw"}, {{0, 16}, {0, 96}}},
      {{"sw"}, {{0, 16}, {0, 96}, {-48, 80}, {-48, 32}}},
      {{"Xbox3", "npn", "pnp", "njf", "pjf", "nmos", "pmos", "nmesfet", "pmesfet", "nigbt"},
       {{48, 0}, {0, 48}, {48, 96}}},
      {{"npn4", "pnp4", "nmos4", "pmos4"}, {{48, 0}, {0, 48}, {48, 96}, {64, 48}}},
  };
  for (const auto& [names, points] : families) {
    for (const char* name : names) {
      const SymbolData* symbol = Symbols().LookupSymbol(name, {});
      ASSERT_TRUE(symbol) << name;
      Points pins;
      for (const SymbolPin& pin : symbol->pins) pins.push_back(pin.point);
      // Compares number, place and order at once; two swapped pins would exchange the nodes of a
      // part that is already wired.
      EXPECT_EQ(pins, points) << name;
    }
  }
}

TEST(SymbolLibrary, ListsOnlyTopLevelSubcircuits) {
  const ScratchFolder folder;
  // B is inside A and is left out. C is found although its keyword is indented and in capitals,
  // its name stands on a continuation line and its .ends is absent.
  const std::string path = folder.Write("a.lib", ".subckt A 1 2\n.subckt B 3\n.ends\n.ENDS\n .SUBCKT\n+ C\n");
  EXPECT_EQ(ListSubcktNames(path), (Texts{"A", "C"}));
}

TEST(SymbolCache, InstancesFollowAReloadedSymbol) {
  const ScratchFolder folder;
  folder.Write("grows.asy", BlockSymbolText({"a"}));
  SchematicSheet sheet = SheetOf(PartText("grows", 0, 0, "X1"), folder.Path());
  folder.Write("grows.asy", BlockSymbolText({"a", "b"}));
  // Rewriting the file changes nothing by itself: the cache has to reload the symbol, and the
  // sheet has to be rebuilt before pinNets gets an entry for the second pin.
  Symbols().ReloadSymbolsNamed("GROWS");
  RebuildSheetConnectivity(sheet);
  EXPECT_EQ(sheet.instances[0].pinNets, (Texts{"NC_01", "NC_02"}));
}

TEST(Bounds, HoldWhatIsDrawn) {
  EXPECT_EQ(CreateEmptySheet().bounds, (SheetBox{-1, -1, 441, 346}));
  // The arc runs counterclockwise from the right of the circle to its top, with y growing
  // downwards, so only the quarter from x 16 to 32 and y 0 to 16 is covered.
  const SchArc upperRightQuarter{{0, 0}, {32, 32}, {32, 16}, {16, 0}};
  EXPECT_EQ(ArcBounds(upperRightQuarter), (SheetBox{16, 0, 32, 16}));
  // Mirroring reverses the sweep, so PlaceArc has to exchange the ends as well; otherwise the arc
  // would be the other three quarters and fill the whole box.
  EXPECT_EQ(ArcBounds(PlaceArc(upperRightQuarter, {Orientation::kM0})), (SheetBox{-32, 0, -16, 16}));
  EXPECT_EQ(TextBounds({.text = "_RESET"}), TextBounds({.text = "RESET"}));
  // Bottom justification puts the box above the anchor, ending at y 0, and centres it on the
  // widest line: two digits, 30 wide, from -15 to 15.
  EXPECT_EQ(TextBounds({.justification = Justification::kBottom, .text = "00\n\n0"}), (SheetBox{-15, -56, 15, 0}));

  const SchSymbolInst resistor = SheetOf(PartText("res", 0, 0, "R1", "10k")).instances[0];
  EXPECT_EQ(resistor.bodyBounds, (SheetBox{6, 12, 26, 100}));
  // The body ends at 26; the name and value beside it count in bounds but not in bodyBounds.
  EXPECT_GT(resistor.bounds.right, 80);
}

TEST(SheetElements, RenumbersEachKindFromOne) {
  SchematicSheet sheet =
      SheetOf(PartText("res", 0, 0, "R5") + PartText("njf", 0, 200, "J7") + PartText("res", 0, 400, "a") +
              PartText("nmos", 0, 600, "M2") + PartText("opamp", 0, 800, "X") + PartText("jumper", 0, 992, "b"));
  // Old names play no part, and numbers follow the order in the sheet. Both transistors draw from
  // one Q count, so the jfet named J7 becomes Q1 and leaves J1 to the jumper.
  AssignReferenceDesignators(sheet);
  Texts names;
  for (const SchSymbolInst& instance : sheet.instances) names.emplace_back(GetInstName(instance));
  EXPECT_EQ(names, (Texts{"R1", "Q1", "R2", "Q2", "U1", "J1"}));
}

}  // namespace
}  // namespace orvane
