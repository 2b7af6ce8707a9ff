/*
 * Serves reads of any span from whole blocks aligned to the block size. Each block is fetched once
 * from the inner source and kept in blocks_ for every later read, and is never dropped. A failed
 * fetch keeps nothing and fails the whole read.
 */
#include "live/read_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace visograft {

bool ReadCache::Read(uint32_t address, std::span<uint8_t> out) {
  uint64_t at = address;
  const uint64_t end = uint64_t(address) + out.size();
  while (at < end) {
    if (at > UINT32_MAX) {  // no game address lies there: zeros, as every source gives beyond its memory
      std::fill(out.begin() + std::ptrdiff_t(at - address), out.end(), 0);
      break;
    }
    // With 64 KiB blocks, at 0x12345 falls in the block at 0x10000, 0x2345 bytes in.
    const uint32_t first = uint32_t(at - at % blockSize_);
    auto block = blocks_.find(first);
    if (block == blocks_.end()) {
      std::vector<uint8_t> bytes(blockSize_);
      if (!inner_.Read(first, bytes)) return false;
      block = blocks_.emplace(first, std::move(bytes)).first;
    }
    const size_t offset = size_t(at - first);
    const size_t count = size_t(std::min<uint64_t>(blockSize_ - offset, end - at));
    std::memcpy(out.data() + (at - address), block->second.data() + offset, count);
    at += count;
  }
  return true;
}

}  // namespace visograft
