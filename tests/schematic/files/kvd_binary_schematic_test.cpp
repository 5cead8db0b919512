/*
 * Checks the reader of binary schematics, from raw bytes to a finished sheet. The tests fill a
 * kvd::Schematic with tables of records and turn it into bytes; ParseKvdBinarySchematic makes an
 * image of them or sets an error, and ConvertKvdImage makes a sheet of the image.
 * LoadKvdBinarySchematic starts from a file on disk and reports through messages. Records refer to
 * each other by numbers that start at one, with 0 for none, so an entry at index i of a list here
 * is record i + 1. The last test compares FindKvdRecord with a plain search over random vertices.
 */
#include "schematic/files/kvd_binary_schematic.h"

#include <gmock/gmock.h>

#include <cstdlib>

#include "schematic/files/kvd_environment.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"
#include "schematic/kit/kvd_files.h"
#include "settings/settings.h"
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
  // Overwrites two bytes with the low byte first, so 17 is stored as 0x11 0x00.
  const auto withWord = [&](std::size_t at, int value) {
    std::string bytes = sound;
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
  };
  // The size has to come out exactly, so one byte too many is refused like one too few. The extra
  // byte is added as a char, because a "\0" literal would append nothing.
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

  // Several sheets are no error: parsing succeeds, error is not needed, and the notice carries the
  // warning.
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
  // Only the first pair spells out its type, from which the others are deduced. The file of the
  // previous round is overwritten each time.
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

TEST(KvdBinarySchematic, TheSettingHasThemReadWithoutTheConverter) {
  const ScratchFolder folder;
  const RecordedMessages messages;
  const std::string path = folder.Write("divider.sch", kvd::DividerSchematic().Bytes());
  // A converter that leaves nothing behind.
  LiveKvdEnvironment().converter = "/bin/true";
  // The converter ends with success but writes no schematic, so the result itself has to be
  // checked, not just the exit status.
  EXPECT_FALSE(ReadSchematic(path));
  EXPECT_THAT(messages.texts, testing::ElementsAre("Trouble reading " + path));
  // The converter is still set, so a successful read now shows that the setting takes precedence
  // over it.
  LiveSettings().binarySchematicInternal = true;
  EXPECT_TRUE(ReadSchematic(path));
  LiveSettings().binarySchematicInternal = false;
  LiveKvdEnvironment().converter.clear();
  // With the setting off again, an empty converter is enough to have the file read internally. The
  // two lines above also leave the shared settings off for later tests.
  EXPECT_TRUE(ReadSchematic(path));
  EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(KvdBinarySchematic, AnOlderWireIsScaledAndALoopOfWiresOrRecordsEnds) {
  const ScratchFolder folder;
  const RecordedMessages messages;
  // Four corners, each linked to the next east or south, and the last back to the first: a closed square.
  kvd::Schematic square{.kind = 'v'};
  // Record 1 at (10,10) links east to 2 and south to 3; 2 links south to 4, and 3 east to 4. Links
  // are stored just for east and south, while the bits name every side that has a wire. Record 4
  // has no link of its own and carries the label.
  square.vertices = {
      {.words = {{kvd::kVertexEast, 2},
                 {kvd::kVertexSouth, 3},
                 {kvd::kVertexX, 10},
                 {kvd::kVertexY, 10},
                 {kvd::kVertexMember, 1}},
       .longs = {{kvd::kVertexBits, kvd::kEast | kvd::kSouth}}},
      {.words = {{kvd::kVertexSouth, 4}, {kvd::kVertexX, 20}, {kvd::kVertexY, 10}, {kvd::kVertexMember, 1}},
       .longs = {{kvd::kVertexBits, kvd::kWest | kvd::kSouth}}},
      {.words = {{kvd::kVertexEast, 4}, {kvd::kVertexX, 10}, {kvd::kVertexY, 20}, {kvd::kVertexMember, 1}},
       .longs = {{kvd::kVertexBits, kvd::kNorth | kvd::kEast}}},
      {.words = {{kvd::kVertexX, 20}, {kvd::kVertexY, 20}, {kvd::kVertexMember, 1}},
       .longs = {{kvd::kVertexBits, kvd::kNorth | kvd::kWest | kvd::kLabel}}},
  };
  // Net 1 starts its chain at member 1 and takes its name from entry 1 of the third pool, "ring".
  square.tables[0] = {{.words = {{kvd::kNetMember, 1}, {kvd::kNetName, 1}}}};
  // The member's chain comes back to itself.
  square.tables[1] = {{.words = {{kvd::kMemberNext, 1}, {kvd::kMemberVertex, 1}}, .longs = {{kvd::kMemberNet, 1}}}};
  square.pools[2].entries = {{1, {.text = "ring"}}};
  const std::string path = folder.Write("square.sch", square.Bytes());
  const std::optional<SchematicSheet> sheet = LoadKvdBinarySchematic(path, folder.Path());
  ASSERT_TRUE(sheet);
  // This is the top side, with the older layout's coordinates multiplied by 4: (20,10) becomes
  // (80,40) and (10,10) becomes (40,40).
  EXPECT_THAT(sheet->wires, testing::Contains(testing::AllOf(testing::Field(&SchWire::p1, SheetPoint{80, 40}),
                                                             testing::Field(&SchWire::p2, SheetPoint{40, 40}))));
  // Each side is drawn once, although two ways lead from corner 1 to corner 4.
  EXPECT_EQ(sheet->wires.size(), 4u);
  ASSERT_EQ(sheet->flags.size(), 1u);
  EXPECT_EQ(sheet->flags[0].name, "ring");
  // The circular chain costs one message, not the sheet: reading stops following it and goes on.
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_THAT(messages.texts[0], HasSubstr("in a circle"));
}

TEST(KvdBinarySchematic, NeighboursOrientationsAndTexts) {
  kvd::Schematic file;
  // A vertex of the net with another exactly on its south-east diagonal, and one just off it.
  for (const auto& [x, y] : {std::pair{100, 100}, {130, 130}, {150, 149}}) {
    file.vertices.push_back({.words = {{kvd::kVertexX, static_cast<std::uint16_t>(x)},
                                       {kvd::kVertexY, static_cast<std::uint16_t>(y)},
                                       {kvd::kVertexMember, 1}}});
  }
  file.tables[0] = {{.words = {{kvd::kNetMember, 1}}}};
  file.tables[1] = {{.words = {{kvd::kMemberVertex, 1}}, .longs = {{kvd::kMemberNet, 1}}}};
  file.tables[3] = {{.words = {{kvd::kSymbolInstance, 1}, {kvd::kSymbolName, 2}}}};
  // Orientation 9 has no name, and the instance is expected to come out as R0 instead of being
  // dropped.
  file.tables[4] = {{.words = {{kvd::kInstanceX, 16}}, .bytes = {{kvd::kInstanceOrientation, 9}}}};
  file.pools[0].entries = {{2, {.text = "res"}}};
  std::uint16_t text = 0;
  for (const char* content : {"!.tran 1", ";.op is a comment", ".param a=1", "K1 L1 L2 1", "a note"}) {
    // Each call is given the number of the text before it, and the first number is kept as the
    // head, so the texts form one chain in the order of the list.
    text = file.AddText(text, 0, 0, 4, content);
    if (file.firstText == 0) file.firstText = text;
  }
  std::string error;
  std::string notice;
  const std::optional<KvdFileImage> image = ParseKvdBinarySchematic(file.Bytes(), error, notice);
  ASSERT_TRUE(image) << error;
  // From (100,100) to (130,130) both distances are 30, an exact diagonal. From (130,130) to
  // (150,149) they are 20 and 19, so the next lookup finds nothing.
  EXPECT_EQ(FindKvdRecord(*image, 1, 1, false, kKvdSouthEast), 2u);
  EXPECT_EQ(FindKvdRecord(*image, 1, 2, false, kKvdSouthEast), 0u);
  EXPECT_EQ(FindKvdRecord(*image, 1, 1, false, 0), 0u);
  EXPECT_EQ(FindKvdRecord(*image, 2, 1, false, kKvdSouthEast), 0u);  // Of another net.
  // 3 is two direction bits together and has no opposite, which gives 0; a single direction gives
  // the one facing it.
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
  // The marks "!" and ";" decide first and are removed. Unmarked, a leading dot or the form of a
  // coupling line such as K1 makes a directive, and other words stay a note.
  EXPECT_THAT(texts, testing::ElementsAre(std::pair{true, ".tran 1"}, std::pair{false, ".op is a comment"},
                                          std::pair{true, ".param a=1"}, std::pair{true, "K1 L1 L2 1"},
                                          std::pair{false, "a note"}));
}

// The lookup as written out plainly: every vertex is a candidate.
std::size_t NeighbourBySearch(const kvd::Schematic& file, std::size_t net, std::size_t vertex, bool anyNet,
                              unsigned direction) {
  const auto& vertices = file.vertices;
  // Takes a record number, not an index, and reads a field that was left out as 0.
  const auto word = [&](std::size_t index, std::size_t field) {
    const auto& words = vertices[index - 1].words;
    const auto found = words.find(field);
    return found == words.end() ? 0 : static_cast<int>(found->second);
  };
  const auto member = [&](std::size_t index) { return static_cast<std::size_t>(word(index, kvd::kVertexMember)); };
  const auto& members = file.tables[1];
  const auto netOf = [&](std::size_t m) { return static_cast<std::size_t>(members[m - 1].longs.at(kvd::kMemberNet)); };
  // The direction bits go counterclockwise from east: 1 east, 2 north-east, 4 north, 8 north-west,
  // 16 west, 32 south-west, 64 south and 128 south-east.
  const bool straight = direction == 1 || direction == 4 || direction == 16 || direction == 64;
  if (direction == 0) return 0;
  // Within a net, the four straight directions follow the stored links and ignore coordinates, so
  // a vertex that merely lies in line is no neighbour.
  if (!anyNet && straight) {
    if (direction == 1 || direction == 64) {
      // The link counts only if it is in range, leads to another vertex and stays in the same
      // member.
      const auto next = static_cast<std::size_t>(word(vertex, direction == 1 ? kvd::kVertexEast : kvd::kVertexSouth));
      return next >= 1 && next <= vertices.size() && next != vertex && member(next) == member(vertex) ? next : 0;
    }
    // West and north are not stored, so this looks for a vertex whose east or south link leads
    // here. If several do, the lowest number wins, and the index has to choose the same one.
    for (std::size_t other = 1; other <= vertices.size(); ++other) {
      const auto link = static_cast<std::size_t>(word(other, direction == 16 ? kvd::kVertexEast : kvd::kVertexSouth));
      if (other != vertex && member(other) == member(vertex) && link == vertex) return other;
    }
    return 0;
  }
  const int x = word(vertex, kvd::kVertexX), y = word(vertex, kvd::kVertexY);
  std::size_t nearest = 0;
  int best = 0;
  for (std::size_t other = 1; other <= vertices.size(); ++other) {
    const std::size_t m = member(other);
    // The range of m has to be tested before netOf, which indexes the table with m - 1. A vertex
    // without a valid member is no candidate even when any net will do.
    if (other == vertex || m < 1 || m > members.size() || (!anyNet && netOf(m) != net)) continue;
    const int dx = word(other, kvd::kVertexX) - x, dy = word(other, kvd::kVertexY) - y;
    const bool east = direction & (1 | 2 | 128), west = direction & (16 | 8 | 32);
    const bool north = direction & (4 | 2 | 8), south = direction & (64 | 32 | 128);
    // y grows downwards, so north means a negative dy. A vertex on the same point lies in no
    // direction, since each one needs a nonzero dx or dy.
    const bool lies = (east   ? dx > 0
                       : west ? dx < 0
                              : dx == 0) &&
                      (north   ? dy < 0
                       : south ? dy > 0
                               : dy == 0) &&
                      (straight || dx == dy || dx == -dy);
    // Straight up or down dx is 0, so dy has to measure the distance; on a diagonal the two are
    // equal in size.
    const int distance = direction == 4 || direction == 64 ? std::abs(dy) : std::abs(dx);
    // The strict comparison keeps the earlier of two equally near vertices, another tie the index
    // must break the same way.
    if (lies && (nearest == 0 || distance < best)) nearest = other, best = distance;
  }
  return nearest;
}

TEST(KvdBinarySchematic, TheIndexFindsWhatASearchOfEveryVertexFinds) {
  // A fixed seed repeats the same vertices from run to run with a given C library, so a failure
  // can be reproduced.
  std::srand(7);
  kvd::Schematic file;
  // The four members belong to nets 1, 2, 1 and 2 in turn.
  for (std::uint16_t m = 0; m < 4; ++m) {
    file.tables[1].push_back({.longs = {{kvd::kMemberNet, static_cast<std::uint32_t>(1 + m % 2)}}});
  }
  constexpr int kVertices = 80;
  for (int i = 0; i < kVertices; ++i) {
    const auto any = [](int below) { return static_cast<std::uint16_t>(std::rand() % below); };
    // The ranges are narrow on purpose: 80 vertices on 36 points give many ties and shared places.
    // Members 0 and 5 do not exist in a table of four, and links of 0, 81 and 82 lead nowhere, so
    // the range checks are used too.
    file.vertices.push_back({.words = {{kvd::kVertexX, any(6) * 10},
                                       {kvd::kVertexY, any(6) * 10},
                                       {kvd::kVertexMember, any(6)},
                                       {kvd::kVertexEast, any(kVertices + 3)},
                                       {kvd::kVertexSouth, any(kVertices + 3)}}});
  }
  std::string error;
  std::string notice;
  const std::optional<KvdFileImage> image = ParseKvdBinarySchematic(file.Bytes(), error, notice);
  ASSERT_TRUE(image) << error;
  int found = 0;
  for (std::size_t vertex = 1; vertex <= kVertices; ++vertex) {
    for (const std::size_t net : {1, 2}) {
      for (const bool anyNet : {false, true}) {
        for (const unsigned direction : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u}) {
          const std::size_t expected = NeighbourBySearch(file, net, vertex, anyNet, direction);
          ASSERT_EQ(FindKvdRecord(*image, net, vertex, anyNet, direction), expected)
              << vertex << " " << net << " " << anyNet << " " << direction;
          found += expected != 0;
        }
      }
    }
  }
  // Guards against a test that passes because both sides find nothing: of the 2880 lookups, more
  // than 1000 must have an answer.
  EXPECT_GT(found, 1000);
}

}  // namespace
}  // namespace orvane
