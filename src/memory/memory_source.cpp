/*
 * Builds a word read on the virtual Read alone, so every source shares it.
 */
#include "memory/memory_source.h"

#include "common/byte_order.h"

namespace visograft {

std::optional<uint32_t> MemorySource::TryReadWord(uint32_t address) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (!Read(address, bytes)) return std::nullopt;
  return LoadBe32(bytes);
}

}  // namespace visograft
