/*
 * Checks path handling, saving and emptying of files, and gzip on real files in a scratch folder.
 * SaveFile has to replace a file as a whole, so its tests fill the disk, kill the saving process
 * and look for leftover temporary files. CreateEmptyFile instead empties a file in place, which
 * the links and permissions here bring out.
 */
#include "foundation/files.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/gzip.h"
#include "foundation/paths.h"
#include "support/full_disk.h"
#include "support/interrupted_writes.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(Paths, TheExtensionLiesInTheFileName) {
  // The dot of the folder a.b is no extension, whether a slash or a backslash follows it, and of
  // run.op.cir only the last part is replaced.
  EXPECT_EQ(ReplaceExtension("/a.b/run", ".raw"), "/a.b/run.raw");
  EXPECT_EQ(ReplaceExtension("a.b\\run.op.cir", ".log"), "a.b\\run.op.log");
  EXPECT_EQ(FileStemOf("/a.b/run.CIR"), "run");
  EXPECT_TRUE(HasExtension("run.CIR", ".cir"));
  EXPECT_EQ(JoinPath("/data/", "./lib/x", ".lib"), "/data/lib/x.lib");
  EXPECT_EQ(AbsolutePath("..\\x", "/a/b"), "/a/x");
}

TEST(Paths, BackslashesVariablesAndTheWrongCaseAreResolved) {
  const ScratchFolder folder;
  const std::string path = folder.Write("Models/Opamp.lib", "");
  setenv("ORVANE_TEST_FOLDER", folder.Path().c_str(), 1);
  // The file is Models/Opamp.lib; finding it means matching each part of the path without regard
  // to case. This test needs a file system that tells cases apart.
  EXPECT_EQ(ResolvePath("MODELS\\opamp.LIB", folder.Path()), path);
  EXPECT_EQ(ResolvePath("%ORVANE_TEST_FOLDER%\\models\\opamp.lib", "/elsewhere"), path);
  EXPECT_EQ(ResolvePath("$ORVANE_TEST_FOLDER/models/opamp.lib"), path);
  EXPECT_EQ(ResolvePath("models/none.lib", folder.Path()), std::nullopt);

  // With Opamp.lib and opamp.lib side by side, the exact spelling must win over a match that
  // ignores case.
  const std::string exact = folder.Write("Models/opamp.lib", "");
  EXPECT_EQ(ResolvePath("models/opamp.lib", folder.Path()), exact);

  // A variable whose value names itself is left as it stands; expanding it again and again would
  // not end.
  setenv("ORVANE_TEST_LOOP", "x%ORVANE_TEST_LOOP%", 1);
  EXPECT_EQ(ExpandEnvVars("%ORVANE_TEST_LOOP%"), "%ORVANE_TEST_LOOP%");
}

TEST(SaveFile, AFailureIsReportedAndLeavesTheOldFileWhole) {
  const ScratchFolder folder;
  const std::string path = folder.Write("sheet.asc", "old");
  // The lambda ends the disk limit of 100 bytes before the checks that follow, which need a
  // working disk.
  const Status onFullDisk = [&] {
    const FullDisk full(100);
    return SaveFile(path, std::string(200, 'x'));
  }();
  EXPECT_FALSE(onFullDisk);
  EXPECT_THAT(onFullDisk.Message(), testing::HasSubstr("sheet.asc"));
  EXPECT_FALSE(SaveFile(folder.PathOf("missing/sheet.asc"), "new"));
  EXPECT_FALSE(SaveFile(folder.Path(), "new"));
  EXPECT_FALSE(CopyWholeFile(folder.PathOf("missing"), path));
  EXPECT_EQ(folder.Read("sheet.asc"), "old");
  // A single entry shows that the failed saves left no temporary file behind.
  EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);
}

TEST(SaveFile, KeepsLinksAndPermissions) {
  const ScratchFolder folder;
  const std::string target = folder.Write("target", "old");
  constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(target, kPrivate);
  fs::create_symlink(target, folder.PathOf("link"));
  // Replacing the link itself would leave the target old, so the save has to go to the file behind
  // the link and take over its permissions.
  ASSERT_TRUE(SaveFile(folder.PathOf("link"), "new"));
  EXPECT_EQ(folder.Read("target"), "new");
  EXPECT_EQ(fs::status(target).permissions(), kPrivate);
}

// Raw files and logs are written this way; a file that a run writes again may be open elsewhere, a link or private.
TEST(CreateEmptyFile, EmptiesWhatStandsThereAndKeepsLinksAndPermissions) {
  const ScratchFolder folder;
  constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
  // The old text is longer than "new", so a file that was opened but not emptied would show its
  // tail.
  const std::string plain = folder.Write("run.raw", "old results");
  fs::permissions(plain, kPrivate);
  const std::string target = folder.Write("target.raw", "old");
  fs::create_symlink(target, folder.PathOf("link.raw"));
  // Both names belong to one file. A replacement under second.raw would leave named.raw with the
  // old text, so this case proves emptying in place.
  const std::string named = folder.Write("named.raw", "old");
  fs::create_hard_link(named, folder.PathOf("second.raw"));
  for (const std::string& path :
       {plain, folder.PathOf("link.raw"), folder.PathOf("second.raw"), folder.PathOf("new.raw")}) {
    // The caller owns the descriptor and closes it; -1 means failure, as for the missing folder
    // below.
    const int descriptor = CreateEmptyFile(path);
    ASSERT_GE(descriptor, 0) << path;
    ASSERT_EQ(write(descriptor, "new", 3), 3);
    close(descriptor);
  }
  EXPECT_EQ(folder.Read("run.raw"), "new");
  EXPECT_EQ(fs::status(plain).permissions(), kPrivate);
  EXPECT_EQ(folder.Read("target.raw"), "new");
  EXPECT_TRUE(fs::is_symlink(folder.PathOf("link.raw")));
  EXPECT_EQ(folder.Read("named.raw"), "new");
  EXPECT_EQ(folder.Read("new.raw"), "new");
  EXPECT_EQ(CreateEmptyFile(folder.PathOf("missing/run.raw")), -1);
}

// Every document, settings file and library is saved this way.
TEST(SaveFile, AProcessKilledWhileSavingLeavesTheOldOrTheNewFileWhole) {
  const ScratchFolder folder;
  const std::string path = folder.PathOf("big.asc");
  // The versions differ in letter and length, so a cut or mixed file equals neither of them.
  const std::string versions[] = {std::string(8 << 20, 'a'), std::string(6 << 20, 'b') + "end"};
  ASSERT_TRUE(SaveFile(path, versions[0]));
  int abandoned = 0;
  // In each of the eight rounds a forked process saves the two versions in turn until it is
  // killed, and then the check reads what is on disk.
  KillAtMoments(
      8, std::chrono::milliseconds(20),
      [&] { return ForkRepeating([&, count = 0]() mutable { static_cast<void>(SaveFile(path, versions[++count % 2])); }); },
      [&](int round) {
        const std::string onDisk = ReadFileBytes(path).value_or("");
        // A plain comparison keeps megabytes of text out of a failure message; the size is enough
        // to tell a cut file.
        EXPECT_TRUE(onDisk == versions[0] || onDisk == versions[1]) << "round " << round << ": " << onDisk.size();
        abandoned += CountTemporaryFiles(folder.Path());
      },
      folder.Path());
  // Without a leftover the kills would all have missed the saves, and the checks above would prove
  // nothing.
  EXPECT_GT(abandoned, 0) << "no kill came in the middle of a save";

  // The next save clears away what the killed ones left.
  ASSERT_TRUE(SaveFile(path, "after"));
  EXPECT_EQ(folder.Read("big.asc"), "after");
  EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);
}

// Only a temporary file of the form that a save gives, of a process that has gone, is cleared away.
TEST(SaveFile, TheSweepTakesOnlyTemporaryFilesOfGoneProcesses) {
  const ScratchFolder folder;
  const std::string gone = AbandonedTemporaryName();
  // The prefix .orvane- has 8 characters, so the process id runs from there to the next dash:
  // .orvane-123-0.tmp gives 123.
  const std::string pid = gone.substr(8, gone.find('-', 8) - 8);
  // The last name holds the gone id plus 2^32. Cut to 32 bits it would equal that id and be
  // deleted, so the number must be read without wrapping.
  const std::string kept[] = {
      ".orvane-" + std::to_string(getpid()) + "-0.tmp",  // Of a live process.
      ".orvane-" + pid + "-notes.tmp",                   // Not of our form.
      ".orvane-" + pid + ".tmp",
      ".orvane-" + pid + "-.tmp",
      ".orvane-" + pid + "-0.tmp.old",
      ".orvane-" + std::to_string(std::stoll(pid) + (int64_t{1} << 32)) + "-0.tmp",  // No process id.
  };
  for (const std::string& name : kept) folder.Write(name, "x");
  folder.Write(gone, "x");
  RemoveAbandonedTemporaries(folder.Path());
  EXPECT_FALSE(fs::exists(folder.PathOf(gone)));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder.PathOf(name))) << name;
}

TEST(Gzip, RoundTripsAndRefusesDamagedFiles) {
  const ScratchFolder folder;
  std::string text;
  for (int i = 0; i < 100000; ++i) text += std::to_string(i * 7919);
  ASSERT_TRUE(CompressFile(folder.Write("plain", text), folder.PathOf("packed")));
  // Taken before the file is unpacked in place, since that replaces the packed bytes.
  const std::string cut = folder.Read("packed").substr(0, 1000);

  ASSERT_TRUE(UncompressFileInPlace(folder.PathOf("packed")));
  EXPECT_TRUE(folder.Read("packed") == text);
  EXPECT_FALSE(UncompressFileInPlace(folder.PathOf("plain")));
  // A stream that breaks off after 1000 bytes must fail, and the file must keep those bytes, not a
  // partly unpacked text.
  EXPECT_FALSE(UncompressFileInPlace(folder.Write("cut", cut)));
  EXPECT_TRUE(folder.Read("cut") == cut);
}

}  // namespace
}  // namespace orvane
