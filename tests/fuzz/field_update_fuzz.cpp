// The field update's handling of two release lists: the installation's own and the server's, the records to fetch
// that they give, and the install of those records into an installation. The input holds the two lists' record lines,
// the installation's first, then a zero byte, then the server's; the harness puts the version line before each.
// Every file that the server is asked for comes back the same, and is signed as its records say, so that the install
// goes as far as the records let it. Whatever the lists say, nothing may be written outside the installation.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/gzip.h"
#include "fuzz/driver/fuzz_target.h"
#include "update/field_update.h"

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr std::string_view kReleasedContent = "* released\n";
constexpr size_t kLongestInstall = 32;

std::string Reply(std::string_view body) {
  return Format("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: %d\r\n\r\n%s", body.size(), body);
}

// Answers every request with the same file: gzipped for a target that ends in ".gz", else plain.
class SameFileServer {
 public:
  explicit SameFileServer(std::string packed) : packed_(std::move(packed)) {
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (bind(socket_, generic, size) || listen(socket_, 8) || getsockname(socket_, generic, &size)) std::abort();
    url_ = Format("http://127.0.0.1:%d", ntohs(address.sin_port));
    std::thread([this] { Serve(); }).detach();  // For the life of the process.
  }

  const std::string& Url() const { return url_; }

 private:
  void Serve() const {
    for (int client; (client = accept(socket_, nullptr, nullptr)) >= 0; close(client)) {
      std::string request;
      for (char c; !request.ends_with("\r\n\r\n") && request.size() < 65536 && read(client, &c, 1) == 1;) request += c;
      const std::string_view line(request.data(), std::min(request.find('\r'), request.size()));
      const bool packed = line.ends_with(".gz HTTP/1.1") || line.ends_with(".gz HTTP/1.0");
      const std::string response = Reply(packed ? packed_ : std::string(kReleasedContent));
      send(client, response.data(), response.size(), MSG_NOSIGNAL);
    }
  }

  int socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string packed_;
  std::string url_;
};

struct Fixture {
  Fixture() : server(Packed()) {
    settings.internetConnectionType = InternetConnectionType::kDirect;
    settings.allowPlainHttpUpdates = true;
    settings.dontVerifyChecksums = true;  // The records' checksums are the fuzzer's; the digests are the harness's.
    settings.updateSiteUrl = server.Url();
  }

  std::string Packed() const {
    const std::string plain = folder.PathOf("content");
    if (!SaveFile(plain, kReleasedContent) || !CompressFile(plain, plain + ".gz")) std::abort();
    return ReadFileBytes(plain + ".gz").value_or("");
  }

  TempFolder folder;
  SameFileServer server;
  Settings settings;
};

// What lies below the folder, apart from the installation, must stay as it was.
void RequireNothingElse(const std::string& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "content" && name != "content.gz" && name != "install" && name != "user") std::abort();
  }
}

ReleaseList ListOf(std::string_view lines) {
  return ParseReleaseLog(std::string(kReleaseLogVersionLine) + '\n' + std::string(lines)).value_or(ReleaseList{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  const std::string_view input = FuzzText(data, size);
  const size_t split = std::min(input.find('\0'), input.size());
  const ReleaseList local = ListOf(input.substr(0, split));
  const ReleaseList server = ListOf(input.substr(std::min(split + 1, input.size())));

  int64_t total = -1;
  const std::vector<const ReleaseRecord*> fetch = BuildDiscrepancyTable(local, server, total);
  if (total < 0 || fetch.size() > server.size()) std::abort();
  const std::string install = fixture.folder.PathOf("install");
  for (const ReleaseRecord* record : fetch) {
    const ReleaseRecord* own = FindReleaseRecord(record->path, local);
    if (own && !ReleaseRecordsDiffer(*own, *record)) std::abort();
    if (const std::optional<std::string> path = LocalPathOfRecord(install, record->path)) {
      const fs::path relative = fs::path(*path).lexically_relative(install);
      if (relative.empty() || *relative.begin() == "..") std::abort();
    }
  }
  // Each file is a request to the server: a longer list takes long, and reaches nothing that a short one does not.
  if (fetch.empty() || fetch.size() > kLongestInstall) return 0;

  std::error_code error;
  fs::remove_all(install, error);
  fs::remove_all(fixture.folder.PathOf("user"), error);
  if (!MakeFolders(install)) std::abort();
  InstallRequest request{.installFolder = install, .userLibraryFolder = fixture.folder.PathOf("user/lib")};
  const std::string digest = FileDigest(kReleasedContent);
  for (const ReleaseRecord& record : server) request.digests.emplace(record.path, digest);
  UpdateTransferState progress;
  static_cast<void>(InstallUpdatedFiles(fixture.settings, request, fetch, progress));
  RequireNothingElse(fixture.folder.PathOf(""));
  return 0;
}
