// Save states of every kind made from a plain Project 64 state, for samples and tests: the same
// memory image in each emulator's layout and container.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "savestate/state_container.h"

namespace visograft {

// pjBytes: the older layout (a first word of 0 is taken for it too, as older samples have). The
// wider layout carries the registers over, widened; mupen64plus and RetroArch states get the
// current M64+SAVE header with an MD5 made up from the ROM header's checksums, the layout's exact
// length and zero registers. Zips hold "<ROM NAME>.pj" and a "<ROM NAME>.dat" of extra data.
Result<std::vector<uint8_t>> ConvertPjToKind(std::span<const uint8_t> pjBytes, SaveStateKind kind);

}  // namespace visograft
