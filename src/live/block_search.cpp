#include "live/block_search.h"

#include "common/byte_order.h"

namespace visograft {

std::optional<uint32_t> MemorySizeFromWord(uint32_t consoleWord) {
  if (consoleWord == kBaseMemorySize || consoleWord == kExpandedMemorySize) return consoleWord;
  return std::nullopt;
}

void FindSizeWords(std::span<const uint8_t> bytes, uint64_t base,
                   const std::function<void(const SizeWordHit&)>& found) {
  // The first word boundary at or after base, as an index into bytes.
  size_t at = size_t((4 - (base & 3)) & 3);
  for (; at + 4 <= bytes.size(); at += 4) {
    const uint8_t* word = bytes.data() + at;
    // Both sizes have zeros in their low and high bytes, in either order: most words fail here.
    if (word[0] != 0 || word[3] != 0) continue;
    if (auto size = MemorySizeFromWord(LoadLe32(word))) found({base + at, *size, WordOrder::LittleEndianWords});
    if (auto size = MemorySizeFromWord(LoadBe32(word))) found({base + at, *size, WordOrder::BigEndian});
  }
}

}  // namespace visograft
