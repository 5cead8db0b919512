// The update server's list is signed, so that only its maker can say what an installation is to become.
// Keys and signatures are written in base64: a public key of 32 bytes, a signature of 64. A key file holds the
// 32 bytes of the secret seed in base64.
#pragma once

#include <string>
#include <string_view>

#include "foundation/status.h"

namespace orvane {

inline constexpr std::string_view kReleaseSignatureSuffix = ".sig";

struct SigningKey {
  std::string secret;     // Of crypto_sign, 64 bytes.
  std::string publicKey;  // In base64.
};

// Refuses a file that holds no key, or one that others may read.
Status ReadSigningKey(const std::string& keyFile, SigningKey& key);
std::string SignText(std::string_view text, const SigningKey& key);
// False for a signature or a public key that is malformed or does not fit.
bool VerifySignature(std::string_view text, std::string_view signature, std::string_view publicKey);

}  // namespace orvane
