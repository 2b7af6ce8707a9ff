/*
 * Reads one console word over the session's link as four bytes put together big-endian: bytes 12
 * 34 56 78 give 0x12345678.
 */
#include "gamemem/game_memory.h"

#include "gamemem/console_access.h"

namespace visograft {

std::optional<uint32_t> ReadConsoleWord(const Session& session, uint32_t address) {
  if (session.console == nullptr) return std::nullopt;
  uint8_t bytes[4] = {0, 0, 0, 0};
  // The physical address is ORed with the cached segment before the block read.
  if (!session.console->ReadBlock(address | kCachedSegment, 4, bytes)) return std::nullopt;
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace visograft
