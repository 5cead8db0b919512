#include "app/batch/command_line.h"

#include <gmock/gmock.h>

#include "foundation/text.h"

namespace orvane {
namespace {

CommandLine Parse(std::string_view text) {
  const std::vector<std::string_view> words = SplitWords(text);
  return ParseCommandLine(std::vector<std::string>(words.begin(), words.end()));
}

TEST(CommandLine, FindsTheModeAndTheFileInAnyOrder) {
  const struct {
    const char* text;
    StartMode mode;
    const char* file;
  } cases[] = {
      {"", StartMode::kWindows, ""},
      {"/b my-spin.asc", StartMode::kWindows, "/b"},
      {"bob.cir -B -ascii", StartMode::kBatch, "bob.cir"},
      {"-ini p.ini -b bob.cir", StartMode::kBatch, "bob.cir"},
      {"-b -ParseOnly flat.txt -spin -5 a.cir", StartMode::kBatch, "a.cir"},
      {"-pcbnetlist a.asc", StartMode::kPcbNetlist, "a.asc"},
      {"-netlist a.asc -FastAccess -b", StartMode::kNetlist, "a.asc"},
      {"-ZRT a.asc", StartMode::kWindows, "a.asc"},
      {"-ZRT -KVD511 a.asc", StartMode::kNetlist, "a.asc"},
      {"-genweb update", StartMode::kReleaseDatabase, ""},
      {"-genweb a.cir", StartMode::kWindows, "a.cir"},
  };
  for (const auto& [text, mode, file] : cases) {
    EXPECT_EQ(Parse(text).mode, mode) << text;
    EXPECT_EQ(Parse(text).file, file) << text;
  }
  EXPECT_EQ(Parse("-genweb update -key ../release.key").signingKeyPath, "../release.key");
  EXPECT_THAT(Parse("-b a.cir -ini p.ini b.cir").notices,
              testing::ElementsAre("Ignoring \"b.cir\": only the first file named is taken"));
}

TEST(CommandLine, SwitchesReachTheSettings) {
  const CommandLine line =
      Parse("-maxpoints 1000 -max -spin -5 -cad -soi -IC-CAP -NOWINE -Lenient -lenient my-spin.asc");
  Settings settings;
  ApplySwitches(line, settings);
  EXPECT_EQ(settings, (Settings{.icCapMode = true,
                                .soiNodes = true,
                                .acceptUnknownSpecialFunctions = true,
                                .spinCount = 0,
                                .maxPoints = 1000}));
  EXPECT_TRUE(line.maximized);
  EXPECT_THAT(line.notices, testing::ElementsAre("MaxPoints: 1000", "Spin Count: 0", "Ignoring unknown switch \"-cad\"",
                                                 "Ignoring unknown switch \"-lenient\""));
}

}  // namespace
}  // namespace orvane
