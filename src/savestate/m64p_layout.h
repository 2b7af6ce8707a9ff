// The state layout of mupen64plus and of the RetroArch cores built on it: "M64+SAVE", a big-endian
// version, the ROM's MD5 as 32 hex characters, the registers, then all 8 MiB of RDRAM as
// little-endian words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

inline constexpr size_t kM64pHeaderSize = 44;
inline constexpr size_t kM64pMemoryOffset = 0x1BC;
// parallel-n64 from its version 1.1 (0x00010001) keeps one more audio word before RDRAM.
inline constexpr size_t kParallelN64MemoryOffset = 0x1C0;
inline constexpr size_t kM64pMemorySize = 0x800000;
inline constexpr uint32_t kM64pCurrentVersion = 0x00010900;
// What mupen64plus writes from version 1.2: header, registers and memories, the event queue,
// the TLB flag word and 4 KiB of extra state. It refuses a state of another length.
inline constexpr size_t kM64pStateSize = 16788288 + 1024 + 4 + 4096;

struct M64pLayout {
  uint32_t version = 0;
  std::string romMd5;
  size_t memoryOffset = 0;  // within the bytes given
};

bool HasM64pMagic(std::span<const uint8_t> bytes);

// what names the bytes in messages ("The gzip file's content", "The MEM block").
Result<M64pLayout> LocateM64pLayout(std::span<const uint8_t> bytes, const std::string& what);

// A state of the current mupen64plus layout holding the memory image (zero-padded to 8 MiB),
// with the given MD5 and every register zero.
std::vector<uint8_t> MakeM64pState(std::span<const uint8_t> memoryImage, const std::string& romMd5);

}  // namespace visograft
