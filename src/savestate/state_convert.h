// Making save states of every kind from a plain Project 64 state, for samples and tests: the
// pieces the codecs share to write the same memory in each emulator's layout and container.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

// A copy of pjBytes in the older layout with its first two words set (a first word of 0 is taken
// for the older layout too, as older samples have); refused unless it holds a 4 MiB or 8 MiB image
// and the 8 KiB after it.
Result<std::vector<uint8_t>> NormalizedPlainPj(std::span<const uint8_t> pjBytes);
// The memory image of a normalized plain state.
std::span<const uint8_t> PlainPjImage(std::span<const uint8_t> pj);
// The wider layout, with the registers carried over, widened.
std::vector<uint8_t> WidenToPj4(std::span<const uint8_t> pj);
// A zip as the emulator writes it: "<romName>.pj" holding state and a "<romName>.dat" of extra data.
Result<std::vector<uint8_t>> ZipPjState(std::span<const uint8_t> state, const std::string& romName);
// The ROM's name from the header copy, fit for a file name; "STATE" when it has none.
std::string PjRomName(std::span<const uint8_t> pj);
// An MD5 made up from the header's checksums, for the kinds that carry the ROM's MD5.
std::string MadeUpRomMd5(std::span<const uint8_t> pj);

}  // namespace visograft
