/*
 * Reads a signing key from a file, signs text with it and verifies such signatures, using
 * libsodium's detached signatures. Keys and signatures travel as base64 text, and FromBase64 holds
 * each to its exact length before its bytes reach the library. ReadSigningKey must succeed before
 * SignText is called, since it starts the library and fills the key; VerifySignature starts the
 * library itself.
 */
#include "update/release_signature.h"

#include <sodium.h>
#include <sys/stat.h>

#include <optional>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

// Decoding fails when the text holds more than `expected` bytes or a foreign character, and the
// length test catches text that is too short. Blanks and line ends inside are ignored, so a
// wrapped key still reads.
std::optional<std::string> FromBase64(std::string_view text, size_t expected) {
  std::string bytes(expected, '\0');
  size_t length = 0;
  const std::string_view trimmed = TrimBlanks(text);
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), trimmed.data(),
                        trimmed.size(), " \t\r\n", &length, nullptr, kBase64) != 0 ||
      length != expected) {
    return std::nullopt;
  }
  return bytes;
}

std::string ToBase64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    kBase64);
  // The encoded length counts a closing zero byte, which is cut off here: 32 bytes make 44
  // characters, not 45.
  text.resize(text.find('\0'));
  return text;
}

}  // namespace

Status ReadSigningKey(const std::string& keyFile, SigningKey& key) {
  if (sodium_init() < 0) return Status::Failure("The signing library cannot start.");
  struct stat status {};
  if (stat(keyFile.c_str(), &status) != 0) return Status::Failure(Format("Could not read the key file \"%s\"", keyFile));
  // Any permission for group or others refuses the file, before its content is read: mode 0600
  // passes, 0640 does not.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return Status::Failure(Format("The key file \"%s\" may be read by others. Allow its owner alone to read it.", keyFile));
  }
  std::optional<std::string> text = ReadFileBytes(keyFile);
  std::optional<std::string> seed = text ? FromBase64(*text, crypto_sign_SEEDBYTES) : std::nullopt;
  // The text is wiped before the seed is tested, so that it is also cleared when decoding fails.
  if (text) sodium_memzero(text->data(), text->size());
  if (!seed) {
    return Status::Failure(
        Format("The key file \"%s\" does not hold a key: it should hold 32 bytes in base64.", keyFile));
  }
  std::string publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
  key.secret.assign(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                           reinterpret_cast<unsigned char*>(key.secret.data()),
                           reinterpret_cast<const unsigned char*>(seed->data()));
  sodium_memzero(seed->data(), seed->size());
  key.publicKey = ToBase64(publicKey);
  return Status::Ok();
}

// The signature covers the exact bytes of the text, so even a changed line end makes it fail. The
// newline added here does no harm, because VerifySignature trims it.
std::string SignText(std::string_view text, const SigningKey& key) {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       reinterpret_cast<const unsigned char*>(key.secret.data()));
  return ToBase64(signature) + "\n";
}

bool VerifySignature(std::string_view text, std::string_view signature, std::string_view publicKey) {
  if (sodium_init() < 0) return false;
  const std::optional<std::string> bytes = FromBase64(signature, crypto_sign_BYTES);
  const std::optional<std::string> key = FromBase64(publicKey, crypto_sign_PUBLICKEYBYTES);
  return bytes && key &&
         crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(bytes->data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                     reinterpret_cast<const unsigned char*>(key->data())) == 0;
}

}  // namespace orvane
