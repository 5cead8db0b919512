#include "schematic/files/kvd_binary_schematic.h"

#include <gmock/gmock.h>

#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"
#include "schematic/kit/kvd_files.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::HasSubstr;

std::string Netlist(SchematicSheet& sheet) {
  return NetlistHierarchy(sheet, {.folder = StripFileName(sheet.path)}).value_or("<no netlist>");
}

TEST(KvdBinarySchematic, RefusesAFileThatIsNotWholeBeforeReadingPastIt) {
  const std::string sound = kvd::DividerSchematic().Bytes();
  const auto withWord = [&](std::size_t at, int value) {
    std::string bytes = sound;
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"one byte more", sound + '\0', "Bad block size."},
      {"one byte less", sound.substr(0, sound.size() - 1), "Bad block size."},
      {"a short header", sound.substr(0, 30), "Bad block size."},
      {"another kind", "q" + sound.substr(1), "Bad magic number."},
      {"one byte", "v", "Can't stat() file."},
      {"a record of another size", withWord(44 + 6, 17), "Bad block size."},
      {"a count beyond the end", withWord(44, 0xffff), "Bad block size."},
  };
  for (const auto& [what, bytes, message] : cases) {
    std::string error;
    std::string notice;
    EXPECT_FALSE(ParseKvdBinarySchematic(bytes, error, notice)) << what;
    EXPECT_EQ(error, message) << what;
  }

  kvd::Schematic multiSheet = kvd::DividerSchematic();
  multiSheet.sheets = 2;
  std::string error;
  std::string notice;
  EXPECT_TRUE(ParseKvdBinarySchematic(multiSheet.Bytes(), error, notice));
  EXPECT_THAT(notice, HasSubstr("Everything will appear on one sheet."));
}

TEST(KvdBinarySchematic, EveryLayoutAndByteOrderGivesTheSameCircuit) {
  const ScratchFolder folder;
  const RecordedMessages messages;
  const std::string expected = "V1 N001 0 10\nR1 N001 OUT 1k\nR2 OUT 0 3k\n.op\n";
  for (const auto& [kind, bigEndian] : {std::pair{'x', false}, {'x', true}, {'y', true}, {'v', false}, {'v', true}}) {
    const std::string path = folder.Write("divider.sch", kvd::DividerSchematic(kind, bigEndian).Bytes());
    std::optional<SchematicSheet> sheet = LoadKvdBinarySchematic(path, folder.Path());
    ASSERT_TRUE(sheet) << kind << bigEndian;
    EXPECT_THAT(Netlist(*sheet), HasSubstr(expected)) << kind << bigEndian;
    // The older layout is upgraded to the present scale.
    EXPECT_EQ(sheet->instances[1].transform.offset, (SheetPoint{112, 0})) << kind;
  }
  EXPECT_THAT(messages.texts, testing::IsEmpty());
}

TEST(KvdBinarySchematic, AnOlderWireIsScaledAndALoopOfWiresOrRecordsEnds) {
  const ScratchFolder folder;
  const RecordedMessages messages;
  // Four corners, each linked to the next east or south, and the last back to the first: a closed square.
  kvd::Schematic square{.kind = 'v'};
  square.vertices = {
      {.words = {{kvd::kVertexEast, 2}, {kvd::kVertexSouth, 3}, {kvd::kVertexX, 10}, {kvd::kVertexY, 10},
                 {kvd::kVertexMember, 1}},
       .longs = {{kvd::kVertexBits, kvd::kEast | kvd::kSouth}}},
      {.words = {{kvd::kVertexSouth, 4}, {kvd::kVertexX, 20}, {kvd::kVertexY, 10}, {kvd::kVertexMember, 1}},
       .longs = {{kvd::kVertexBits, kvd::kWest | kvd::kSouth}}},
      {.words = {{kvd::kVertexEast, 4}, {kvd::kVertexX, 10}, {kvd::kVertexY, 20}, {kvd::kVertexMember, 1}},
       .longs = {{kvd::kVertexBits, kvd::kNorth | kvd::kEast}}},
      {.words = {{kvd::kVertexX, 20}, {kvd::kVertexY, 20}, {kvd::kVertexMember, 1}},
       .longs = {{kvd::kVertexBits, kvd::kNorth | kvd::kWest | kvd::kLabel}}},
  };
  square.tables[0] = {{.words = {{kvd::kNetMember, 1}, {kvd::kNetName, 1}}}};
  // The member's chain comes back to itself.
  square.tables[1] = {{.words = {{kvd::kMemberNext, 1}, {kvd::kMemberVertex, 1}}, .longs = {{kvd::kMemberNet, 1}}}};
  square.pools[2].entries = {{1, {.text = "ring"}}};
  const std::string path = folder.Write("square.sch", square.Bytes());
  const std::optional<SchematicSheet> sheet = LoadKvdBinarySchematic(path, folder.Path());
  ASSERT_TRUE(sheet);
  EXPECT_THAT(sheet->wires, testing::Contains(testing::AllOf(testing::Field(&SchWire::p1, SheetPoint{80, 40}),
                                                              testing::Field(&SchWire::p2, SheetPoint{40, 40}))));
  EXPECT_EQ(sheet->wires.size(), 4u);
  ASSERT_EQ(sheet->flags.size(), 1u);
  EXPECT_EQ(sheet->flags[0].name, "ring");
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_THAT(messages.texts[0], HasSubstr("in a circle"));
}

TEST(KvdBinarySchematic, NeighboursOrientationsAndTexts) {
  kvd::Schematic file;
  // A vertex of the net with another exactly on its south-east diagonal, and one just off it.
  for (const auto& [x, y] : {std::pair{100, 100}, {130, 130}, {150, 149}}) {
    file.vertices.push_back({.words = {{kvd::kVertexX, static_cast<std::uint16_t>(x)},
                                       {kvd::kVertexY, static_cast<std::uint16_t>(y)}, {kvd::kVertexMember, 1}}});
  }
  file.tables[0] = {{.words = {{kvd::kNetMember, 1}}}};
  file.tables[1] = {{.words = {{kvd::kMemberVertex, 1}}, .longs = {{kvd::kMemberNet, 1}}}};
  file.tables[3] = {{.words = {{kvd::kSymbolInstance, 1}, {kvd::kSymbolName, 2}}}};
  file.tables[4] = {{.words = {{kvd::kInstanceX, 16}}, .bytes = {{kvd::kInstanceOrientation, 9}}}};
  file.pools[0].entries = {{2, {.text = "res"}}};
  std::uint16_t text = 0;
  for (const char* content : {"!.tran 1", ";.op is a comment", ".param a=1", "K1 L1 L2 1", "a note"}) {
    text = file.AddText(text, 0, 0, 4, content);
    if (file.firstText == 0) file.firstText = text;
  }
  std::string error;
  std::string notice;
  const std::optional<KvdFileImage> image = ParseKvdBinarySchematic(file.Bytes(), error, notice);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(FindKvdRecord(*image, 1, 1, false, kKvdSouthEast), 2u);
  EXPECT_EQ(FindKvdRecord(*image, 1, 2, false, kKvdSouthEast), 0u);
  EXPECT_EQ(FindKvdRecord(*image, 1, 1, false, 0), 0u);
  EXPECT_EQ(FindKvdRecord(*image, 2, 1, false, kKvdSouthEast), 0u);  // Of another net.
  EXPECT_EQ(KvdTypeToFlag(3), 0u);
  EXPECT_EQ(KvdTypeToFlag(kKvdNorthWest), kKvdSouthEast);
  EXPECT_EQ(KvdOrientationName(8), nullptr);

  bool looped = false;
  const SchematicSheet sheet = ConvertKvdImage(*image, looped);
  EXPECT_FALSE(looped);
  ASSERT_EQ(sheet.instances.size(), 1u);
  EXPECT_EQ(sheet.instances[0].transform.orientation, Orientation::kR0);
  std::vector<std::pair<bool, std::string>> texts;
  for (const SchText& shown : sheet.texts) texts.emplace_back(shown.isDirective, shown.text);
  EXPECT_THAT(texts, testing::ElementsAre(std::pair{true, ".tran 1"}, std::pair{false, ".op is a comment"},
                                          std::pair{true, ".param a=1"}, std::pair{true, "K1 L1 L2 1"},
                                          std::pair{false, "a note"}));
}

}  // namespace
}  // namespace orvane
