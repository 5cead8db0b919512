#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "engine/models/compact/compact_mos.h"
#include "engine/run/sim_run.h"

namespace orvane {
namespace {

// Each row of the compact frame adds to the right-hand side beside a stamp of its own diagonal, found among the
// elements that the device binds, also where the set-up made two slots one node; the census counts a row that has
// none, so that its kind's rows stay batched.
TEST(CompactStamps, FindEachRowsDiagonalOrCountTheRowWithout) {
  using Stamps = normal::CompactStamps<3, 2>;
  using Elements = std::vector<std::pair<int, int>>;
  const struct {
    std::array<normal::Equation, 3> nodes;
    Elements elements;
    size_t rowsWithout;
  } cases[] = {
      {{1, 2, 3}, {{0, 0}, {0, 1}, {1, 1}, {2, 2}}, 0},
      {{1, 2, 3}, {{0, 0}, {0, 1}, {1, 0}, {2, 2}}, 1},  // Row 1 has no (1, 1).
      {{1, 2, 2}, {{0, 0}, {1, 1}, {0, 2}}, 0},          // Slot 2 is node 2, whose diagonal slot 1 holds.
      {{1, 2, 2}, {{0, 0}, {1, 2}, {2, 1}}, 0},          // (1, 2) and (2, 1) are node 2's diagonal.
      {{1, 2, 0}, {{0, 0}, {1, 1}}, 0},                  // Ground's row needs none.
      {{1, 2, 3}, {{0, 1}, {1, 0}, {1, 2}}, 3},
  };
  for (const auto& [nodes, elements, rowsWithout] : cases) {
    const Settings settings;
    RunLog log;
    EngineGuiFlags gui;
    SimRun run(settings, log, gui);
    normal::SimCircuit circuit(run);
    Stamps stamps;
    stamps.Bind(circuit, nodes, {{{0, 1}, {2, Stamps::kNoNode}}}, elements);
    EXPECT_EQ(circuit.stampCensus.rowsWithoutDiagonal, rowsWithout) << testing::PrintToString(elements);
    EXPECT_EQ(circuit.stampCensus.binds, elements.size());
  }
}

}  // namespace
}  // namespace orvane
