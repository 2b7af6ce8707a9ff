// What the codecs of the kinds without a ROM header share: the check that a write-back changes
// nothing but the memory image, and the memory image of a plain Project 64 state that their
// samples are made from.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "savestate/memory_finder.h"
#include "savestate/state_codec.h"

namespace visograft {

// The state bytes of codec's kind with the memory image where the finder found it.
UnpackedState StateWithFoundImage(const StateCodec& codec, std::vector<uint8_t> state, const FoundImage& found);

// Fails, before anything is written, unless newState is loaded.state changed at most inside
// the memory image: what is carried along must reach the new file as it was read.
Status CheckOnlyImageChanged(const UnpackedState& loaded, std::span<const uint8_t> newState);
// The file of a kind whose file is the state itself, once checked as above.
Result<std::vector<uint8_t>> PackAsItIs(const UnpackedState& loaded, std::span<const uint8_t> newState);

// The memory image of a plain state of the older Project 64 layout, as its little-endian words:
// from the image's start to the trailer. It must be 4 or 8 MiB. The memory size is put at
// 0x318, where the game's boot code leaves it in every running console and emulator.
Result<std::vector<uint8_t>> ImageFromPlainPj(std::span<const uint8_t> pjBytes);

// count bytes that stand, in a sample, for the parts of an emulator's state around the memory:
// the same for the same seed, and unlike memory.
void AppendSampleFiller(std::vector<uint8_t>& out, size_t count, uint32_t seed);

}  // namespace visograft
