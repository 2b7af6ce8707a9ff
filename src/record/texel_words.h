// How a texture's palette indices sit in its texel words: the first texel in the most significant
// bits, four 8-bit or eight 4-bit texels a word. The one place that packs and unpacks them.
#pragma once

#include <cstdint>
#include <span>

namespace visograft {

// ORs each index, cut to bitsPerTexel (4 or 8) bits, into its place in words; indices whose word
// lies beyond the span are left out. Clearing the words first is the caller's choice.
void PackTexels(std::span<const uint8_t> indices, int bitsPerTexel, std::span<uint32_t> words);

// The indices of the texels in words, as many as indices holds; texels beyond the words read as 0.
void UnpackTexels(std::span<const uint32_t> words, int bitsPerTexel, std::span<uint8_t> indices);

}  // namespace visograft
