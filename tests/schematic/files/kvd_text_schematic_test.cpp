/*
 * Checks the import of KVD text schematics and symbol libraries at two levels. The plain tests
 * hand library text straight to the parser and look at the symbol it builds. The fixture's tests
 * go through files: a schematic is written into a scratch folder and read back, and what counts is
 * the sheet, the symbol files written on the way and the recorded messages. A translated library
 * symbol outlives the load and is taken from disk the next time, so tests that expect a fresh one,
 * or none, remove its file first. Symbols defined inside a schematic are written beside it
 * instead.
 */
#include "schematic/files/kvd_text_schematic.h"

#include <gmock/gmock.h>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/kvd_symbol_library.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"
#include "schematic/files/symbol_file.h"
#include "schematic/files/symbol_library.h"
#include "schematic/kit/kvd_text_files.h"
#include "schematic/kit/private_library.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// A failed parse is recorded with the symbol's name but does not stop the test, which then goes on
// with whatever was read. Pass `problems` where the reports matter; without it they are dropped.
SymbolData Parsed(std::string_view library, std::string_view name, std::vector<std::string>* problems = nullptr) {
  SymbolData symbol;
  std::vector<std::string> ignored;
  EXPECT_TRUE(ParseKvdLibrarySymbol(library, name, symbol, problems ? *problems : ignored)) << name;
  return symbol;
}

// The pins stay in the symbol's own sequence, so comparing the result checks how they are sorted
// as well as their numbers.
std::vector<std::pair<std::string, int>> PinOrder(const SymbolData& symbol) {
  std::vector<std::pair<std::string, int>> pins;
  for (const SymbolPin& pin : symbol.pins) pins.emplace_back(pin.pinName, pin.spiceOrder);
  return pins;
}

TEST(KvdSymbolLibrary, ReadsLinesInOurUnits) {
  // The version is ten times the number, cut to an integer: 5.11 gives 51.1 and so 51, and 0.05
  // gives 0. A line that lacks the star or the second number also gives 0, and -0.2 gives -1
  // rather than -2. No value at all means the number is too large to hold, which is what makes a
  // reader refuse the file.
  for (const auto& [line, version] : {std::pair<const char*, std::optional<int>>{"*version 5.11 3", 51},
                                      {"*version 0.05 3", 0},
                                      {"*version 5.11", 0},
                                      {"Version 4", 0},
                                      {"*version -0.2 3", -1},
                                      {"*version 1e12 2", std::nullopt},
                                      {"*version -1e12 2", std::nullopt},
                                      {"*version 1e400 2", std::nullopt}}) {
    EXPECT_EQ(ParseKvdVersionLine(line), version) << line;
  }
  // Ten library units are 16 of ours, and pins must land on the grid of 16. Here -15 scales to
  // -24, midway between -32 and -16, and takes the one nearer zero.
  EXPECT_EQ(KvdPinCoordinate(-15), -16);
  // Drawings are not bound to the pin grid, so they are scaled and rounded to the nearest unit: 3
  // gives 4.8 and so 5, and -3 mirrors it.
  for (const auto& [library, ours] : {std::pair{5, 8}, {3, 5}, {-3, -5}})
    EXPECT_EQ(KvdGraphicCoordinate(library), ours);
  // The backslashes are the library's overbar notation; the opening one becomes an underscore and
  // the closing one goes.
  EXPECT_EQ(CopyKvdPinName("\\RESET\\"), "_RESET");
  // Longer names are cut to 31 characters, so two long names that differ only after that come out
  // the same.
  EXPECT_EQ(CopyKvdPinName(std::string(40, 'a')).size(), 31u);

  const std::optional<KvdAttrLine> attribute = ParseKvdAttrLine("a 0 s 0 0 10 22 hrn 100 value=4k7  ");
  ASSERT_TRUE(attribute);
  EXPECT_EQ(attribute->name, "value");
  EXPECT_EQ(attribute->value, "4k7");
  EXPECT_EQ(attribute->point, (SheetPoint{16, 16}));
  EXPECT_EQ(attribute->justification, Justification::kRight);
  // An attribute's name must be a single word that is not empty; otherwise the whole line gives
  // nothing.
  EXPECT_FALSE(ParseKvdAttrLine("a 0 s 0 0 10 22 hrn 100 two words=4k7"));
  EXPECT_FALSE(ParseKvdAttrLine("a 0 s 0 0 10 22 hrn 100 =4k7"));

  // Three points on one line make no circle: the arc is drawn as the line from the first to the third.
  SymbolData symbol = Parsed("*symbol flat\n@graphics\na 0 0 0 5 0 10 0\na 0 0 10 10 0 20 10\n", "flat");
  EXPECT_EQ(symbol.lines, (std::vector<SchShape>{{{0, 0}, {16, 0}}}));
  // The second arc runs through (0,10), (10,0) and (20,10), a circle around (10,10) of radius 10.
  // An arc is kept by the box of its circle, here (0,0) to (20,20), which scales to (32,32).
  ASSERT_EQ(symbol.arcs.size(), 1u);
  EXPECT_EQ(symbol.arcs[0].p1, (SheetPoint{0, 0}));
  EXPECT_EQ(symbol.arcs[0].p2, (SheetPoint{32, 32}));
}

TEST(KvdSymbolLibrary, FindsTheSymbolAndItsBaseAndOrdersItsPins) {
  const ScratchFolder folder;
  // The index ends at the next section, so the last entry stands outside it. One name carries a
  // colon, which is not part of the name.
  const std::string library = folder.Write("gates.slb",
                                           "*version 5.11 1\n@index\nsymloc NAND2: 1\nsymloc and2 2\n@graphics\n"
                                           "symloc latch 3\n");
  EXPECT_TRUE(KvdLibraryHasSymbol(library, "NAND2"));
  // Names match whatever their case, but as a whole: the start of a listed name, as below, finds
  // nothing.
  EXPECT_TRUE(KvdLibraryHasSymbol(library, "AND2"));
  EXPECT_FALSE(KvdLibraryHasSymbol(library, "NAND"));
  EXPECT_FALSE(KvdLibraryHasSymbol(library, "latch"));  // After the index.

  const std::string gates =
      "*symbol gate2\n@pins\np 2 0 0 xn 0 A n 0 0 h\np 2 0 0 xn 0 B n 0 20 h\n@graphics\nr 0 10 -5 30 25\n"
      "*symbol and2 b ako gate2\n@attributes\na 0 s 0 0 0 0 hln 100 template=X%Q %A %B\n"
      "a 0 s 0 0 0 0 hln 100 ipin(EN)=1\n@pins\np 2 0 0 xn 0 C n 0 40 h\np 0 0 0 xn 0 Q c 50 10 u\n"
      "p 2 0 0 xn 0 EN n 20 40 h\n@graphics\nv 0 10 -5\n30 -5\n30 25\nc 0 40 10 2\n"
      "*symbol loop1 ako loop2\n@pins\np 2 0 0 xn 0 A n 0 0 h\n*symbol loop2 ako loop1\n";
  SymbolData and2 = Parsed(gates, "and2");
  EXPECT_EQ(and2.rectangles.size(), 1u);                       // The base's drawing first,
  EXPECT_EQ(and2.lines.front(), (SchShape{{0, 0}, {16, 0}}));  // then its own pins' stubs.
  // The template "X%Q %A %B" decides both which pins remain and their numbers. Q comes first
  // although it was read after A and B, and C and EN, which the template does not name, are gone.
  OrderPinsByTemplate(and2);
  EXPECT_EQ(PinOrder(and2), (std::vector<std::pair<std::string, int>>{{"Q", 1}, {"A", 2}, {"B", 3}}));
  // A clocked pin facing left, with no name shown.
  const SymbolPin& q = and2.pins[0];
  EXPECT_EQ(q.point, (SheetPoint{80, 16}));
  EXPECT_EQ(q.justification, Justification::kNone);
  EXPECT_EQ(q.offset, 20);

  std::vector<std::string> problems;
  // The two symbols name each other as their base. The walk stops where it would come back to a
  // symbol it has seen, keeps the pin read so far and reports the loop once, so the parse still
  // succeeds.
  const SymbolData loop = Parsed(gates, "loop1", &problems);
  EXPECT_EQ(loop.pins.size(), 1u);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], HasSubstr("based on itself"));

  // Without a template the pins keep their order, and "pin=" overrides it.
  SymbolData plain = Parsed("*symbol two\n@pins\np 2 0 0 xn 0 a n 0 0 h\np 2 0 0 xn 0 b n 0 20 h\na pin=7\n", "two");
  // An attribute line after a pin belongs to that pin, so 7 goes to b while a keeps the number of
  // its place.
  OrderPinsByTemplate(plain);
  EXPECT_EQ(PinOrder(plain), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 7}}));
}

// Gives each test a folder holding the parts library, a private user library below it and a record
// of the messages. The library is found because schematics are written into the same folder.
class KvdTextSchematic : public testing::Test {
 protected:
  KvdTextSchematic() { folder_.Write("parts.slb", kvd::kPartsLibrary); }

  // Loading again under the same name overwrites the earlier file, which the tests of repeated
  // loads depend on.
  std::optional<SchematicSheet> Load(const std::string& text, const char* name = "divider.sch") {
    return ReadSchematic(folder_.Write(name, text));
  }
  std::string Translated(std::string_view name) const {
    return JoinPath(KvdTranslatedSymbolFolder(), name, kSymbolExtension);
  }

  // Must stay ahead of `library_`, whose initializer asks it for a path; members are built in the
  // order they are declared.
  ScratchFolder folder_;
  PrivateUserLibrary library_{folder_.PathOf("data")};
  RecordedMessages messages_;
};

TEST_F(KvdTextSchematic, TheDividerIsImportedWithItsSymbols) {
  // A translation left from an earlier load would be taken as it is, and the checks below would
  // then say nothing about translating.
  RemoveFile(Translated("res"));
  RemoveFile(Translated("vsrc"));
  std::optional<SchematicSheet> sheet = Load(kvd::kDividerText);
  ASSERT_TRUE(sheet);
  EXPECT_THAT(NetlistHierarchy(*sheet, {.folder = folder_.Path()}).value_or(""),
              HasSubstr("V1 N001 0 10\nR1 N001 out 1k\nR2 out 0 3k\n"));
  EXPECT_THAT(messages_.texts, testing::IsEmpty());
  ASSERT_EQ(sheet->texts.size(), 1u);
  EXPECT_EQ(sheet->texts[0].text, "a divider");
  EXPECT_EQ(sheet->texts[0].anchor, (SheetPoint{0, 240}));
  const std::optional<SymbolData> resistor = ReadSymbolFile(Translated("res"));
  ASSERT_TRUE(resistor);
  EXPECT_EQ(resistor->attrs.Value(AttrIds().description), "Resistor");
  EXPECT_EQ(resistor->rectangles, (std::vector<SchShape>{{{-8, 16}, {8, 80}}}));

  // Once translated, a symbol is taken as it is; without its file it is translated again.
  ASSERT_TRUE(SaveTextFile(Translated("res"), "Version 4\nSymbolType CELL\nPIN 0 0 NONE 0\nPIN 0 96 NONE 0\n"));
  // The file just saved by hand lacks the translation mark, so finding it still without the mark
  // proves that this load did not write over it.
  ASSERT_TRUE(Load(kvd::kDividerText));
  EXPECT_THAT(ReadFileBytes(Translated("res")).value_or(""), testing::Not(HasSubstr("Translated")));
  RemoveFile(Translated("res"));
  ASSERT_TRUE(Load(kvd::kDividerText));
  EXPECT_THAT(ReadFileBytes(Translated("res")).value_or(""), testing::StartsWith(kTranslatedSymbolMark));
}

TEST_F(KvdTextSchematic, AVersionOutOfRangeIsReportedAndReadsNothing) {
  // The same number gives no version in ParseKvdVersionLine; here that must turn into one message
  // and no sheet.
  EXPECT_FALSE(Load("*version 1e12 2\n@parts\npart 1 res 0 0 h\n"));
  EXPECT_THAT(messages_.texts, testing::ElementsAre(HasSubstr("version on its first line is out of range")));
}

// A coordinate that no sheet of ours could hold, including those whose conversion overflowed an int: the file is
// refused, naming the line, rather than read without that line or with wrong points.
TEST_F(KvdTextSchematic, ACoordinateOutOfRangeIsReportedAndReadsNothing) {
  const struct {
    const char* lines;
    const char* message;
  } cases[] = {
      {"@conn\ns 0 0 2147483647 0\n", "coordinate 2147483647 on line 3 is"},
      {"@ports\nport 0 a 0 -31250001\n", "coordinate -31250001 on line 3 is"},
      {"@parts\npart 1 res 99999999999999999999999999 0 h\n", "coordinate 999999999999999999999999... on line 3 is"},
      {"@parts\npart 1 res 0 0 h\na 0 s 0 0 0 -2147483648 hln 100 value=1k\n", "coordinate -2147483648 on line 4"},
      {"@graphics\nc 0 c 0 0 0 2147483647\n", "coordinate 2147483647 on line 3"},
      {"@graphics\nv 0 v 0 0 0\n5 0\n-40000000 5\n", "coordinate -40000000 on line 5"},
      {"@parts\n*symbol blk\n@pins\np 2 0 0 xn 0 a n 2147483647 0 h\n*end symbol\n", "coordinate 2147483647 on line 5"},
  };
  for (const auto& [lines, message] : cases) {
    // The matcher below expects exactly one message, so those of the case before must be gone.
    messages_.texts.clear();
    EXPECT_FALSE(Load(std::string("*version 5.11 2\n") + lines, "huge.sch")) << lines;
    EXPECT_THAT(messages_.texts, testing::ElementsAre(testing::AllOf(HasSubstr(folder_.PathOf("huge.sch")),
                                                                     HasSubstr(message), HasSubstr("out of range"))))
        << lines;
  }
  // The largest reads, and what an ignored field holds is never a coordinate.
  messages_.texts.clear();
  // The limit is 50,000,000 of our units: 31250000 * 1.6 reaches it exactly, and 31250001, refused
  // above, lies just past it. Both signs are tried.
  const std::optional<SchematicSheet> sheet = Load(
      "*version 5.11 2\n@ports\nport 99999999999 a 0 0\nport 1 b 31250000 -31250000\n"
      "@conn\ns -31250000 0 0 0\n");
  ASSERT_TRUE(sheet);
  // One flag comes from the two ports, that of b. The line whose number field is far too large
  // adds nothing, and it is no reason to refuse the file.
  ASSERT_EQ(sheet->flags.size(), 1u);
  EXPECT_EQ(sheet->flags[0].point, (SheetPoint{50'000'000, -50'000'000}));
  ASSERT_EQ(sheet->wires.size(), 1u);
  EXPECT_EQ(sheet->wires[0].p1, (SheetPoint{-50'000'000, 0}));
  EXPECT_THAT(messages_.texts, testing::IsEmpty());
}

// A schematic whose one part's symbol is based on the next, and that on the next, `depth` times; the last has two pins.
std::string SymbolChain(std::size_t depth) {
  // The text serves both as a schematic and as a library, because symbols are written alike in
  // both. A depth of 2 gives S0 based on S1, S1 based on S2, and S2 with the pins, so there is one
  // symbol more than there are links.
  std::string text = "*version 5.11 1\n@parts\npart 1 S0 100 100 h\n";
  for (std::size_t i = 0; i < depth; ++i) text += Format("*symbol S%d b ako S%d\n*end\n", i, i + 1);
  return text + Format("*symbol S%d\n@pins\np 1 0 0 .l 0 A l 0 0 h\np 2 0 0 .r 0 B l 100 0 u\n*end\n", depth);
}

// The chain of bases is walked, not recursed into: as deep as any library goes it is read to its end, and a deeper
// one refuses the file, with its name and the symbol's, however deep it is.
TEST_F(KvdTextSchematic, AChainOfBasesIsReadToItsEndOrRefused) {
  std::vector<std::string> problems;
  const SymbolData deepest = Parsed(SymbolChain(kDeepestKvdSymbolChain), "S0", &problems);
  // Only the last symbol has pins, so finding two here means the whole chain was walked.
  EXPECT_EQ(deepest.pins.size(), 2u);
  EXPECT_THAT(problems, testing::IsEmpty());
  SymbolData symbol;
  // One link more than the limit throws, also when the name is asked for in another case, and
  // leaves the caller's symbol without pins.
  EXPECT_THROW(ParseKvdLibrarySymbol(SymbolChain(kDeepestKvdSymbolChain + 1), "s0", symbol, problems),
               KvdSymbolChainTooDeep);
  EXPECT_TRUE(symbol.pins.empty());

  // Through a file the exception must not get out: the load gives no sheet and one message.
  EXPECT_FALSE(Load(SymbolChain(12'000), "deep.sch"));
  EXPECT_THAT(messages_.texts, testing::ElementsAre(testing::AllOf(HasSubstr(folder_.PathOf("deep.sch")),
                                                                   HasSubstr("\"S0\" is based on more than"))));
}

TEST_F(KvdTextSchematic, PartsAndPortsTakeTheirPlacesAndNames) {
  // An unknown section does not end the reading: the port listed under "@nonesuch" still becomes a
  // flag.
  const std::optional<SchematicSheet> sheet = Load(
      "*version 5.11 2\n@libraries\nparts\n@ports\nport 0 IF_CLK 10 10\nport 0 gnd_analog 20 20\n@nonesuch\n"
      "port 0 offpage 30 30\n@parts\npart 1 res 25 -25 u\npart 2 res 0 0 U\npart 3 res/big 0 0 x\npart 4 res/big 0 0 "
      "h\n"
      "@graphics\nv 0 v 0 0 0\n5 0\n5 5\nr 0 r 0 0 0 5 5\nt 0 t 0 0 0 0 0\n\n");
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->instances.size(), 4u);
  // 25 scales to 40, midway between 32 and 48, and takes 32. The case of the orientation letter
  // matters, "u" being a half turn and "U" its mirrored form, while the unknown "x" leaves the
  // part unturned.
  EXPECT_EQ(sheet->instances[0].transform, (Placement{Orientation::kR180, {32, -32}}));
  EXPECT_EQ(sheet->instances[1].transform.orientation, Orientation::kM180);
  EXPECT_EQ(sheet->instances[2].transform.orientation, Orientation::kR0);
  // The library is asked for "big", once, and its translation kept as "res_big".
  EXPECT_EQ(FileNameOf(sheet->instances[2].symbolName), "res_big");
  EXPECT_THAT(messages_.texts,
              testing::ElementsAre(HasSubstr("Counldn't find definition of symbol \"big\""), HasSubstr("res_big")));
  std::vector<std::tuple<std::string, IoKind, SheetPoint>> flags;
  for (const SchFlag& flag : sheet->flags) flags.emplace_back(flag.name, flag.ioKind, flag.point);
  // A port whose name begins with "gnd" becomes the ground net "0", which has no direction, while
  // the other two are bidirectional ports.
  EXPECT_THAT(flags, testing::ElementsAre(std::tuple{"IF_CLK", IoKind::kBiDir, SheetPoint{16, 16}},
                                          std::tuple{"0", IoKind::kNone, SheetPoint{32, 32}},
                                          std::tuple{"offpage", IoKind::kBiDir, SheetPoint{48, 48}}));
  // A polyline of three points is two lines; the line after it and an empty text add nothing.
  EXPECT_EQ(sheet->lines.size(), 2u);
  EXPECT_TRUE(sheet->rectangles.empty());
  EXPECT_TRUE(sheet->texts.empty());
}

TEST_F(KvdTextSchematic, ASymbolOfTheSchematicIsWrittenBesideItAndNowhereElse) {
  const std::string symbol = "*symbol %s\n@pins\np 2 0 0 xn 0 a n 0 0 h\n*end symbol\n";
  // The part is called blk whatever the symbol's name is, so with another name the definition is
  // written out although no part uses it.
  const auto schematic = [&](std::string_view name) {
    return Format("*version 5.11 2\n@parts\npart 1 blk 0 0 h\n" + symbol + "@graphics\nr 0 r 0 0 0 10 10\n", name);
  };
  // Before any part, and with the drawing of the schematic after its end.
  ASSERT_TRUE(Load(Format("*version 5.11 2\n@parts\n" + symbol, "early"), "early.sch"));
  const std::optional<SymbolData> early = ReadSymbolFile(folder_.PathOf("early.asy"));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->symbolType, SymbolType::kBlock);

  // The rectangle follows the end of the symbol, so it must turn up on the sheet and not in the
  // symbol's drawing.
  std::optional<SchematicSheet> sheet = Load(schematic("blk"));
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->instances.size(), 1u);
  ASSERT_NE(sheet->instances[0].symbol, nullptr);
  EXPECT_TRUE(sheet->instances[0].symbol->rectangles.empty());
  EXPECT_EQ(sheet->rectangles.size(), 1u);
  // Loaded again, it replaces its own translation.
  ASSERT_TRUE(Load(schematic("blk")));
  EXPECT_THAT(messages_.texts, testing::IsEmpty());

  // A user's own symbol of that name stays as it is.
  const std::string own = "Version 4\nSymbolType BLOCK\nPIN 0 0 NONE 0\nPINATTR PinName mine\n";
  folder_.Write("mine.asy", own);
  // The file has no translation mark, which is how a user's symbol is told from an earlier
  // translation that may be replaced.
  ASSERT_TRUE(Load(schematic("mine")));
  EXPECT_EQ(folder_.Read("mine.asy"), own);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_THAT(messages_.texts[0], HasSubstr("which was kept"));

  // A name is a name in this folder, never a path.
  messages_.texts.clear();
  // The backslash in the name becomes an underscore, so the file stays in this folder and none
  // appears in the parent. A name of just two dots cannot be mended that way: it is reported, and
  // the sheet is still read.
  ASSERT_TRUE(Load(schematic("..\\up")));
  EXPECT_TRUE(FileExists(folder_.PathOf(".._up.asy")));
  EXPECT_FALSE(FileExists(JoinPath(StripFileName(folder_.Path()), "up.asy")));
  ASSERT_TRUE(Load(schematic("..")));
  EXPECT_THAT(messages_.texts, testing::Contains(HasSubstr("no file's name")));
}

TEST_F(KvdTextSchematic, ALibraryThatListsASymbolItDoesNotDefineWritesNothing) {
  // The index promises ghost, but the library defines only "other", so the lookup succeeds and the
  // parse then finds nothing to write.
  folder_.Write("hollow.slb", "*version 5.11 1\n@index\nsymloc ghost 1\n@graphics\n*symbol other\n");
  RemoveFile(Translated("ghost"));
  ASSERT_TRUE(Load("*version 5.11 2\n@libraries\nhollow\n@parts\npart 1 ghost 0 0 h\n"));
  EXPECT_FALSE(FileExists(Translated("ghost")));
  EXPECT_THAT(messages_.texts, testing::Contains(HasSubstr("holds no definition")));
}

TEST_F(KvdTextSchematic, ALibrarySymbolWithACoordinateOutOfRangeIsNotWritten) {
  const std::string library = folder_.Write("wide.slb",
                                            "*version 5.11 1\n@index\nsymloc wide 1\n*symbol wide\n@pins\n"
                                            "p 2 0 0 xn 0 a n 0 0 h\n@graphics\nr 0 0 0 40000000 10\n");
  RemoveFile(Translated("wide"));
  const std::optional<SchematicSheet> sheet = Load("*version 5.11 2\n@libraries\nwide\n@parts\npart 1 wide 0 0 h\n");
  // Unlike a bad coordinate in the schematic itself, one in a library costs only that symbol, not
  // the sheet.
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(FileExists(Translated("wide")));
  EXPECT_THAT(messages_.texts, testing::Contains(testing::AllOf(
                                   HasSubstr(library), HasSubstr("coordinate 40000000 on line 8 is out of range"),
                                   HasSubstr("\"wide\" was not written"))));
}

}  // namespace
}  // namespace orvane
