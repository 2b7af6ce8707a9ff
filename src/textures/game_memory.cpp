/*
 * Fetches four bytes at the address in the cached segment and joins them big-endian; no console or
 * a failed read gives nothing.
 */
#include "textures/game_memory.h"

#include "common/byte_order.h"
#include "memory/memory_address.h"

namespace visograft {

std::optional<uint32_t> GameMemory::ReadConsoleWord(uint32_t address) const {
  if (console == nullptr) return std::nullopt;
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (!console->ReadBlock(address | kCachedSegment, 4, bytes)) return std::nullopt;
  return LoadBe32(bytes);
}

}  // namespace visograft
