/*
 * Fetches libraries and other files over HTTP from loopback servers in the test's own process,
 * both through the cards of a deck and by direct calls. A deck is written to the scratch folder
 * and simulated there, and downloads land beside it, so the tests compare the result of the run,
 * the files in that folder and the recorded messages. The later tests put up servers of their own
 * for large bodies, redirects and TLS.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "engine/output/engine_listener.h"
#include "launch/run_launch.h"
#include "network/http_fetch.h"
#include "support/loopback_server.h"
#include "support/memory_figures.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"
#include "support/tls_loopback.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Both versions define the same subcircuit, so a deck runs with either; the 4 or 8 ohms tell which
// one is in the folder.
constexpr const char* kLibrary = ".subckt load a\nR1 a 0 4\n.ends\n";
constexpr const char* kOlderLibrary = ".subckt load a\nR1 a 0 8\n.ends\n";

class DownloadTest : public testing::Test {
 protected:
  DownloadTest() { settings.internetConnectionType = InternetConnectionType::kDirect; }

  // The deck uses the subcircuit load without defining it, so the run succeeds just when the card
  // brings in a usable library, fetched or local.
  RunResult Run(const std::string& card) {
    EngineGuiFlags noWindow;
    const std::string deck = "* title\nI1 0 a 1\nX1 a load\n" + card + "\n.op\n.end\n";
    return LaunchSimulation(MakeRunRequest(folder.Write("deck.cir", deck), settings), noWindow);
  }

  // The full address among the keys is what a client asks of a proxy. The cut reply sends 7 bytes
  // where 100 are announced, and the soft one is an error page under status 200.
  LoopbackServer server{{
      {"/good/x.lib", HttpResponse(200, kLibrary)},
      {"http://elsewhere.invalid/x.lib", HttpResponse(200, kLibrary)},
      {"/cut/x.lib", HttpResponse(200, ".subckt", 100)},
      {"/page/x.lib", HttpResponse(200, "<html>\n<p>Sign in")},
      {"/soft/x.lib", HttpResponse(200, "<!doctype html public>\n<head>\n<TITLE>404 NOT FOUND</TITLE>")},
      {"/deck.cir", HttpResponse(200, "* another deck")},
      {"/sheet.pdf", HttpResponse(200, "%PDF-1.4")},
  }};
  ScratchFolder folder;
  RecordedMessages messages;
  Settings settings;
};

TEST_F(DownloadTest, ALibraryIsFetchedStoredAndUsed) {
  folder.Write("x.lib", kOlderLibrary);
  // Capitals and backslashes are accepted in the address; the log line checked below has it in the
  // usual form.
  const RunResult result = Run(".lib HTTP:\\\\" + server.Host() + "\\good\\x.lib");
  ASSERT_TRUE(result.ok) << result.errorText;
  EXPECT_EQ(folder.Read("x.lib"), kLibrary);
  EXPECT_THAT(folder.Read("deck.log"), HasSubstr("http transferring " + server.Url("/good/x.lib")));
}

TEST_F(DownloadTest, ABadReplyNeverTouchesTheOlderFile) {
  // An empty error marks the case that must succeed; as a substring it matches whatever text there
  // is. The other three fail even though an older x.lib lies in the folder.
  const std::pair<const char*, const char*> cases[] = {
      {"/missing/x.lib", "Could not open library"},
      {"/soft/x.lib", "Could not open library"},
      {"/page/x.lib", "is in HTML, not plain ASCII text."},
      {"/cut/x.lib", ""},  // The older file serves.
  };
  folder.Write("x.lib", kOlderLibrary);
  for (const auto& [path, error] : cases) {
    const RunResult result = Run(".lib " + server.Url(path));
    EXPECT_EQ(result.ok, *error == 0) << path;
    EXPECT_THAT(result.errorText, HasSubstr(error)) << path;
    EXPECT_EQ(folder.Read("x.lib"), kOlderLibrary) << path;
  }
  EXPECT_THAT(messages.texts, ElementsAre(HasSubstr("Could not read web file")));
}

TEST_F(DownloadTest, FerretFetchesAnythingButTheNetlistItself) {
  folder.Write("x.lib", kLibrary);
  // The local library supplies the subcircuit, so the fetched file needs no netlist text. The same
  // file named by .lib ends the run.
  EXPECT_TRUE(Run(".lib x.lib\n.ferret " + server.Url("/sheet.pdf")).ok);
  EXPECT_EQ(folder.Read("sheet.pdf"), "%PDF-1.4");
  EXPECT_THAT(Run(".lib " + server.Url("/sheet.pdf")).errorText, HasSubstr("Aborting simulation"));

  // The download would be stored as deck.cir, the name of the deck being run.
  EXPECT_FALSE(Run(".lib x.lib\n.ferret " + server.Url("/deck.cir")).ok);
  EXPECT_THAT(folder.Read("deck.cir"), HasSubstr("* title"));
}

TEST_F(DownloadTest, TheProxyOfTheSettingsIsUsed) {
  settings.internetConnectionType = InternetConnectionType::kProxy;
  settings.proxyServer = server.Host();
  // Names under .invalid resolve nowhere, so the body can have come just through the proxy.
  EXPECT_EQ(HttpGet("http://elsewhere.invalid/x.lib", settings).body, kLibrary);
}

TEST_F(DownloadTest, FailuresAreReportedAsFailures) {
  // The temporary server is gone at the end of this statement, which leaves an address where
  // nothing listens.
  const std::string closedPort = LoopbackServer({}).Url("/x.lib");
  EXPECT_FALSE(HttpGetFile(closedPort, folder.PathOf("x.lib"), settings).complete);
  EXPECT_FALSE(HttpGetFile(server.Url("/good/x.lib"), folder.PathOf("no/folder/x.lib"), settings).complete);
  EXPECT_THAT(messages.texts,
              ElementsAre(HasSubstr("Could not access web file"), HasSubstr("Could not open tranferred file")));
}

// The page of an error that is larger than what the transfer holds unread: its status comes at once, not after the
// silence limit of 30 s.
TEST_F(DownloadTest, ALargeErrorPageEndsTheTransferAtOnce) {
  // The body is 2 MiB. The limit of 10 s below lies well under the silence limit, so a transfer
  // that stalls on the unread rest fails the test.
  const LoopbackServer pages{{{"/x.lib", HttpResponse(404, std::string(2 << 20, 'e'))}}};
  const auto start = std::chrono::steady_clock::now();
  const HttpReply reply = HttpGet(pages.Url("/x.lib"), settings);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(reply.complete);
  EXPECT_EQ(reply.errorStatus, 404);
  EXPECT_THAT(messages.texts, testing::IsEmpty());
}

// More than any library is refused at the bound, announced or not: the run goes on with the older copy, and neither
// the memory nor the folder keeps any of what came.
TEST_F(DownloadTest, AHugeLibraryIsRefusedAtTheBound) {
  folder.Write("x.lib", kOlderLibrary);
  // This run leaves behind the files that a run makes, so that the listing taken next differs from
  // later ones just by what a download leaves.
  ASSERT_TRUE(Run(".lib x.lib").ok);
  const auto files = [this] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      names.insert(entry.path().filename());
    }
    return names;
  };
  const std::set<std::string> before = files();
  for (const bool announced : {false, true}) {
    SCOPED_TRACE(announced ? "announced" : "unannounced");
    const LoopbackServer floods({}, {{"/x.lib", {600'000'000, announced}}});
    const int64_t memory = MemoryFigure("VmRSS");
    // The peak is reset after the present use is read, so their difference is the growth during
    // the run. Where it can't be reset, the memory goes unchecked.
    const bool measured = ResetPeakMemory();
    const RunResult result = Run(".lib " + floods.Url("/x.lib"));
    EXPECT_TRUE(result.ok) << result.errorText;
    // The server may have sent more than was read, as sockets buffer data; 32 MiB are allowed for
    // that.
    EXPECT_LT(floods.FloodBytesSent(), kLargestLibraryBytes + (32 << 20));
    if (measured) {
      // The figures are in kB, so 32 << 10 is 32 MiB, half of the 64 MB bound: the body can't have
      // been held whole.
      EXPECT_LT(MemoryFigure("VmHWM") - memory, 32 << 10) << "kB";
    }
    EXPECT_TRUE(folder.Read("x.lib") == kOlderLibrary) << "The older copy was replaced.";
    EXPECT_EQ(files(), before);
    EXPECT_THAT(messages.texts, ElementsAre("The server sent more than 64.0 MB as \"" + floods.Url("/x.lib") +
                                            "\": the download is refused."));
    // Cleared so that the second pass finds just its own message.
    messages.texts.clear();
  }
}

// A redirect goes on at once, however large its own body, to wherever it may lead; one that may not be followed, or
// one too many, ends the transfer with its status.
TEST_F(DownloadTest, RedirectsAreFollowedAtOnce) {
  // A server apart from the one that redirects, so following the first path means changing to
  // another port.
  const LoopbackServer target{{{"/x.lib", HttpResponse(200, kLibrary)}}};
  const LoopbackServer moves{{
      {"/moved/x.lib", HttpRedirect(302, target.Url("/x.lib"), std::string(2 << 20, 'r'))},
      {"/relative", HttpRedirect(303, "moved/x.lib", std::string(2 << 20, 'r'))},
      {"/loop", HttpRedirect(301, "/loop")},
      {"/ftp", HttpRedirect(307, "ftp://" + target.Host() + "/x.lib")},
  }};
  const auto start = std::chrono::steady_clock::now();
  // The second path takes two hops: "moved/x.lib" is resolved against the address asked for, and
  // that page redirects to the target.
  for (const char* path : {"/moved/x.lib", "/relative"}) {
    const HttpReply reply = HttpGet(moves.Url(path), settings);
    EXPECT_TRUE(reply.complete) << path;
    EXPECT_EQ(reply.body, kLibrary) << path;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The status is that of the redirect at which the transfer stopped: 301 from the loop, 307 for a
  // scheme that isn't followed.
  for (const auto& [path, status] : {std::pair{"/loop", 301}, std::pair{"/ftp", 307}}) {
    const HttpReply reply = HttpGet(moves.Url(path), settings);
    EXPECT_FALSE(reply.complete) << path;
    EXPECT_EQ(reply.errorStatus, status) << path;
  }
  EXPECT_THAT(messages.texts, testing::IsEmpty());
}

// From https a redirect goes on over https alone: one down to http ends the transfer with its status.
TEST_F(DownloadTest, ARedirectFromHttpsNeverLeadsDownToHttp) {
  // Declared before the server, so it is still there until the server has gone.
  const TrustedLoopbackCertificate trusted;
  const LoopbackServer secure{{
                                  {"/x.lib", HttpResponse(200, kLibrary)},
                                  {"/moved/x.lib", HttpRedirect(302, "/x.lib")},
                                  {"/down/x.lib", HttpRedirect(302, server.Url("/good/x.lib"))},
                              },
                              {},
                              TlsLoopbackLayer()};
  const HttpReply followed = HttpGet(secure.Url("/moved/x.lib"), settings);
  EXPECT_TRUE(followed.complete);
  EXPECT_EQ(followed.body, kLibrary);
  // The plain server does have this library, so the 302 comes from the refusal to leave https and
  // not from a missing page.
  const HttpReply refused = HttpGet(secure.Url("/down/x.lib"), settings);
  EXPECT_FALSE(refused.complete);
  EXPECT_EQ(refused.errorStatus, 302);
  EXPECT_THAT(messages.texts, testing::IsEmpty());
}

TEST(ByteSizes, HaveThreeDigits) {
  EXPECT_EQ(FormatByteSize(532), "532 bytes");
  // Units go by 1024: 1331 / 1024 = 1.2998, shown as 1.30. The decimals shrink as the number
  // grows, so 150 has none, and a count of bytes is given exactly.
  EXPECT_EQ(FormatByteSize(1331), "1.30 KB");
  EXPECT_EQ(FormatByteSize(150 << 20), "150 MB");
}

}  // namespace
}  // namespace orvane
