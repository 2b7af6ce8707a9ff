/*
 * Per-game tables for the texture shapes the scan accepts. The descriptor lists drive the face
 * test, and the format byte with the size picks the texel depth, the odd-row swap and the palette
 * gap. The scan reads texels at the texel address and the palette at texel address + TexelBytes +
 * PaletteGap, so these functions must agree for each format and size.
 */
#include "textures/texture_layout.h"

#include <algorithm>
#include <array>

namespace visograft {

namespace {

// Every entry has its palette-size byte zero, so a word masked with kDescriptorMask can match an
// entry whatever palette count it carries.
constexpr std::array<uint32_t, 11> kFirstGameDescriptors = {
    0x20400009, 0x20200009, 0x40200009, 0x202000C9, 0x20300069, 0x30200069,
    0x20200008, 0x202000C8, 0x203000C8, 0x102000C8, 0x302000C8,
};

constexpr std::array<uint32_t, 15> kSecondGameDescriptors = {
    0x20400009, 0x40400008, 0x202000A8, 0x402000A8, 0x302000A8, 0x203000A8, 0x801000A8, 0x104000A8,
    0x40300068, 0x200800A8, 0x082000A9, 0x202000A9, 0x102000A8, 0x40400028, 0x401000A8,
};

constexpr bool IsSize(int32_t width, int32_t height, int32_t w, int32_t h) { return width == w && height == h; }

}  // namespace

std::span<const uint32_t> DescriptorList(GameKind game) {
  if (game == GameKind::FirstGame) return kFirstGameDescriptors;
  return kSecondGameDescriptors;
}

// A linear search over at most 15 words; IsFaceDescriptor calls it only after the cheap
// format-byte test.
bool IsInDescriptorList(GameKind game, uint32_t masked) {
  auto list = DescriptorList(game);
  return std::find(list.begin(), list.end(), masked) != list.end();
}

TexelDepth TexelDepthOf(GameKind game, int32_t format) {
  if (game == GameKind::FirstGame) {
    if (format == 0x09 || format == 0xC9 || format == 0x69) return TexelDepth::Bits8;
    if (format == 0x08 || format == 0xC8) return TexelDepth::Bits4;
    // With None, ReadTexels reads nothing and TexelBytes adds no bytes before the palette.
    return TexelDepth::None;
  }
  return FormatTexelDepth(format);
}

// For example, 32×32 at Bits4 is 1024 pixels, so 512 bytes; a width or height of zero or less
// gives 0.
uint32_t TexelBytes(TexelDepth depth, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  uint32_t pixels = uint32_t(width) * uint32_t(height);
  if (depth == TexelDepth::Bits8) return pixels;
  if (depth == TexelDepth::Bits4) return pixels / 2;
  return 0;
}

// Any format or size not listed gets None. Swap4 exchanges half as many words per row: 0xC8 at
// 32×32 swaps (32/4)/2 = 4 words on each odd row.
OddRowSwap OddRowSwapFor(GameKind game, int32_t format, int32_t w, int32_t h) {
  if (game == GameKind::FirstGame) {
    switch (format) {
      case 0xC9: return OddRowSwap::Swap8;
      case 0x69:
        return IsSize(w, h, 48, 32) || IsSize(w, h, 32, 48) ? OddRowSwap::Swap8 : OddRowSwap::None;
      case 0xC8:
        return IsSize(w, h, 32, 32) || IsSize(w, h, 16, 32) || IsSize(w, h, 32, 48) || IsSize(w, h, 48, 32)
                   ? OddRowSwap::Swap4
                   : OddRowSwap::None;
      default: return OddRowSwap::None;
    }
  }
  switch (format) {
    case 0x09: return OddRowSwap::Swap8;
    case 0xA9: return IsSize(w, h, 8, 32) || IsSize(w, h, 32, 32) ? OddRowSwap::Swap8 : OddRowSwap::None;
    case 0x08:
    case 0x28: return IsSize(w, h, 64, 64) ? OddRowSwap::Swap4 : OddRowSwap::None;
    case 0x68: return IsSize(w, h, 64, 48) ? OddRowSwap::Swap4 : OddRowSwap::None;
    case 0xA8:
      return IsSize(w, h, 32, 32) || IsSize(w, h, 64, 32) || IsSize(w, h, 48, 32) || IsSize(w, h, 32, 48) ||
                     IsSize(w, h, 128, 16) || IsSize(w, h, 16, 64) || IsSize(w, h, 32, 8) ||
                     IsSize(w, h, 16, 32) || IsSize(w, h, 64, 16)
                 ? OddRowSwap::Swap4
                 : OddRowSwap::None;
    default: return OddRowSwap::None;
  }
}

// Bytes between the last texel and the palette, 0 for shapes not listed. For the first game's 0xC8
// at 32×32, the 512 texel bytes plus a gap of 248 put the palette 760 bytes past the texel
// address.
uint32_t PaletteGap(GameKind game, int32_t format, int32_t w, int32_t h) {
  if (game == GameKind::FirstGame) {
    switch (format) {
      case 0xC8:
        if (IsSize(w, h, 32, 32) || IsSize(w, h, 16, 32)) return 248;
        if (IsSize(w, h, 32, 48) || IsSize(w, h, 48, 32)) return 376;
        return 0;
      case 0xC9: return 376;
      case 0x69:
        if (IsSize(w, h, 48, 32)) return 512;
        if (IsSize(w, h, 32, 48)) return 480;
        return 0;
      default: return 0;
    }
  }
  switch (format) {
    case 0xA9:
      if (IsSize(w, h, 8, 32)) return 240;
      if (IsSize(w, h, 32, 32)) return 368;
      return 0;
    case 0xA8:
      if (IsSize(w, h, 32, 32) || IsSize(w, h, 16, 32)) return 240;
      if (IsSize(w, h, 64, 32) || IsSize(w, h, 48, 32)) return 368;
      if (IsSize(w, h, 32, 48)) return 360;
      if (IsSize(w, h, 128, 16)) return 344;
      if (IsSize(w, h, 16, 64)) return 480;
      if (IsSize(w, h, 32, 8)) return 48;
      if (IsSize(w, h, 64, 16)) return 184;
      return 0;
    case 0x68: return IsSize(w, h, 64, 48) ? 504 : 0;
    default: return 0;
  }
}

}  // namespace visograft
