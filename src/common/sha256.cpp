/*
 * Hashes the whole span in one Nettle update, then writes the 32-byte digest as lower-case hex,
 * high nibble of each byte first.
 */
#include "common/sha256.h"

#include <nettle/sha2.h>

namespace visograft {

std::string Sha256Hex(std::span<const uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  // Sized up front to twice the digest, so each byte fills two fixed slots: a byte 0x3A becomes
  // '3' then 'a'.
  std::string hex(2 * sizeof digest, '0');
  for (size_t i = 0; i < sizeof digest; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace visograft
