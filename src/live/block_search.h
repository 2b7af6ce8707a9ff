// How a block of game memory is told among a process's memory: the boot code leaves the size of
// the console's memory in the word at 0x318, and the emulators keep it there, so a stretch whose
// word at 0x318 holds 4 or 8 MiB, in either word order, may be the block. Which of those holds a
// game is for the game layer to say.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "memory/memory_image.h"

namespace visograft {

inline constexpr uint32_t kMemorySizeAddress = 0x318;
inline constexpr uint32_t kBaseMemorySize = 0x400000;
inline constexpr uint32_t kExpandedMemorySize = 0x800000;

// The memory size a console word at 0x318 gives, when it is one a console has.
std::optional<uint32_t> MemorySizeFromWord(uint32_t consoleWord);

struct SizeWordHit {
  uint64_t address = 0;  // of the word, where the bytes lie
  uint32_t memorySize = 0;
  WordOrder order = WordOrder::LittleEndianWords;
};

// Calls found for every 4-aligned word of bytes, which lie at address base, that holds a memory
// size in either word order.
void FindSizeWords(std::span<const uint8_t> bytes, uint64_t base, const std::function<void(const SizeWordHit&)>& found);

}  // namespace visograft
