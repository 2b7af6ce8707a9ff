// Zip files of save states, read and written with minizip, the library the emulator itself uses,
// entirely in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "savestate/state_container.h"

namespace visograft {

struct ZipState {
  ZipContainer container;
  std::vector<uint8_t> mainBytes;  // the main entry, inflated
};

// The main entry is the one whose first word is one of the emulator's two magic words; there must
// be exactly one. Every entry's CRC and length are checked; all entries together may inflate to at
// most limit bytes.
Result<ZipState> ReadZipState(std::span<const uint8_t> fileBytes, size_t limit);

// A new zip with the entries in the same order: the main entry deflated from mainBytes, every other
// entry's compressed bytes copied with its CRC and sizes.
Result<std::vector<uint8_t>> WriteZipState(const ZipContainer& container, std::span<const uint8_t> mainBytes);

}  // namespace visograft
