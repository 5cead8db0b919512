// The release database as the field update takes it from a server: the list "release.log", the digests of its files
// and the signature of both. The input holds the three apart by zero bytes: the list, the digests, and the signature
// in base64. When the signature is left out, the harness signs the two itself, so that the digests are read too; a
// list alone is only read.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/files.h"
#include "foundation/gzip.h"
#include "fuzz/driver/fuzz_target.h"
#include "support/loopback_server.h"
#include "update/field_update.h"
#include "update/release_signature.h"

namespace {

using namespace orvane;

// The seed of a signing key, as a maker's key file holds it.
constexpr std::string_view kKeySeed = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=\n";

struct Fixture {
  Fixture() {
    const std::string keyFile = folder.PathOf("release.key");
    if (!SaveFile(keyFile, kKeySeed) || chmod(keyFile.c_str(), 0600) != 0 || !ReadSigningKey(keyFile, key)) std::abort();
    settings.updatePublicKey = key.publicKey;
    settings.internetConnectionType = InternetConnectionType::kDirect;
    settings.allowPlainHttpUpdates = true;
  }

  // The list as the server keeps it, gzipped; empty when it can't be packed.
  std::string Packed(std::string_view text) const {
    const std::string plain = folder.PathOf("release.log");
    const std::string packed = plain + ".gz";
    if (!SaveFile(plain, text) || !CompressFile(plain, packed)) return {};
    return ReadFileBytes(packed).value_or("");
  }

  TempFolder folder;
  SigningKey key;
  Settings settings;
};

// The part up to the next zero byte, or the rest; null when nothing is left.
std::optional<std::string_view> NextPart(std::optional<std::string_view>& rest) {
  if (!rest) return std::nullopt;
  const std::string_view whole = *rest;
  const size_t end = whole.find('\0');
  rest = end == std::string_view::npos ? std::nullopt : std::optional(whole.substr(end + 1));
  return whole.substr(0, std::min(end, whole.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  std::optional<std::string_view> rest = FuzzText(data, size);
  const std::string_view text = *NextPart(rest);
  const std::optional<std::string_view> digests = NextPart(rest);
  const std::optional<std::string_view> signature = NextPart(rest);

  static_cast<void>(IsReleaseLogText(text));
  static_cast<void>(ComputeChecksums(text));
  std::string error;
  if (const std::optional<ReleaseList> list = ParseReleaseLog(text, &error)) {
    // What the list says of itself it says again when written.
    if (ParseReleaseLog(FormatReleaseLog(*list)) != list) std::abort();
  }
  if (!digests) return 0;

  const std::string signedText = std::string(text) + std::string(*digests);
  const std::string ownSignature = SignText(signedText, fixture.key);
  if (!VerifySignature(signedText, ownSignature, fixture.key.publicKey)) std::abort();
  if (signature) static_cast<void>(VerifySignature(signedText, *signature, fixture.key.publicKey));

  Settings settings = fixture.settings;
  const LoopbackServer server(
      {{"/updates/release.log.gz", HttpResponse(200, fixture.Packed(text))},
       {"/updates/release.digests", HttpResponse(200, *digests)},
       {"/updates/release.log.sig", HttpResponse(200, signature ? std::string(*signature) : ownSignature)}});
  settings.updateSiteUrl = server.Url("");
  UpdateTransferState progress;
  const FetchedReleaseList fetched = FetchReleaseList(settings, progress);
  if (!fetched.list) return 0;
  for (const ReleaseRecord& record : *fetched.list) {
    static_cast<void>(ReleaseFileUrl(settings.updateSiteUrl, record));
    static_cast<void>(fetched.digests.find(record.path));
  }
  return 0;
}
