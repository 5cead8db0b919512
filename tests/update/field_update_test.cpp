#include "update/field_update.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <gmock/gmock.h>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>

#include "foundation/gzip.h"
#include "support/full_disk.h"
#include "support/interrupted_writes.h"
#include "support/loopback_server.h"
#include "support/memory_figures.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"
#include "support/tls_loopback.h"
#include "update/release_signature.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr const char* kReleasedDiodes =
    "* The standard diodes.\n.model D1N1 D(Is=1e-14 Rs=0.1 mfg=Orvane)\n.model D1N2 D(Is=2e-14 Rs=0.2 mfg=Orvane)\n";
constexpr const char* kOlderDiodes = "* The standard diodes.\n.model D1N1 D(Is=5e-14 Rs=0.5 mfg=Orvane)\n";
constexpr const char* kUsersDiode = ".model MyDiode D(Is=3e-15 mfg=Me)\n";

std::map<std::string, std::string> ReadTree(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder)] = *ReadFileBytes(entry.path());
  }
  return files;
}

class FieldUpdateTest : public testing::Test {
 protected:
  FieldUpdateTest() {
    keyFile = scratch.Write("keys/release.key", "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=\n");
    chmod(keyFile.c_str(), 0600);
    SigningKey key;
    EXPECT_TRUE(ReadSigningKey(keyFile, key));
    settings.updatePublicKey = key.publicKey;
    settings.internetConnectionType = InternetConnectionType::kDirect;
    settings.allowPlainHttpUpdates = true;

    scratch.Write("a/readme.txt", "Release two.\n");
    scratch.Write("a/lib/sub/big.lib", "* big\n" + std::string(2000, '*') + "\n");
    scratch.Write("a/lib/cmp/standard.dio", kReleasedDiodes);
    scratch.Write("a/lib/sym/new.asy", "Version 4\nSymbolType CELL\n");

    scratch.Write("b/readme.txt", "Release one.\n");
    scratch.Write("b/lib/cmp/standard.dio", std::string(kOlderDiodes) + kUsersDiode);
    scratch.Write("b/lib/sym/keep.asy", "Version 4\n");
    scratch.Write("b/lib/sub/big.lib", "* big, older\n");
  }

  std::string A() const { return scratch.PathOf("a"); }
  std::string B() const { return scratch.PathOf("b"); }

  // The server's /updates folder holds the generated tree.
  std::map<std::string, std::string> Publish() {
    UpdateTransferState progress;
    std::string publicKey;
    EXPECT_TRUE(GenerateReleaseDatabase(A(), keyFile, settings, progress, &publicKey));
    EXPECT_EQ(publicKey, settings.updatePublicKey);
    std::map<std::string, std::string> replies;
    for (const auto& [path, bytes] : ReadTree(A())) replies["/updates/" + path] = HttpResponse(200, bytes);
    return replies;
  }

  void Serve(std::map<std::string, std::string> replies) {
    server = std::make_unique<LoopbackServer>(std::move(replies));
    settings.updateSiteUrl = server->Url("");
  }

  // What the update dialog does, stage by stage.
  std::string Update(std::vector<std::string> restartArguments = {}) {
    UpdateTransferState progress;
    const FetchedReleaseList fetched = FetchReleaseList(settings, progress, B());
    if (!fetched.list) return fetched.error;
    const ReleaseList local = ScanInstallation(B(), settings);
    int64_t total = 0;
    const auto fetch = BuildDiscrepancyTable(local, *fetched.list, total);
    if (fetch.empty()) {
      if (fetched.order && !RememberReleaseOrder(B(), *fetched.order)) return "The release order was not kept.";
      return std::string(kNothingToUpdate);
    }
    progress.bytesExpected = total;
    const InstallRequest request{.installFolder = B(),
                                 .userLibraryFolder = scratch.PathOf("user/lib"),
                                 .restartArguments = std::move(restartArguments),
                                 .digests = fetched.digests,
                                 .releaseOrder = fetched.order};
    const InstallOutcome outcome = InstallUpdatedFiles(settings, request, fetch, progress);
    restartPending = outcome.restartPending;
    return outcome.error;
  }

  // The replies with `text` as the server's list and `digests` as its digests, both signed with the maker's key.
  std::map<std::string, std::string> WithSignedList(std::map<std::string, std::string> replies, const std::string& text,
                                                    const std::string& digests) {
    scratch.Write("list/release.log", text);
    EXPECT_TRUE(CompressFile(scratch.PathOf("list/release.log"), scratch.PathOf("list/release.log.gz")));
    SigningKey key;
    EXPECT_TRUE(ReadSigningKey(keyFile, key));
    replies["/updates/release.log.gz"] = HttpResponse(200, scratch.Read("list/release.log.gz"));
    replies["/updates/release.log.sig"] = HttpResponse(200, SignText(text + digests, key));
    replies["/updates/release.digests"] = HttpResponse(200, digests);
    return replies;
  }

  std::map<std::string, std::string> ReleasedFiles() const {
    std::map<std::string, std::string> files = ReadTree(A());
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("release.") || file.first.ends_with(".gz"); });
    return files;
  }

  ScratchFolder scratch;
  RecordedMessages messages;
  std::string keyFile;
  Settings settings;
  std::unique_ptr<LoopbackServer> server;
  bool restartPending = false;
};

TEST_F(FieldUpdateTest, AnAlteredCopyBecomesTheReleaseAndKeepsTheUsersModels) {
  Serve(Publish());
  ASSERT_EQ(Update(), "");
  std::map<std::string, std::string> installed = ReadTree(B());
  EXPECT_EQ(installed.erase("lib/sym/keep.asy"), 1u);        // Not in the release: left alone.
  EXPECT_EQ(installed.erase("lib/cmp/standard.dio.bak"), 1u);  // The user's library as it was.
  EXPECT_EQ(installed.erase(".release-order"), 1u);            // The newest release it took.
  EXPECT_EQ(installed, ReleasedFiles());

  // The user's diode lives on beside the released ones, in the copy that the program reads first.
  const std::string own = scratch.Read("user/lib/cmp/standard.dio");
  EXPECT_THAT(own, HasSubstr("MyDiode"));
  EXPECT_THAT(own, HasSubstr(".model D1N2 D(Is=2e-14"));
  EXPECT_THAT(own, HasSubstr(".model D1N1 D(Is=1e-14"));
  EXPECT_FALSE(fs::exists(scratch.PathOf("user/lib/cmp/standard.dio.bak")));

  EXPECT_EQ(Update(), kNothingToUpdate);
  EXPECT_THAT(messages.texts, IsEmpty());
  for (const auto& entry : fs::directory_iterator(B())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(!name.starts_with(".") || name == ".release-order") << name;  // No download is left behind.
  }
}

TEST_F(FieldUpdateTest, ABadFileLeavesEveryInstalledFileAsItWas) {
  const std::map<std::string, std::string> published = Publish();
  const std::string header = std::string(kReleaseLogVersionLine) + "\n# test\n";
  const auto signedWith = [&](const std::string& text, const std::string& digests) {
    return WithSignedList(published, text, digests);
  };
  const auto signedList = [&](const std::string& records) { return signedWith(header + records, ""); };
  // The checksums fit, but the file is not the one that the maker signed.
  std::string otherDigests = scratch.Read("a/release.digests");
  const size_t readmeLine = otherDigests.find(" .\\readme.txt");
  ASSERT_NE(readmeLine, std::string::npos);
  otherDigests.replace(readmeLine - 64, 64, std::string(64, '0'));
  const std::string line = "       12         0 00000000 00000000 00000000 00000000     0 ";
  const auto withReply = [&](const std::string& target, const std::string& reply) {
    std::map<std::string, std::string> replies = published;
    replies.at(target) = reply;
    return replies;
  };
  const std::string readme = "/updates/readme.txt";
  const std::string big = "/updates/lib/sub/big.lib.gz";
  struct Case {
    const char* name;
    std::map<std::string, std::string> replies;
    const char* error;
    rlim_t diskLimit = 0;
  };
  const Case cases[] = {
      {"corrupt body", withReply(big, HttpResponse(200, "not gzip at all, but long enough to be read")),
       "Error transferring file"},
      {"other content", withReply(readme, HttpResponse(200, "Release 2!!!\n")), "Error transferring file"},
      {"cut short", withReply(big, HttpResponse(200, "\x1f\x8b\x08", 30)), "Error receiving file"},
      {"missing", withReply(readme, HttpResponse(404, "gone")), "Error receiving file"},
      {"other digest", signedWith(scratch.Read("a/release.log"), otherDigests), "Error transferring file"},
      {"parent folder", signedList(line + ".\\..\\x\n"), "outside the installation"},
      {"absolute path", signedList(line + "/tmp/x\n"), "outside the installation"},
      {"full disk", published, "Disk full?", 600},
  };
  const std::map<std::string, std::string> before = ReadTree(B());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.replies);
    std::optional<FullDisk> full;
    if (c.diskLimit) full.emplace(c.diskLimit);
    EXPECT_THAT(Update(), HasSubstr(c.error));
    full.reset();
    EXPECT_EQ(ReadTree(B()), before);
    EXPECT_FALSE(fs::exists(scratch.PathOf("x")));
  }
}

// Every file arrived whole, but one can't go into its place: those put in place before it go back.
TEST_F(FieldUpdateTest, AFileThatCannotGoInPlacePutsBackTheOnesBeforeIt) {
  scratch.Write("a/lib/new/x.lib", "* x\n");
  scratch.Write("b/lib/new", "A file where the release has a folder.\n");
  Serve(Publish());
  const std::map<std::string, std::string> before = ReadTree(B());
  EXPECT_THAT(Update(), HasSubstr("Trouble installing file"));
  std::map<std::string, std::string> after = ReadTree(B());
  EXPECT_EQ(after.extract("lib/cmp/standard.dio.bak").mapped(), before.at("lib/cmp/standard.dio"));  // The merge's.
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(scratch.PathOf("user/lib/cmp/standard.dio")));
}

TEST_F(FieldUpdateTest, OnlyASignedListFromAnAllowedServerIsTaken) {
  std::map<std::string, std::string> replies = Publish();
  Serve(replies);
  const Settings good = settings;

  settings.updatePublicKey = "jsZeN0IIRZnn867YuHUm6V7yHMf2gQqcce+t+6okKsE=";
  EXPECT_THAT(Update(), HasSubstr("is not signed with the key"));
  settings = good;
  settings.allowPlainHttpUpdates = false;
  EXPECT_THAT(Update(), HasSubstr("only over https"));
  settings = good;
  settings.updateSiteUrl = "";
  EXPECT_THAT(Update(), HasSubstr("No update server is set. Give its address as \"Brennick Site\""));  // Its label.

  replies.erase("/updates/release.log.sig");
  Serve(replies);
  EXPECT_THAT(Update(), HasSubstr("is not signed with the key"));
  replies["/updates/release.log.gz"] = HttpResponse(200, "<html><title>404 Not Found</title>");
  Serve(replies);
  EXPECT_EQ(Update(), "Missing release information.");
  EXPECT_THAT(messages.texts, testing::Contains(HasSubstr("Trouble parsing")));

  EXPECT_EQ(ReadTree(B()).at("readme.txt"), "Release one.\n");
}

// Over https, as updates go unless plain http is allowed: a file that the server moves to a plain http address is
// not fetched from there, and nothing is installed; in its place the same update goes through.
TEST_F(FieldUpdateTest, OverHttpsAFileMovedToPlainHttpIsRefused) {
  const TrustedLoopbackCertificate trusted;
  settings.allowPlainHttpUpdates = false;
  const std::map<std::string, std::string> published = Publish();
  const LoopbackServer plain(published);
  std::map<std::string, std::string> moved = published;
  moved.at("/updates/readme.txt") = HttpRedirect(302, plain.Url("/updates/readme.txt"));
  const auto updateOverHttps = [this](const std::map<std::string, std::string>& replies) {
    const LoopbackServer secure(replies, {}, TlsLoopbackLayer());
    settings.updateSiteUrl = secure.Url("");
    return Update();
  };
  const std::map<std::string, std::string> before = ReadTree(B());
  EXPECT_THAT(updateOverHttps(moved), HasSubstr("Error receiving file \".\\readme.txt\""));
  EXPECT_EQ(ReadTree(B()), before);
  EXPECT_EQ(updateOverHttps(published), "");
  EXPECT_EQ(ReadTree(B()).at("readme.txt"), "Release two.\n");
}

// The signed list carries its order: an installation takes no release older than the one it has, and a release of
// the same order still mends what differs from it.
TEST_F(FieldUpdateTest, AnOlderReleaseIsNeverPutBack) {
  const std::map<std::string, std::string> first = Publish();
  const std::optional<ReleaseOrder> firstOrder = ReleaseOrderOf(scratch.Read("a/release.log"));
  ASSERT_TRUE(firstOrder);
  // The first release as a server made it before lists had an order.
  std::string unorderedLog = scratch.Read("a/release.log");
  const size_t notice = unorderedLog.find('\n') + 1;
  unorderedLog.replace(notice, unorderedLog.find('\n', notice) - notice, "# An older notice.");
  const std::map<std::string, std::string> unordered =
      WithSignedList(first, unorderedLog, scratch.Read("a/release.digests"));
  scratch.Write("a/readme.txt", "Release three.\n");
  const std::map<std::string, std::string> second = Publish();
  const std::optional<ReleaseOrder> secondOrder = ReleaseOrderOf(scratch.Read("a/release.log"));
  ASSERT_GT(secondOrder, firstOrder);  // Even when both were made within the same second.

  // A list without an order is taken while the installation has taken none with one.
  Serve(unordered);
  ASSERT_EQ(Update(), "");
  EXPECT_EQ(scratch.Read("b/readme.txt"), "Release two.\n");
  EXPECT_EQ(InstalledReleaseOrder(B()), std::nullopt);
  Serve(second);
  ASSERT_EQ(Update(), "");
  EXPECT_EQ(scratch.Read("b/readme.txt"), "Release three.\n");
  EXPECT_EQ(InstalledReleaseOrder(B()), secondOrder);

  // Signed with the right key, but older: refused, and nothing changes.
  const std::map<std::string, std::string> before = ReadTree(B());
  for (const auto& older : {first, unordered}) {
    Serve(older);
    EXPECT_THAT(Update(), HasSubstr(Format("older than release %d that is installed", *secondOrder)));
    EXPECT_EQ(ReadTree(B()), before);
  }

  // The same release mends a damaged file, and says there is nothing to do only when nothing differs.
  scratch.Write("b/readme.txt", "Damaged.\n");
  Serve(second);
  EXPECT_EQ(Update(), "");
  EXPECT_EQ(scratch.Read("b/readme.txt"), "Release three.\n");
  EXPECT_EQ(Update(), kNothingToUpdate);
}

// Orders come from the clock: one more than a century past it could have no release after it. The maker's next
// release refuses to follow it, and an installation refuses to take it; one that took it before is not held by it.
TEST_F(FieldUpdateTest, AReleaseOrderNeverLocksOutTheReleasesAfterIt) {
  const std::map<std::string, std::string> published = Publish();
  const std::string log = scratch.Read("a/release.log");
  const size_t notice = log.find('\n') + 1;
  const auto withOrder = [&](int64_t order) {
    return log.substr(0, notice) + Format("# Orvane release %d: forged.", order) + log.substr(log.find('\n', notice));
  };
  const int64_t now = std::time(nullptr);
  UpdateTransferState progress;
  for (const int64_t farOff : {std::numeric_limits<int64_t>::max(), now + kFarthestOrderLead + 60}) {
    scratch.Write("a/release.log", withOrder(farOff));
    const std::map<std::string, std::string> before = ReadTree(A());
    EXPECT_THAT(GenerateReleaseDatabase(A(), keyFile, settings, progress).Message(),
                HasSubstr(Format("has the order %d, more than a century past this computer's clock", farOff)));
    EXPECT_EQ(ReadTree(A()), before);
  }
  const int64_t ahead = now + kFarthestOrderLead / 2;  // A clock set wrong, but a release can still follow.
  scratch.Write("a/release.log", withOrder(ahead));
  ASSERT_TRUE(GenerateReleaseDatabase(A(), keyFile, settings, progress));
  EXPECT_EQ(ReleaseOrderOf(scratch.Read("a/release.log")), ahead + 1);

  Serve(WithSignedList(published, withOrder(std::numeric_limits<int64_t>::max()), scratch.Read("a/release.digests")));
  const std::map<std::string, std::string> installed = ReadTree(B());
  EXPECT_THAT(Update(), HasSubstr(Format("offers release %d, more than a century past this computer's clock",
                                         std::numeric_limits<int64_t>::max())));
  EXPECT_EQ(ReadTree(B()), installed);
  scratch.Write("b/.release-order", Format("%d\n", std::numeric_limits<int64_t>::max()));  // By an earlier version.
  Serve(published);
  EXPECT_EQ(Update(), "");
  EXPECT_EQ(InstalledReleaseOrder(B()), ReleaseOrderOf(log));
}

// An installation that can't keep the order of what it takes could later be taken back to an older release: the
// update fails, and its files go back.
TEST_F(FieldUpdateTest, AnUpdateThatCantKeepItsOrderChangesNothing) {
  Serve(Publish());
  fs::create_directory(scratch.PathOf("b/.release-order"));
  const std::map<std::string, std::string> before = ReadTree(B());
  EXPECT_THAT(Update(), HasSubstr(".release-order"));
  std::map<std::string, std::string> after = ReadTree(B());
  after.erase("lib/cmp/standard.dio.bak");  // The merge's backup holds the library as it was.
  EXPECT_EQ(after, before);
}

// A link planted in the installation leads no file out of it: a folder's way is checked after its links are
// resolved, and a file replaces a link at its own name instead of writing through it.
TEST_F(FieldUpdateTest, NothingIsWrittenThroughALinkInTheInstallation) {
  scratch.Write("a/lib/plant/x.txt", "Planted.\n");
  scratch.Write("a/lib/alias/y.txt", "Through a link that stays inside.\n");
  scratch.Write("a/notes.txt", "Released notes.\n");
  Serve(Publish());
  const std::string victim = scratch.Write("outside/victim.txt", "The user's own.\n");
  fs::create_directory_symlink(scratch.PathOf("outside"), scratch.PathOf("b/lib/plant"));
  fs::create_directory_symlink("sub", scratch.PathOf("b/lib/alias"));
  fs::create_symlink(victim, scratch.PathOf("b/notes.txt"));
  fs::create_symlink(victim, scratch.PathOf("b/lib/cmp/standard.dio.bak"));
  const std::map<std::string, std::string> outside = ReadTree(scratch.PathOf("outside"));

  EXPECT_THAT(Update(), HasSubstr("outside the installation: \".\\lib\\plant\\x.txt\""));
  EXPECT_EQ(ReadTree(scratch.PathOf("outside")), outside);
  EXPECT_EQ(scratch.Read("b/readme.txt"), "Release one.\n");

  fs::remove(scratch.PathOf("b/lib/plant"));
  ASSERT_EQ(Update(), "");
  EXPECT_EQ(ReadTree(scratch.PathOf("outside")), outside);
  EXPECT_EQ(scratch.Read("b/lib/sub/y.txt"), "Through a link that stays inside.\n");
  for (const char* path : {"b/notes.txt", "b/lib/cmp/standard.dio.bak"}) {
    EXPECT_FALSE(fs::is_symlink(scratch.PathOf(path))) << path;
  }
  EXPECT_EQ(scratch.Read("b/notes.txt"), "Released notes.\n");
  EXPECT_THAT(scratch.Read("b/lib/cmp/standard.dio.bak"), HasSubstr("MyDiode"));
}

// Runs `act` once the request for `target` has come, before it is answered.
class Tripwire : public LoopbackConnection {
 public:
  Tripwire(int socket, std::string target, std::function<void()> act)
      : LoopbackConnection(socket), target_("GET " + std::move(target) + " "), act_(std::move(act)) {}
  bool ReadByte(char& c) override {
    if (!LoopbackConnection::ReadByte(c)) return false;
    request_ += c;
    if (request_.ends_with("\r\n\r\n") && request_.starts_with(target_)) act_();
    return true;
  }

 private:
  std::string target_;
  std::function<void()> act_;
  std::string request_;
};

// The folders' way is checked before the downloads, and a link may be put on it while they last: what the merge
// reads and backs up of the installed library, and what goes into place, goes through its folder as it is then.
TEST_F(FieldUpdateTest, ALinkPutOnTheWayDuringTheDownloadsLeadsNothingOut) {
  const std::string folder = scratch.PathOf("b/lib/cmp");
  const std::string elsewhere = scratch.PathOf("outside/cmp");
  const auto plant = [&] {
    fs::create_directories(scratch.PathOf("outside"));
    fs::rename(folder, elsewhere);
    fs::create_directory_symlink(elsewhere, folder);
  };
  LoopbackLayer layer;
  layer.open = [&](int socket) { return std::make_unique<Tripwire>(socket, "/updates/readme.txt", plant); };
  server = std::make_unique<LoopbackServer>(Publish(), std::map<std::string, Flood>{}, layer);
  settings.updateSiteUrl = server->Url("");
  const std::map<std::string, std::string> before = ReadTree(B());
  EXPECT_THAT(Update(), HasSubstr("outside the installation: \".\\lib\\cmp\\standard.dio\""));
  EXPECT_EQ(ReadTree(scratch.PathOf("outside")),
            (std::map<std::string, std::string>{{"cmp/standard.dio", before.at("lib/cmp/standard.dio")}}));
  fs::remove(folder);
  fs::rename(elsewhere, folder);
  EXPECT_EQ(ReadTree(B()), before);
}

// A hostile server's answer can't fill the memory or the disk: a body stops as soon as it passes its record, and an
// archive as soon as it unpacks to more.
TEST_F(FieldUpdateTest, AServerGetsNoMoreInThanTheReleaseLists) {
  const std::map<std::string, std::string> published = Publish();
  const int64_t flood = 600'000'000;
  for (const bool announced : {false, true}) {
    SCOPED_TRACE(announced ? "announced" : "unannounced");
    server = std::make_unique<LoopbackServer>(
        published, std::map<std::string, Flood>{{"/updates/readme.txt", {flood, announced}}});
    settings.updateSiteUrl = server->Url("");
    const int64_t before = MemoryFigure("VmRSS");
    const bool measured = ResetPeakMemory();
    EXPECT_THAT(Update(), HasSubstr("The server sent more than the 13 bytes that the release lists"));
    EXPECT_LT(server->FloodBytesSent(), 32 << 20);
    if (measured) {
      EXPECT_LT(MemoryFigure("VmHWM") - before, 32 << 10) << "kB";
    }
  }

  // Zeros pack well: the archive is small, and unpacks to far more than the record's 2,007 bytes.
  std::string bomb;
  {
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string zeros(1 << 20, '\0');
    std::string out(1 << 16, '\0');
    for (int i = 0; i <= 96; ++i) {
      stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
      stream.avail_in = i < 96 ? static_cast<uInt>(zeros.size()) : 0;
      do {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, i < 96 ? Z_NO_FLUSH : Z_FINISH);
        bomb.append(out.data(), out.size() - stream.avail_out);
      } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
  }
  std::map<std::string, std::string> replies = published;
  const std::string log = scratch.Read("a/release.log");
  replies["/updates/lib/sub/big.lib.gz"] = HttpResponse(200, bomb);
  const size_t line = log.find(".\\lib\\sub\\big.lib");
  ASSERT_NE(line, std::string::npos);
  // The record allows the archive's size, so that only its contents are too large.
  std::string record = log.substr(log.rfind('\n', line) + 1, line - log.rfind('\n', line) - 1);
  const std::string compressed = Format("%9d", bomb.size());
  record.replace(10, 9, compressed);
  std::string forged = log;
  forged.replace(log.rfind('\n', line) + 1, record.size(), record);
  replies = WithSignedList(replies, forged, scratch.Read("a/release.digests"));
  const std::map<std::string, std::string> before = ReadTree(B());
  {
    const FullDisk disk(32 << 20);  // Far above what the release needs, far below what the archive unpacks to.
    Serve(replies);
    EXPECT_THAT(Update(), HasSubstr("unpacks to more than 2007 bytes"));
  }
  EXPECT_EQ(ReadTree(B()), before);
}

// The list is the first thing that a server sends, before anything is known of it: a flood of it goes to the disk
// within its bound, and a list of its largest size is held once, and read only once its signature holds.
TEST_F(FieldUpdateTest, AListIsReadOnlyOnceItsSignatureHolds) {
  const std::map<std::string, std::string> published = Publish();
  const auto peakOf = [&](const std::string& expected) {
    const int64_t before = MemoryFigure("VmRSS");
    const bool measured = ResetPeakMemory();
    EXPECT_THAT(Update(), HasSubstr(expected));
    return measured ? MemoryFigure("VmHWM") - before : 0;
  };
  for (const bool announced : {false, true}) {
    server = std::make_unique<LoopbackServer>(
        published, std::map<std::string, Flood>{{"/updates/release.log.gz", {600'000'000, announced}}});
    settings.updateSiteUrl = server->Url("");
    EXPECT_LT(peakOf("The update server sent more than 67108864 bytes as"), 32 << 10) << "kB";
  }

  std::map<std::string, std::string> replies = published;
  {
    std::string list = scratch.Read("a/release.log");
    const std::string line = list.substr(list.rfind('\n', list.size() - 2) + 1);
    while (list.size() + line.size() < (63 << 20)) list += line;
    replies = WithSignedList(replies, list, scratch.Read("a/release.digests"));
  }
  SigningKey other;
  const std::string otherKey = scratch.Write("keys/other.key", "ICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA=\n");
  chmod(otherKey.c_str(), 0600);
  ASSERT_TRUE(ReadSigningKey(otherKey, other));
  replies["/updates/release.log.sig"] = HttpResponse(200, SignText("Another list.", other));
  Serve(replies);
  EXPECT_LT(peakOf("is not signed with the key"), 96 << 10) << "kB";
  EXPECT_EQ(ReadTree(B()).at("readme.txt"), "Release one.\n");
}

TEST_F(FieldUpdateTest, GenerationNeedsAKeyOfTheOwnersAlone) {
  UpdateTransferState progress;
  EXPECT_FALSE(GenerateReleaseDatabase(A(), "", settings, progress));
  chmod(keyFile.c_str(), 0644);
  EXPECT_THAT(GenerateReleaseDatabase(A(), keyFile, settings, progress).Message(), HasSubstr("may be read by others"));
  const std::string inside = scratch.Write("a/secret.key", "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=");
  chmod(inside.c_str(), 0600);
  EXPECT_THAT(GenerateReleaseDatabase(A(), inside, settings, progress).Message(), HasSubstr("is published"));

  // The same key by other names: through a link to the folder, through a link to the key, and as a hard link.
  fs::create_directory_symlink(A(), scratch.PathOf("alias"));
  fs::create_symlink(inside, scratch.PathOf("link.key"));
  const std::string hidden = scratch.Write("a/bin/inside.key", scratch.Read("a/secret.key"));
  chmod(hidden.c_str(), 0600);
  fs::remove(inside);
  fs::create_hard_link(hidden, scratch.PathOf("hard.key"));
  scratch.Write("a/secret.key", scratch.Read("a/bin/inside.key"));
  chmod(inside.c_str(), 0600);
  for (const char* key : {"alias/secret.key", "link.key"}) {
    EXPECT_THAT(GenerateReleaseDatabase(A(), scratch.PathOf(key), settings, progress).Message(),
                HasSubstr("is published"))
        << key;
  }
  EXPECT_THAT(GenerateReleaseDatabase(A(), scratch.PathOf("hard.key"), settings, progress).Message(),
              HasSubstr("is the file \".\\bin\\inside.key\" of the folder that is published"));
  EXPECT_FALSE(fs::exists(scratch.PathOf("a/release.log")));
  EXPECT_FALSE(fs::exists(scratch.PathOf("a/lib/sub/big.lib.gz")));
}

// A build tree links its documents and libraries from elsewhere: a release leaves links out, and writes nothing
// where they lead.
TEST_F(FieldUpdateTest, AReleaseStaysInsideItsFolder) {
  scratch.Write("elsewhere/docs/manual.txt", std::string(3000, 'm'));
  const std::string victim = scratch.Write("elsewhere/victim.gz", "The user's own.\n");
  fs::create_directory_symlink(scratch.PathOf("elsewhere/docs"), scratch.PathOf("a/docs"));
  fs::create_symlink(scratch.PathOf("elsewhere/docs/manual.txt"), scratch.PathOf("a/manual.txt"));
  fs::create_symlink(victim, scratch.PathOf("a/lib/sub/big.lib.gz"));  // Where the release puts its archive.
  const std::map<std::string, std::string> before = ReadTree(scratch.PathOf("elsewhere"));
  const std::map<std::string, std::string> published = Publish();
  EXPECT_EQ(ReadTree(scratch.PathOf("elsewhere")), before);
  const std::string log = scratch.Read("a/release.log");
  EXPECT_THAT(log, Not(HasSubstr("manual.txt")));
  EXPECT_THAT(log, HasSubstr(".\\lib\\sub\\big.lib\n"));
  EXPECT_FALSE(fs::is_symlink(scratch.PathOf("a/lib/sub/big.lib.gz")));
  EXPECT_EQ(published.count("/updates/docs/manual.txt.gz"), 0u);
}

// What a release writes in place of a link or of a second name of another file is a file of its own, made as any
// new file is: it takes nothing of the file it replaced, such as the owner's alone mode of a key.
TEST_F(FieldUpdateTest, AReleaseFileInPlaceOfALinkIsMadeAsANewOne) {
  const std::string secret = scratch.Write("keys/copy.key", scratch.Read("keys/release.key"));
  chmod(secret.c_str(), 0600);
  fs::create_symlink(secret, scratch.PathOf("a/release.log.sig"));
  fs::create_hard_link(secret, scratch.PathOf("a/release.digests"));
  fs::create_hard_link(secret, scratch.PathOf("a/lib/sub/big.lib.gz"));
  const mode_t mask = umask(022);
  Publish();
  umask(mask);
  for (const char* name : {"release.log", "release.log.gz", "release.log.sig", "release.digests", "lib/sub/big.lib.gz"}) {
    struct stat status {};
    ASSERT_EQ(lstat(scratch.PathOf(std::string("a/") + name).c_str(), &status), 0) << name;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
    EXPECT_EQ(status.st_mode & 07777, 0644u) << name;
  }
  struct stat key {};
  ASSERT_EQ(stat(secret.c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 07777, 0600u);
  EXPECT_EQ(key.st_nlink, 1u);
  EXPECT_EQ(scratch.Read("keys/copy.key"), scratch.Read("keys/release.key"));
}

// Also in a folder where this one writes nothing.
TEST_F(FieldUpdateTest, AGenerationClearsAwayWhatAKilledOneLeft) {
  const std::string left = scratch.Write("a/lib/sym/" + AbandonedTemporaryName(), "half a compressed file");
  Publish();
  EXPECT_FALSE(fs::exists(left));
}

TEST_F(FieldUpdateTest, ACanceledGenerationWritesNothing) {
  UpdateTransferState progress;
  progress.canceled = true;
  EXPECT_EQ(GenerateReleaseDatabase(A(), keyFile, settings, progress).Message(), "Canceled by request");
  EXPECT_FALSE(fs::exists(scratch.PathOf("a/release.log")));
  EXPECT_FALSE(fs::exists(scratch.PathOf("a/lib/sub/big.lib.gz")));
}

TEST_F(FieldUpdateTest, AnUnwritableReleaseLogIsReported) {
  const std::string folder = scratch.PathOf("a/release.log");
  fs::create_directories(folder);  // A folder where the file should go.
  UpdateTransferState progress;
  EXPECT_THAT(GenerateReleaseDatabase(A(), keyFile, settings, progress).Message(), HasSubstr("release.log"));
}

// The new executable waits beside the old one, and the helper is started to swap them once this process is gone.
TEST_F(FieldUpdateTest, TheExecutableIsHandedToTheHelper) {
  scratch.Write("a/zorb3", "#!/bin/sh\necho new\n");
  scratch.Write("b/zorb3", "#!/bin/sh\necho old\n");
  const std::string helper =
      scratch.Write("b/trundle", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/../helper.out\"\n");
  chmod(helper.c_str(), 0755);
  scratch.Write("a/trundle", ReadTree(B()).at("trundle"));
  Serve(Publish());

  ASSERT_EQ(Update({"one.asc", "two words.cir"}), "");
  EXPECT_TRUE(restartPending);
  EXPECT_EQ(scratch.Read("b/zorb3.new"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(scratch.Read("b/zorb3"), "#!/bin/sh\necho old\n");
  struct stat status {};
  ASSERT_EQ(stat(scratch.PathOf("b/zorb3.new").c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR);
  for (int i = 0; i < 200 && !fs::exists(scratch.PathOf("helper.out")); ++i) usleep(20000);
  const std::string expected =
      Format("%s\n%s\n-wait\n%d\n-cd\n%s\n--\none.asc\ntwo words.cir\n", scratch.PathOf("b/zorb3.new"),
             scratch.PathOf("b/zorb3"), getpid(), fs::current_path().string());
  for (int i = 0; i < 100 && scratch.Read("helper.out") != expected; ++i) usleep(20000);
  EXPECT_EQ(scratch.Read("helper.out"), expected);

  RemoveFile(helper);
  restartPending = false;
  scratch.Write("a/zorb3", "#!/bin/sh\necho newer\n");
  Serve(Publish());
  EXPECT_THAT(Update(), HasSubstr("Trouble updating the Orvane IV executable"));
  EXPECT_FALSE(restartPending);
}

}  // namespace
}  // namespace orvane
