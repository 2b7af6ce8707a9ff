// SHA-256 digests, as lower-case hex: what the faces manifest records to tell a file or a
// picture unchanged. One function over Nettle, so that nothing else names it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace visograft {

// The 64 hex digits of the SHA-256 of the bytes.
std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace visograft
