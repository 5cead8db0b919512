#include "schematic/files/lvs_netlist_file.h"

#include <gmock/gmock.h>

#include "foundation/files.h"
#include "foundation/text.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::HasSubstr;

TEST(LvsNetlistFile, WrapsLongLinesAtTheLastSeparatorThatFits) {
  const std::string words = Join(std::vector<std::string>(60, "ab"), " ");  // 179 characters.
  const std::string solid(300, 'x');
  const std::string wrapped = WrapNetlistText("  R1 a b 1k  \n" + words + "\n" + solid + "\n*" + solid + "\n\n", 126);
  const std::vector<std::string_view> lines = SplitLines(wrapped);
  ASSERT_EQ(lines.size(), 6u) << wrapped;
  EXPECT_EQ(lines[0], "R1 a b 1k");
  // The blank at index 122 is the last at or before index 123.
  EXPECT_EQ(lines[1], words.substr(0, 123));
  EXPECT_EQ(lines[2], "+ " + words.substr(123));
  EXPECT_EQ(lines[3], solid);
  EXPECT_EQ(lines[4], "*" + solid.substr(0, 122));
  EXPECT_EQ(lines[5], "");

  // Every piece of a line that can be broken fits in the width.
  const std::string parameters = "M1 d g s b nch" + Join(std::vector<std::string>(40, " L={((1*0.9)-0.1)*1u}"), "");
  for (const std::string_view line : SplitLines(WrapNetlistText(parameters, kLvsLineWidth))) {
    EXPECT_LE(line.size(), kLvsLineWidth) << line;
  }
}

TEST(LvsNetlistFile, TheHeadCopiesTheHeaderFromItsTemplate) {
  ScratchFolder folder;
  RecordedMessages messages;
  folder.Write("lib/dracula/b.lvh", "not this one\n");
  folder.Write("lib/dracula/a.lvh", "*.BIPOLAR\n*.SCALE METER");
  const std::string base = folder.PathOf("top");
  const std::string dracula = LvsNetlistPreamble(LvsFlavour::kDracula, "/p/top.asc", base, folder.PathOf("lib"));
  EXPECT_THAT(dracula, testing::StartsWith("* Orvane LVS netlist /p/top.asc\n* "));
  // Without its final line end the header runs into the global-net line, as the checker's own files expect.
  EXPECT_THAT(dracula, testing::EndsWith("\n\n*.BIPOLAR\n*.SCALE METER**.GLOBAL GND VCC\n***\n"));
  EXPECT_EQ(folder.Read("top.lvh"), "*.BIPOLAR\n*.SCALE METER");

  // The ZRT flavour copies the header too, but keeps it out of the netlist.
  RemoveFile(folder.PathOf("top.lvh"));
  const std::string zrt = LvsNetlistPreamble(LvsFlavour::kZrt, "", base, folder.PathOf("lib"));
  EXPECT_THAT(zrt, testing::StartsWith("* Orvane ZRT netlist \n"));
  EXPECT_THAT(zrt, testing::Not(HasSubstr("GLOBAL")));
  EXPECT_TRUE(FileExists(folder.PathOf("top.lvh")));

  // No Assura template: the head says so and goes on.
  const std::string assura = LvsNetlistPreamble(LvsFlavour::kAssura, "", base, folder.PathOf("lib"));
  EXPECT_THAT(assura, testing::StartsWith("* Orvane Assura netlist \n"));
  EXPECT_THAT(assura, testing::Not(HasSubstr("GLOBAL")));
  EXPECT_THAT(messages.texts, testing::ElementsAre("Trouble finding header file for Assura LVS\n"));
}

TEST(LvsNetlistFile, TheAssuraFixUpTurnsBracesIntoParentheses) {
  EXPECT_EQ(FixUpAssuraNetlist("M1 d g s b n L={(1*0.9)-0.1}\n"), "M1 d g s b n L=((1*0.9)-0.1)\n");
}

}  // namespace
}  // namespace orvane
