/*
 * Handles headerless dumps of console memory that are exactly 4 or 8 MiB. Sniff and Unpack accept
 * only those two sizes. Unpack searches the dump in the console's byte order and as little-endian
 * words, then builds the state around the image it finds. Pack returns new bytes as they are, and
 * FromPlainPj takes the memory image from a Project 64 state and reverses the bytes of each 32-bit
 * word.
 */
#include "savestate/rdram_codec.h"

#include <algorithm>

#include "savestate/codec_support.h"
#include "savestate/memory_finder.h"

namespace visograft {

namespace {

bool IsMemorySize(uint64_t size) { return size == 0x400000 || size == 0x800000; }

}  // namespace

bool RdramCodec::Sniff(std::span<const uint8_t> head, uint64_t fileSize) const {
  // The file size is passed as the value to look for; Sniff succeeds only when MemorySizeWordOrder
  // finds an order in which the head holds it.
  return IsMemorySize(fileSize) && MemorySizeWordOrder(head, uint32_t(fileSize)).has_value();
}

Result<UnpackedState> RdramCodec::Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const {
  using R = Result<UnpackedState>;
  if (!IsMemorySize(file.size()))
    return R::Fail("The memory dump is " + std::to_string(file.size()) +
                   " bytes long; a dump of the console's memory is 4 MiB or 8 MiB (4194304 or 8388608 bytes).");
  // The two orders tried are the console's big-endian one and little-endian words; the name in the
  // last field heads any failure message.
  MemorySearch search{{WordOrder::BigEndian, WordOrder::LittleEndianWords}, 4, {}, "The memory dump"};
  auto found = FindMemoryImage(file, search, holdsGame);
  if (!found) return R::Fail(found.message());
  return StateWithFoundImage(*this, {file.begin(), file.end()}, found.value());
}

Result<std::vector<uint8_t>> RdramCodec::Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const {
  return PackAsItIs(loaded, newState);
}

Result<std::vector<uint8_t>> RdramCodec::FromPlainPj(std::span<const uint8_t> pjBytes) const {
  auto image = ImageFromPlainPj(pjBytes);
  if (!image) return image;
  std::vector<uint8_t>& bytes = image.value();
  // Reversing each 4-byte group turns little-endian words into the console's order: bytes 44 33 22
  // 11 become 11 22 33 44. A tail shorter than four bytes stays as it is.
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
    std::reverse(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4));
  return image;
}

}  // namespace visograft
