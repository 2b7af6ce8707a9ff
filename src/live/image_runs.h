// Where console bytes lie in an emulator's copy of memory. An image in little-endian words holds
// each word's bytes reversed, so a stretch of console bytes that starts or ends inside a word
// lies in up to three separate stretches of the image; writing exactly those keeps every other
// byte of the emulator's memory as the game left it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "memory/memory_image.h"

namespace visograft {

struct ImageRun {
  uint64_t offset = 0;         // in the image
  std::vector<uint8_t> bytes;  // as the image holds them
};

// The image stretches, in rising order, that hold the console bytes at [address, address +
// bytes.size()), with the bytes as the image must hold them.
std::vector<ImageRun> ImageRunsFor(WordOrder order, uint64_t address, std::span<const uint8_t> bytes);

// The whole words of the image that hold the console bytes at [address, address + length): their
// first offset and their length. Reading these and passing them to CopyFromImage with the
// address less the first offset gives the console bytes.
struct ImageSpan {
  uint64_t offset = 0;
  uint64_t length = 0;
};
ImageSpan ImageSpanFor(uint64_t address, uint64_t length);

}  // namespace visograft
