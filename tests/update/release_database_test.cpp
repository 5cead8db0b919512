/*
 * Checks how a release is described, written down, compared with an installation and located on a
 * server, and when an update is offered. Files are summed into records, records are formatted as a
 * log, and the log is parsed back into an equal list. Two such lists then give the files to fetch
 * and the bytes that will cost. The tests share no state; those that scan a disk build their own
 * scratch folder. Many expected values sit exactly on a limit, so a change of one byte or one
 * second shows.
 */
#include "update/release_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <bit>
#include <filesystem>

#include "foundation/format.h"
#include "foundation/library_cipher.h"
#include "support/scratch_folder.h"
#include "update/build_time.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;

// Bytes at even places feed the upper half of pairCrc and those at odd places the lower half, so a
// single byte leaves the lower half zero. In rotatingSum the byte at offset i is rotated left by i
// + 1 before it is added: for "abc" that is 0xC2 + 0x188 + 0x318 = 0x562.
TEST(ReleaseChecksums, KnownContents) {
  struct Case {
    std::string content;
    Checksums expected;
  };
  // With one more byte this fills a block of 8191. Its whole words end at 8188, so the added byte
  // is the last of the three left over.
  const std::string zeros(8190, '\0');
  const Case cases[] = {
      {"abc", {3, 0xB969E981, 0x00000060, 0x00000562, 0x352441C2}},
      // The last entry of the high nibble table is 0x4600, not what the polynomial gives (0x44000000).
      {"\xF0", {1, 0x46000000, 0x0000000F, 0x000001E0, 0x6FBF1D91}},
      // The three bytes after the last whole word of a block enter sign-extended.
      {zeros + "\xFF", {8191, 0x42400000, 0x00000000, 0x8000007F, 0xDBDAD103}},
      {zeros + "\x7F", {8191, 0xE0410000, 0x0000007F, 0x8000003F, 0x36625223}},
  };
  for (const Case& c : cases) {
    const Checksums sums = ComputeChecksums(c.content);
    SCOPED_TRACE(c.content.size());
    EXPECT_EQ(sums.size, c.expected.size);
    EXPECT_EQ(sums.pairCrc, c.expected.pairCrc) << std::hex << sums.pairCrc;
    EXPECT_EQ(sums.xorFold, c.expected.xorFold) << std::hex << sums.xorFold;
    EXPECT_EQ(sums.rotatingSum, c.expected.rotatingSum) << std::hex << sums.rotatingSum;
    EXPECT_EQ(sums.crc32, c.expected.crc32) << std::hex << sums.crc32;
  }
}

// With 8191-byte blocks the parity of a file offset flips from one block to the next, and the rotation runs on.
TEST(ReleaseChecksums, BlocksRestartTheParityButNotTheRotation) {
  const std::string content = std::string(8191, '\0') + "\x01";
  const Checksums sums = ComputeChecksums(content);
  EXPECT_EQ(sums.pairCrc & 0xFFFF, 0u);  // The lone last byte is at an even place of its block.
  EXPECT_NE(sums.pairCrc >> 16, ComputeChecksums(std::string(8192, '\0')).pairCrc >> 16);
  // The byte at offset 8191 is rotated by 8192, a multiple of 32, and so adds exactly 1. Had the
  // rotation restarted with the second block, it would add 2.
  EXPECT_EQ(sums.rotatingSum, std::rotl(1u, 8192 % 32));
}

TEST(ReleaseLog, LinesAreWrittenAndReadBack) {
  ScratchFolder folder;
  folder.Write("abc", "abc");
  const ReleaseList list = BuildReleaseList(folder.Path());
  // Must stop the test on failure, since list[0] and spaced[0] are used below.
  ASSERT_EQ(list.size(), 1u);
  const std::string text = FormatReleaseLog(list);
  EXPECT_THAT(text, HasSubstr("\n        3         0 B969E981 00000060 00000562 352441C2     0 .\\abc\n"));
  EXPECT_TRUE(text.starts_with(std::string(kReleaseLogVersionLine) + "\n#"));

  ReleaseList spaced = list;
  // Spaces in folder and file names must survive, so the path has to be read to the end of the
  // line and not to the next blank.
  spaced[0].path = ".\\my files\\a b.txt";
  spaced[0].flags = 1;
  spaced[0].compressedSize = 77;
  EXPECT_EQ(ParseReleaseLog(FormatReleaseLog(spaced)), spaced);

  // The order stands in the notice, where a reader that knows none sees a comment.
  const std::string ordered = FormatReleaseLog(spaced, 1798583255);
  EXPECT_THAT(ordered, HasSubstr("\n# Orvane release 1798583255: "));
  EXPECT_EQ(ParseReleaseLog(ordered), spaced);
  EXPECT_EQ(ReleaseOrderOf(ordered), 1798583255);
  const std::string version(kReleaseLogVersionLine);
  // In turn: no number, a number with other characters attached, a negative number, and a number
  // without the colon after it. Each gives no order at all rather than a partial one.
  for (const char* notice : {"# Orvane release: the files", "# Orvane release 12x: the files", "# Orvane release -5: x",
                             "# Orvane release 7"}) {
    EXPECT_EQ(ReleaseOrderOf(version + "\n" + notice + "\n"), std::nullopt) << notice;
  }
  EXPECT_EQ(ReleaseOrderOf(version + "\n# x\n# Orvane release 9: x\n"), std::nullopt);  // Only the notice counts.
}

TEST(ReleaseLog, AnythingButAWholeListIsRefused) {
  const std::string header = std::string(kReleaseLogVersionLine) + "\n# notice\n";
  const std::string good = "        3         0 B969E981 00000060 00000562 352441C2     0 .\\abc\n";
  std::string error;
  // The row itself is good; the text is refused because it does not begin with the version line,
  // as when a server answers with a web page.
  EXPECT_FALSE(ParseReleaseLog("<html>\n" + good, &error));
  // The header takes two lines and the good row is the third, so the cut row is the fourth. One
  // bad row refuses the whole text, even with good rows around it.
  EXPECT_FALSE(ParseReleaseLog(header + good + "        3         0 B969E981\n" + good, &error));
  // A list that stopped early would look as if nothing needed fetching.
  EXPECT_THAT(error, HasSubstr("Line 4"));
  EXPECT_FALSE(ParseReleaseLog(header + "       -3         0 0 0 0 0     0 .\\abc\n"));
  // Blank lines and lines starting with a semicolon are passed over.
  ASSERT_TRUE(ParseReleaseLog(header + "\n; comment\n" + good));
  EXPECT_EQ(ParseReleaseLog(header + good)->size(), 1u);
}

TEST(ReleaseLog, HexWords) {
  // The prefix is optional, case does not matter, and reading stops at the first character that is
  // no hex digit, so "1Fz" is still 0x1F = 31.
  for (const char* text : {"0x1F", "1f", "1Fz", "0X1f"}) EXPECT_EQ(ParseHexWord(text), 31u) << text;
  EXPECT_EQ(ParseHexWord("B969E981"), 0xB969E981u);
}

TEST(ReleaseScan, TakesTheFilesOfARelease) {
  ScratchFolder folder;
  folder.Write("lib/sym/a.asy", "Version 4\n");
  // One byte over the limit for compression; edge.lib, at 1024 bytes, is exactly on it and stays
  // uncompressed.
  folder.Write("lib/sub/big.lib", std::string(1025, 'x'));
  folder.Write("lib/sub/edge.lib", std::string(1024, 'y'));
  // From here to run.log, none may be listed: settings, a program, an empty file, a hidden file, a
  // file in a hidden folder and a log. The symbolic link made below is left out as well.
  folder.Write("Setup.INI", "[x]");
  folder.Write("AUTORUN.EXE", "x");
  folder.Write("empty.txt", "");
  folder.Write(".hidden", "x");
  folder.Write(".svn/entries", "x");
  folder.Write("run.log", "x");
  // Names that no record can carry, which every installation would refuse.
  folder.Write("at 12:30.txt", std::string(2000, 'c'));
  folder.Write("tab\there.txt", "x");
  folder.Write("line\nbreak/x.txt", "x");
  const std::string readOnly = folder.Write("ro.asc", "Version 4\n");
  chmod(readOnly.c_str(), 0444);
  std::filesystem::create_symlink(folder.PathOf("lib/sym/a.asy"), folder.PathOf("link.asy"));

  const ReleaseList list = BuildReleaseList(folder.Path(), {.compress = true});
  // The match is exact and ordered. It also shows that big.lib.gz, written beside its source by
  // this scan, is not listed, and the indexes below rely on this order.
  EXPECT_THAT(list, ElementsAre(Field(&ReleaseRecord::path, ".\\lib\\sub\\big.lib"),
                                Field(&ReleaseRecord::path, ".\\lib\\sub\\edge.lib"),
                                Field(&ReleaseRecord::path, ".\\lib\\sym\\a.asy"),
                                Field(&ReleaseRecord::path, ".\\ro.asc")));
  EXPECT_GT(list[0].compressedSize, 0);
  EXPECT_TRUE(FileExists(folder.PathOf("lib/sub/big.lib.gz")));
  EXPECT_EQ(list[1].compressedSize, 0);
  EXPECT_FALSE(FileExists(folder.PathOf("lib/sub/edge.lib.gz")));
  EXPECT_EQ(list[3].flags, geteuid() == 0 ? 0u : kReadOnlyFlag);  // Root may write anything.
  EXPECT_EQ(list[2].flags, 0u);
}

// While a large file is compressed, the ratio shown is that of the files before it.
TEST(ReleaseScan, TheCompressionRatioShownIsOfTheFilesDone) {
  ScratchFolder folder;
  folder.Write("a.lib", std::string(3000, 'a'));
  folder.Write("b.lib", std::string(3000, 'b'));
  std::vector<std::string> shown;
  const ReleaseList list = BuildReleaseList(
      folder.Path(), {.status = [&](const std::string& text) { shown.push_back(text); }, .compress = true});
  ASSERT_EQ(list.size(), 2u);
  // No ratio is shown for the first file, as nothing has been compressed yet.
  EXPECT_THAT(shown, testing::Contains("   Compressing file " + folder.PathOf("a.lib")));
  EXPECT_THAT(shown, testing::Contains(Format("Integraged compression ratio: %.1f:1\n   Compressing %s",
                                              3000.0 / list[0].compressedSize, folder.PathOf("b.lib"))));
}

// Only .\b, whose crc32 differs, and .\c, which the local list lacks, need fetching. The first
// record differs in case, flags and compressed size alone, and none of these makes it a
// discrepancy.
TEST(ReleaseList, DiscrepanciesAreByContentAndPathWithoutCase) {
  const ReleaseRecord a{.path = ".\\lib\\A.lib", .size = 5, .crc32 = 1};
  ReleaseRecord sameButFlags = a;
  sameButFlags.path = ".\\LIB\\a.LIB";
  sameButFlags.flags = 1;
  sameButFlags.compressedSize = 99;
  ReleaseRecord changed = a;
  changed.path = ".\\b";
  const ReleaseList local = {a, changed};
  changed.crc32 = 2;
  const ReleaseRecord added{.path = ".\\c", .size = 10, .compressedSize = 4};
  const ReleaseList server = {sameButFlags, changed, added};
  int64_t bytes = -1;
  const auto fetch = BuildDiscrepancyTable(local, server, bytes);
  ASSERT_EQ(fetch.size(), 2u);
  EXPECT_EQ(fetch[0]->path, ".\\b");
  EXPECT_EQ(fetch[1]->path, ".\\c");
  // A record counts with its compressed size if it has one, otherwise with its full size: 5 for
  // .\b, and 4 rather than 10 for .\c.
  EXPECT_EQ(bytes, 5 + 4);
  EXPECT_TRUE(BuildDiscrepancyTable(server, server, bytes).empty());
  // The total is set afresh by each call; the 9 from the call before does not remain.
  EXPECT_EQ(bytes, 0);
}

TEST(ReleaseList, RecordPathsStayInTheInstallation) {
  EXPECT_EQ(LocalPathOfRecord("/opt/o", ".\\lib\\sub\\x.sub"), "/opt/o/lib/sub/x.sub");
  EXPECT_EQ(LocalPathOfRecord("/opt/o", "readme.txt"), "/opt/o/readme.txt");
  // Refused are paths that climb with .. under either separator, absolute paths, drive letters,
  // empty names or components, the .update-1 folder, and line breaks.
  for (const char* path : {".\\..\\x", "..\\x", ".\\lib\\..\\..\\x", "/etc/passwd", ".\\a/../../b", "C:\\x",
                           ".\\", ".\\lib\\\\x", ".\\.update-1\\x", ".\\a\nb"}) {
    EXPECT_FALSE(LocalPathOfRecord("/opt/o", path)) << path;
  }
}

TEST(ReleaseList, UrlsOfTheServer) {
  const ReleaseRecord packed{.path = ".\\lib\\sub\\x.sub", .compressedSize = 10};
  // A nonzero compressed size selects the .gz file. Backslashes become slashes and the leading dot
  // is dropped.
  EXPECT_EQ(ReleaseFileUrl("https://h.example/o", packed), "https://h.example/o/updates/lib/sub/x.sub.gz");
  // The trailing slash of the base must not be doubled.
  EXPECT_EQ(ReleaseFileUrl("https://h.example/o/", ReleaseRecord{.path = ".\\r.txt"}),
            "https://h.example/o/updates/r.txt");
  EXPECT_EQ(ReleaseLogUrl("https://h.example"), "https://h.example/updates/release.log.gz");
  EXPECT_EQ(JoinUrl("", "./x"), "./x");
}

// An enciphered library is described by its plain text, and by its whole length.
TEST(ReleaseChecksums, AnEncipheredLibraryByItsPlainText) {
  const std::string plain = ".subckt x a b\nR1 a b 1k\n.ends\n";
  const std::string enciphered = EncipherLibrary(plain, "");
  const Checksums sums = ComputeFileChecksums(".\\lib\\sub\\x.sub", enciphered, "");
  const Checksums plainSums = ComputeChecksums(plain);
  // The size is that of the enciphered bytes as stored, while the sums come from the deciphered
  // text.
  EXPECT_EQ(sums.size, static_cast<int64_t>(enciphered.size()));
  EXPECT_EQ(sums.crc32, plainSums.crc32);
  EXPECT_EQ(sums.pairCrc, plainSums.pairCrc);
  // The name decides: under .lib the same bytes are summed as they stand, without deciphering.
  EXPECT_EQ(ComputeFileChecksums(".\\lib\\sub\\x.lib", enciphered, "").crc32, ComputeChecksums(enciphered).crc32);
}

TEST(BuildTime, FromTheCompilersTexts) {
  EXPECT_EQ(BuildTimeStamp("00:00:00", "Jan 1 1970"), 0);
  // A one-digit day may be padded with a second space, as the compiler's __DATE__ does. The time
  // gives 3600 + 2 * 60 + 3 = 3723 seconds.
  EXPECT_EQ(BuildTimeStamp("01:02:03", "Jan  2 1970"), 86400 + 3723);
  // A leap year, so the 29th lies between and the difference is two days.
  EXPECT_EQ(BuildTimeStamp("00:00:00", "Mar 1 2000") - BuildTimeStamp("00:00:00", "Feb 28 2000"), 2 * 86400);
  EXPECT_EQ(BuildTimeStamp("00:00:00", "Dec 29 2026"), 1798502400);
  // Months count from 0, case is ignored, and both short and full names are understood.
  const std::pair<const char*, int> months[] = {{"june", 5}, {"July", 6}, {"Aug", 7}, {"Sept", 8}, {"Mar", 2},
                                                {"May", 4},  {"Apr", 3},  {"Jan", 0}, {"Feb", 1}};
  for (const auto& [word, month] : months) EXPECT_EQ(MonthIndex(word), month) << word;
}

TEST(BuildTime, AnUpdateIsOfferedAfter45DaysAtMostEvery15) {
  const int64_t built = 1'000'000'000;
  const int64_t day = kDaySeconds;
  const int64_t now = built + 100 * day;
  EXPECT_FALSE(IsUpdateOfferDue(0, 0, now, now + 45 * day - 1));  // Stored times before the build count as it.
  // Both limits are exclusive: at exactly 45 days nothing is due, one second later it is.
  EXPECT_FALSE(IsUpdateOfferDue(now - 45 * day, 0, built, now));
  EXPECT_TRUE(IsUpdateOfferDue(now - 45 * day - 1, 0, built, now));
  // The 45 days have passed here, but the second time lies exactly 15 days back, which still holds
  // the offer off. One second more releases it.
  EXPECT_FALSE(IsUpdateOfferDue(now - 50 * day, now - 15 * day, built, now));
  EXPECT_TRUE(IsUpdateOfferDue(now - 50 * day, now - 15 * day - 1, built, now));
}

}  // namespace
}  // namespace orvane
