// What an edit, an undo snapshot and a run cost on a sheet of 10,000 parts, and reading a binary schematic of the
// design environment with 10,000 wire ends.
#include <benchmark/benchmark.h>

#include "schematic/files/kvd_binary_schematic.h"
#include "schematic/files/netlister.h"
#include "schematic/kit/kvd_files.h"
#include "schematic/kit/sheets.h"

namespace orvane {
namespace {

constexpr int kPartCount = 10'000;

// The text is built once, but each round parses it into a new sheet, so the time holds both the
// parsing and the netlisting.
void ReadAndNetlist(benchmark::State& state) {
  const std::string text = ResistorGridText(kPartCount);
  for (auto _ : state) {
    SchematicSheet sheet = ParseAscText(text, {}).value();
    benchmark::DoNotOptimize(NetlistHierarchy(sheet, {}));
  }
}
BENCHMARK(ReadAndNetlist)->Unit(benchmark::kMillisecond);

void RebuildAfterEdit(benchmark::State& state) {
  SchematicSheet sheet = SheetOf(ResistorGridText(kPartCount));
  // The sheet is rebuilt in place: from the second round on, the input is what the round before
  // left.
  for (auto _ : state) RebuildSheetConnectivity(sheet, TwinWires::kCancel);
}
BENCHMARK(RebuildAfterEdit)->Unit(benchmark::kMillisecond);

void CopySheet(benchmark::State& state) {
  const SchematicSheet sheet = SheetOf(ResistorGridText(kPartCount));
  // The copy is a temporary, so freeing it counts in the time as well.
  for (auto _ : state) benchmark::DoNotOptimize(SchematicSheet(sheet));
}
BENCHMARK(CopySheet)->Unit(benchmark::kMillisecond);

// 100 nets, each a row of 100 wire ends linked eastward and labelled at its start.
void ReadBinarySchematicOfTheDesignEnvironment(benchmark::State& state) {
  // Nets, members and vertices are numbered from 1, and 0 ends a chain. The highest vertex number,
  // 100 * 100 = 10,000, fits the 16-bit words.
  constexpr int kRows = 100;
  constexpr int kColumns = 100;
  kvd::Schematic file;
  for (int row = 0; row < kRows; ++row) {
    const auto member = static_cast<std::uint16_t>(row + 1);
    // Net 1 links to net 2 and so on; the last row, 99, gets 0.
    file.tables[0].push_back({.words = {{kvd::kNetNext, static_cast<std::uint16_t>(row + 1 < kRows ? row + 2 : 0)},
                                        {kvd::kNetMember, member}}});
    // Vertices are appended row by row, so row 3 starts at vertex 3 * 100 + 1 = 301. Changing the
    // order of the loops would break this number.
    file.tables[1].push_back({.words = {{kvd::kMemberVertex, static_cast<std::uint16_t>(row * kColumns + 1)}},
                              .longs = {{kvd::kMemberNet, member}}});
    for (int column = 0; column < kColumns; ++column) {
      // Column 0 gets east and label, columns 1 to 98 west and east, and column 99 west alone.
      const std::uint32_t bits =
          (column > 0 ? kvd::kWest : 0u) | (column + 1 < kColumns ? kvd::kEast : 0u) | (column == 0 ? kvd::kLabel : 0u);
      // The vertex at row 3, column 4 is number 305, so its eastern neighbour is 3 * 100 + 4 + 2 =
      // 306. The last column gets 0.
      const auto next = static_cast<std::uint16_t>(column + 1 < kColumns ? row * kColumns + column + 2 : 0);
      file.vertices.push_back({.words = {{kvd::kVertexEast, next},
                                         {kvd::kVertexX, static_cast<std::uint16_t>(column * 16)},
                                         {kvd::kVertexY, static_cast<std::uint16_t>(row * 16)},
                                         {kvd::kVertexMember, member}},
                               .longs = {{kvd::kVertexBits, bits}}});
    }
  }
  const std::string bytes = file.Bytes();
  for (auto _ : state) {
    std::string error;
    std::string notice;
    const std::optional<KvdFileImage> image = ParseKvdBinarySchematic(bytes, error, notice);
    bool looped = false;
    benchmark::DoNotOptimize(ConvertKvdImage(*image, looped));
  }
}
BENCHMARK(ReadBinarySchematicOfTheDesignEnvironment)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane
