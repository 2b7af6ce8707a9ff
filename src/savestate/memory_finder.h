// Where the console's memory lies in a save state that gives it no fixed place: the one stretch
// of 4 or 8 MiB that holds the memory size at game address 0x318, where every game's boot code
// (and every emulator) leaves it, and in which a game this program knows is recognised.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "memory/memory_image.h"
#include "savestate/state_codec.h"

namespace visograft {

inline constexpr uint32_t kMemorySizeAddress = 0x318;

struct MemorySearch {
  std::vector<WordOrder> orders;  // the byte orders the emulator may keep memory in
  size_t alignment = 1;           // of a stretch's offset within the bytes
  // Further evidence a stretch must show, such as its length written just before it; none when
  // empty.
  std::function<bool(size_t offset, size_t size)> framed;
  std::string what;  // names the bytes in messages: "The ares state"
};

struct FoundImage {
  size_t offset = 0;
  size_t size = 0;
  WordOrder order = WordOrder::LittleEndianWords;
};

// The four bytes that the memory-size word of an image of this size is stored as in that order.
std::array<uint8_t, 4> MemorySizeMark(uint32_t size, WordOrder order);

// The byte order in which image (4 or 8 MiB from its start) holds its own size at 0x318, if any.
std::optional<WordOrder> MemorySizeWordOrder(std::span<const uint8_t> image, uint32_t size);

// The one stretch that is the game's memory. Refuses with a sentence when none or several are,
// or when so many stretches carry the size word that judging them all would cost too long.
// Without holdsGame, every stretch with the size word counts.
Result<FoundImage> FindMemoryImage(std::span<const uint8_t> bytes, const MemorySearch& search,
                                   const HoldsGame& holdsGame);

}  // namespace visograft
