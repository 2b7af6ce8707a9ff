// The texture shapes each game uses: which descriptor words are faces, how their texels are
// interleaved in memory and how far their palette stands behind the texels.
#pragma once

#include <cstdint>
#include <span>

#include "record/texel_depth.h"
#include "textures/game_version.h"

namespace visograft {

enum class OddRowSwap { None, Swap8, Swap4 };

// Descriptor words as the game stores them, with the palette-size byte (bits 8-15) cleared.
std::span<const uint32_t> DescriptorList(GameKind game);
inline constexpr uint32_t kDescriptorMask = 0xFFFF00FF;
bool IsInDescriptorList(GameKind game, uint32_t maskedWord);
inline bool IsFaceDescriptor(GameKind game, uint32_t word) {
  // Most words of memory fail on the format byte alone (every code ends in 8 or 9).
  if ((word & 0x0E) != 0x08) return false;
  return IsInDescriptorList(game, word & kDescriptorMask);
}

// Which texel size the load reads for a format: the first game knows its codes exactly, the
// second by FormatTexelDepth.
TexelDepth TexelDepthOf(GameKind game, int32_t format);
// Bytes of texels for a width, height and depth (0 for TexelDepth::None).
uint32_t TexelBytes(TexelDepth depth, int32_t width, int32_t height);

OddRowSwap OddRowSwapFor(GameKind game, int32_t format, int32_t width, int32_t height);
uint32_t PaletteGap(GameKind game, int32_t format, int32_t width, int32_t height);

}  // namespace visograft
