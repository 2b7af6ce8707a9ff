#include "memory/memory_image.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

namespace visograft {

namespace {

// The index in the image of the byte at a game address: a little-endian word holds the console's
// bytes in reverse.
size_t ImageIndex(WordOrder order, uint64_t address) {
  return order == WordOrder::BigEndian ? size_t(address) : size_t(address ^ 3);
}

}  // namespace

void CopyFromImage(std::span<const uint8_t> image, WordOrder order, uint32_t address, std::span<uint8_t> out) {
  const uint64_t end = uint64_t(address) + out.size();
  if (order == WordOrder::BigEndian) {
    const size_t have = address < image.size() ? std::min<size_t>(image.size() - address, out.size()) : 0;
    if (have > 0) std::memcpy(out.data(), image.data() + address, have);
    std::fill(out.begin() + std::ptrdiff_t(have), out.end(), 0);
    return;
  }
  // Whole words inside the image go four bytes at a time; the ragged ends one by one.
  size_t i = 0;
  const uint64_t wordsEnd = std::min<uint64_t>(end, image.size() & ~size_t(3));
  for (; uint64_t(address) + i < wordsEnd && ((address + i) & 3) != 0; ++i)
    out[i] = image[ImageIndex(order, address + i)];
  for (; uint64_t(address) + i + 4 <= wordsEnd; i += 4) StoreBe32(out.data() + i, LoadLe32(image.data() + address + i));
  for (; i < out.size(); ++i) {
    const size_t at = ImageIndex(order, uint64_t(address) + i);
    out[i] = at < image.size() ? image[at] : 0;
  }
}

bool CopyIntoImage(std::span<uint8_t> image, WordOrder order, uint32_t address, std::span<const uint8_t> bytes) {
  const uint64_t end = uint64_t(address) + bytes.size();
  const uint64_t reach = order == WordOrder::BigEndian ? end : (end + 3) & ~uint64_t(3);
  if (reach > image.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i) image[ImageIndex(order, uint64_t(address) + i)] = bytes[i];
  return true;
}

}  // namespace visograft
