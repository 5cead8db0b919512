/*
 * Encloses a library's bytes in an authenticated libsodium box behind a readable signature, and
 * opens it again. Both directions hash the caller's key through the same DeriveKey(), so equal
 * keys give equal results, while a fresh random nonce, stored in the header, makes each output
 * differ. The file functions test the signature first, which keeps a file from being enciphered
 * twice.
 */
#include "foundation/library_cipher.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "foundation/files.h"
#include "foundation/format.h"

namespace orvane {
namespace {

// The header is this line, a nonce, and the check sum of the rest.
constexpr std::string_view kSignature = "<Orvane enciphered library>\n";
constexpr size_t kBoxStart = kSignature.size() + crypto_secretbox_NONCEBYTES;
// The signature takes 28 bytes, the nonce 24 and the check sum 16, so 100 plain bytes become 168.
constexpr size_t kHeaderSize = kBoxStart + crypto_secretbox_MACBYTES;

constexpr std::string_view kDefaultKey = "Orvane model library";

const unsigned char* BytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* WritableBytesOf(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// Hashing brings a key of any length to the size that the box needs. sodium_init() may run again
// and again: it returns 1 once the library is started, and only a negative result is a failure.
std::array<unsigned char, crypto_secretbox_KEYBYTES> DeriveKey(std::string_view key) {
  if (sodium_init() < 0) throw std::runtime_error("The cipher library can't be started.");
  if (key.empty()) key = kDefaultKey;
  std::array<unsigned char, crypto_secretbox_KEYBYTES> derived;
  crypto_generichash(derived.data(), derived.size(), BytesOf(key), key.size(), nullptr, 0);
  return derived;
}

}  // namespace

bool HasEncipheredHeader(std::string_view bytes) { return bytes.starts_with(kSignature); }

bool IsEncryptedLibrary(const std::string& path) {
  const FileHandle file = OpenFileExpanded(path, "rb");
  std::array<char, kSignature.size()> start;
  // A file shorter than the signature gives a shorter view, which can't match.
  return file && HasEncipheredHeader({start.data(), std::fread(start.data(), 1, start.size(), file.get())});
}

std::string EncipherLibrary(std::string_view plain, std::string_view key) {
  // This comes first because it also starts libsodium, which the random nonce needs.
  const auto derived = DeriveKey(key);
  std::string bytes(kSignature);
  bytes.resize(kHeaderSize + plain.size());
  unsigned char* const nonce = WritableBytesOf(bytes) + kSignature.size();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(WritableBytesOf(bytes) + kBoxStart, BytesOf(plain), plain.size(), nonce, derived.data());
  return bytes;
}

std::optional<std::string> DecipherLibrary(std::string_view bytes, std::string_view key) {
  // The size test keeps the subtraction below from wrapping round when a file is cut off within
  // its header.
  if (!HasEncipheredHeader(bytes) || bytes.size() < kHeaderSize) return std::nullopt;
  std::string plain(bytes.size() - kHeaderSize, '\0');
  const std::string_view box = bytes.substr(kBoxStart);
  const int result = crypto_secretbox_open_easy(WritableBytesOf(plain), BytesOf(box), box.size(),
                                                BytesOf(bytes) + kSignature.size(), DeriveKey(key).data());
  return result == 0 ? std::optional(std::move(plain)) : std::nullopt;
}

Status EncryptLibraryFile(const std::string& path, std::string_view key) {
  const std::optional<std::string> plain = ReadFileBytes(path);
  if (!plain) return Status::Failure(Format("Trouble reading file \"%s\"", path));
  // Going on would replace the only plain copy.
  if (HasEncipheredHeader(*plain)) return Status::Failure("The file is enciphered already.");
  // A failed copy ends the work here, before the plain file is overwritten.
  if (Status saved = CopyWholeFile(path, path + ".bak"); !saved) return saved;
  return SaveFile(path, EncipherLibrary(*plain, key));
}

}  // namespace orvane
