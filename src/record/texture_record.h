// One texture found in game memory, and the fixed sizes of the table that holds them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace visograft {

inline constexpr int kTextureTableSize = 1280;
inline constexpr int kTexelWords = 1024;
inline constexpr int kPaletteEntries = 256;
inline constexpr int kMaxBitmapPixels = 4096;

struct TextureRecord {
  int32_t paletteCount = 0;          // 1 to 256
  uint32_t texels[kTexelWords] = {};  // console values, odd rows already in plain order
  uint16_t palette[kPaletteEntries] = {};  // RGBA5551, console values
  uint32_t descriptorAddress = 0;    // game address of the descriptor word, OR 0x80000000
  uint32_t texelAddress = 0;         // the game's pointer to the texels, as stored
  int32_t format = 0;                // format code, descriptor bits 0-7
  int32_t width = 0;
  int32_t height = 0;
  uint8_t changed = 0;               // set by a replacement, written back by the write command
};

// What a record says of its texture without the picture: all that a listing shows, in a few
// bytes where the record takes over four kilobytes.
struct TextureFields {
  uint32_t descriptorAddress = 0;
  uint32_t texelAddress = 0;
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t paletteCount = 0;

  static TextureFields Of(const TextureRecord& record) {
    return {record.descriptorAddress, record.texelAddress, record.format, record.width, record.height,
            record.paletteCount};
  }
};

// A record's picture alone, its texels and palette, kept aside to be put back or compared later.
struct TexturePicture {
  std::array<uint32_t, kTexelWords> texels{};
  std::array<uint16_t, kPaletteEntries> palette{};

  static TexturePicture Of(const TextureRecord& record) {
    TexturePicture picture;
    std::copy(std::begin(record.texels), std::end(record.texels), picture.texels.begin());
    std::copy(std::begin(record.palette), std::end(record.palette), picture.palette.begin());
    return picture;
  }
  void PutInto(TextureRecord& record) const {
    std::copy(texels.begin(), texels.end(), record.texels);
    std::copy(palette.begin(), palette.end(), record.palette);
  }
  bool SameAs(const TextureRecord& record) const {
    return std::equal(texels.begin(), texels.end(), record.texels) &&
           std::equal(palette.begin(), palette.end(), record.palette);
  }
};

}  // namespace visograft
