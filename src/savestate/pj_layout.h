// The emulator's own layouts: the older one (first word 0x23D8A6C8) and the one of its current
// development line (0x25EF3FAC), whose registers are 64 bits wide. Both keep the ROM header copy at
// 8 and the memory image, as little-endian words, after the registers; DMEM and IMEM follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/result.h"

namespace visograft {

inline constexpr uint32_t kPjMagic = 0x23D8A6C8;
inline constexpr uint32_t kPj4Magic = 0x25EF3FAC;
inline constexpr size_t kPjMemoryOffset = 0x75C;
inline constexpr size_t kPj4MemoryOffset = 0xA60;
inline constexpr size_t kPjRomHeaderOffset = 8;
inline constexpr size_t kPjNameWordOffset = 0x28;
inline constexpr size_t kPjCountryWordOffset = 0x44;
inline constexpr size_t kPjTrailerSize = 0x2000;  // DMEM and IMEM

// The length of an older-layout state holding a memory image of this size.
inline constexpr size_t PjStateSize(size_t memorySize) { return kPjMemoryOffset + memorySize + kPjTrailerSize; }

struct PjLayout {
  bool wide = false;  // the 0x25EF3FAC layout
  size_t memoryOffset = 0;
  size_t memorySize = 0;  // as the header declares it; the bytes hold all of it
};

// Whether the first word is one of the two magic words.
bool HasPjMagic(std::span<const uint8_t> bytes);
uint32_t LoadPjMagic(std::span<const uint8_t> bytes);

// Where the memory image lies. what names the bytes in messages ("The file", "The zip entry x").
// fileSize: the length of the whole, where bytes are only its first part. Bytes that end before
// the memory image does are refused, with how much is missing.
Result<PjLayout> LocatePjLayout(std::span<const uint8_t> bytes, const std::string& what,
                                std::optional<uint64_t> fileSize = std::nullopt);

}  // namespace visograft
