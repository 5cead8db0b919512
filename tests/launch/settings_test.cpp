// The Control Panel's defaults reach a run.

#include <gmock/gmock.h>

#include "engine/output/engine_listener.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "launch/run_launch.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

// The last variable of the operating point.
double LastValue(const std::string& cards, Settings settings) {
  const ScratchFolder folder;
  // The raw file has to be text here, because its last word is parsed as a decimal below.
  settings.asciiRawFiles = true;
  EngineGuiFlags noWindow;
  const std::string path = folder.Write("deck.cir", "* title\n" + cards + ".op\n.end\n");
  EXPECT_EQ(LaunchSimulation(MakeRunRequest(path, settings), noWindow).errorText, "");
  return ParseDecimal(SplitWords(folder.Read("deck.raw")).back());
}

TEST(RunSettings, GminIsADefaultThatAnOptionOverrides) {
  // The source holds the diode's cathode 1 V above its anode, so gmin carries nearly all the
  // current: 1e-6 times 1 V gives 1 uA, negative because I(V1) counts current entering the
  // source's positive terminal.
  const std::string reverseBiased = "V1 a 0 1\nD1 0 a d\n.model d D\n.save I(V1)\n";
  EXPECT_NEAR(LastValue(reverseBiased, {.defaultGmin = 1e-6}), -1e-6, 1e-8);
  EXPECT_NEAR(LastValue(reverseBiased + ".option gmin=1e-12\n", {.defaultGmin = 1e-6}), -1e-12, 1e-13);
}

}  // namespace
}  // namespace orvane
