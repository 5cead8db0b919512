/*
 * Reads component model files and merges a released database into the user's own copy, checking
 * the results by name or by exact bytes. The tests share a scratch folder in which they write the
 * user's file and a "download", call the merge through the fixture and read the target back. Text
 * libraries are given as model statements, stock databases as tab-separated lines encoded first. A
 * refused or failed merge must leave the target's bytes as they were.
 */
#include <gmock/gmock.h>

#include "databases/parts/database_merge.h"
#include "databases/parts/model_library.h"
#include "databases/parts/stock_file.h"
#include "foundation/library_cipher.h"
#include "support/full_disk.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Libraries : public testing::Test {
 protected:
  // The same file "models" is written again on a further call, so one test can read several texts.
  // Names come in the order of the file.
  std::vector<std::string> NamesIn(ModelKind kind, std::string_view text, ModelPolarity polarity) const {
    std::vector<std::string> names;
    for (const ModelEntry& entry : ReadModelFile(kind, folder.Write("models", text), polarity))
      names.push_back(entry.name);
    return names;
  }

  // The target path may lead to nothing yet; the merge then has to create it.
  bool Merge(const std::string& name, std::string_view released) const {
    return MergeReleasedDatabase({folder.Path(), name, folder.Write("download", released), folder.PathOf(name)});
  }

  static std::string Capacitors(std::string_view lines) {
    return EncodeStockParts(PartKind::kCapacitor, ParsePartLines(PartKind::kCapacitor, lines));
  }

  ScratchFolder folder;
  RecordedMessages messages;
};

TEST_F(Libraries, AStatementIsJoinedAndGivesItsRatings) {
  // The comment after the semicolon, the starred line and the carriage returns must vanish when
  // the "+" line is joined on, and the blanks around "=" close up. The lookup ignores case, an
  // underscore in the maker reads as a space, and 200m becomes 0.2.
  const ModelEntries entries = ReadModelFile(
      ModelKind::kBipolar,
      folder.Write("a.bjt", ".MODEL QA NPN(Is=1e-14 ; old\r\n* note\r\n+\tVceo = 45 IcRating=200m mfg=Acme_Semi)"));
  const ModelEntry* model = FindModel(entries, "qa");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->statement, ".MODEL QA NPN(Is=1e-14 Vceo=45 IcRating=200m mfg=Acme_Semi)");
  EXPECT_EQ(model->manufacturer, "Acme Semi");
  EXPECT_EQ(model->voltageRating, 45);
  EXPECT_DOUBLE_EQ(model->currentRating, 0.2);
}

TEST_F(Libraries, TheTypeWordDecidesThePolarity) {
  // PNPDRIVER has PNP in its name but NPN as its type, so it counts as N. C takes its polarity
  // from the model that it is based on, and D belongs to a subcircuit, so neither list has it.
  const char* bipolars =
      ".model PNPDRIVER NPN\n.model B pnp(Bf=9)\n.model C ako:PNP1\n.subckt S 1\n.model D PNP\n.ends\n";
  EXPECT_THAT(NamesIn(ModelKind::kBipolar, bipolars, ModelPolarity::kN), ElementsAre("PNPDRIVER"));
  EXPECT_THAT(NamesIn(ModelKind::kBipolar, bipolars, ModelPolarity::kP), ElementsAre("B", "C"));
  const char* mosfets = ".model A VDMOS(Vto=1)\n.model B VDMOS(Vto=-1 pchan)\n.model C PMOS\n.model D D\n";
  EXPECT_THAT(NamesIn(ModelKind::kMosfet, mosfets, ModelPolarity::kN), ElementsAre("A"));
  EXPECT_THAT(NamesIn(ModelKind::kMosfet, mosfets, ModelPolarity::kP), ElementsAre("B", "C"));
}

TEST_F(Libraries, AMergeKeepsAllThatIsTheUsersOwn) {
  const std::string subcircuit = ".subckt S 1 2\n.model A D(N=9)\n.ends\n";
  // The release's "a" takes the place of "A", since names match without regard to case. B keeps
  // its comment and line break, its second definition "b" goes, and C lands before the subcircuit,
  // whose inner A stays.
  const std::string own = "* mine\n.model A D(N=1)\n.model B D ; tuned\n+ N=2\n.model b D\n" + subcircuit;
  folder.Write("standard.dio", own);
  ASSERT_TRUE(Merge("standard.dio", "* release\n.model C D\n.model a D\n+ (N = 3)\n"));
  EXPECT_EQ(folder.Read("standard.dio"),
            "* mine\n.model a D (N=3)\n.model B D ; tuned\n+ N=2\n.model C D\n" + subcircuit);
  EXPECT_EQ(folder.Read("standard.dio.bak"), own);

  // Maker and part number match without regard to case too, so value 3 replaces value 1. The
  // result stands as a, B, C and not by value.
  folder.Write("standard.cap", Capacitors("1\tM\tA\n2\tM\tB\n"));
  ASSERT_TRUE(Merge("standard.cap", Capacitors("4\tM\tC\n3\tm\ta\n")));
  EXPECT_EQ(folder.Read("standard.cap"), Capacitors("3\tm\ta\n2\tM\tB\n4\tM\tC\n"));
  EXPECT_TRUE(FileExists(folder.PathOf("standard.cap.bak")));
}

TEST_F(Libraries, AMissingOrEmptyFileIsReplacedByTheRelease) {
  EXPECT_TRUE(Merge("new/standard.mos", "* as it is\n"));
  EXPECT_EQ(folder.Read("new/standard.mos"), "* as it is\n");
  // A database with no parts still has bytes, yet it counts as empty. The release is then taken
  // byte for byte, with B still before A.
  folder.Write("standard.cap", Capacitors(""));
  EXPECT_TRUE(Merge("standard.cap", Capacitors("2\tM\tB\n1\tM\tA\n")));
  EXPECT_EQ(folder.Read("standard.cap"), folder.Read("download"));
}

TEST_F(Libraries, AFailedMergeChangesNothing) {
  const struct {
    std::string name, own, released;
  } cases[] = {{"damaged.cap", "\x01", Capacitors("1\tM\tA\n")},
               {"empty_release.cap", Capacitors("1\tM\tA\n"), Capacitors("")},
               {"enciphered.bjt", EncipherLibrary(".model B NPN\n", ""), ".model A NPN\n"},
               {"sub/../outside.dio", ".model B D\n", ".model A D\n"}};
  // The refusals have different grounds: an unreadable target, a release without parts, an
  // enciphered target, and a name with a parent step even though it resolves inside the folder.
  for (const auto& [name, own, released] : cases) {
    folder.Write(name, own);
    EXPECT_FALSE(Merge(name, released)) << name;
    EXPECT_EQ(folder.Read(name), own);
  }
  EXPECT_FALSE(MergeReleasedDatabase({"", folder.PathOf("absolute.dio"), folder.PathOf("download"), ""}));
}

TEST_F(Libraries, AFullDiskLeavesTheFileIntact) {
  const struct {
    std::string name, own, released;
  } cases[] = {{"standard.dio", ".model B D\n", ".model A D\n"},
               {"standard.cap", Capacitors("1\tM\tB\n"), Capacitors("1\tM\tA\n")}};
  for (const auto& [name, own, released] : cases) {
    const DatabaseRelease release{folder.Path(), name, folder.Write("download", released), folder.Write(name, own)};
    // With no room the backup itself fails; with room for own.size() bytes the backup fits and the
    // write of the new file fails.
    for (const size_t room : {size_t{0}, own.size()}) {  // For nothing, and for the backup alone.
      // The disk is full only while the lambda runs, so the check of the file afterwards reads
      // under normal conditions.
      const auto merge = [&] {
        const FullDisk disk(room);
        return MergeReleasedDatabase(release);
      };
      EXPECT_FALSE(merge());
      EXPECT_EQ(folder.Read(name), own);
    }
  }
  // Four merges fail above, yet two messages are recorded, the one about the backup first.
  EXPECT_THAT(messages.texts, ElementsAre(HasSubstr("Trouble backing up"), HasSubstr("Release sync aborted.")));
}

}  // namespace
}  // namespace orvane
