// Turns a user's Windows bitmap (16, 8 or 4 bits per pixel; plain, or run-length compressed
// 8-bit and 4-bit ones; bottom-up or top-down) into one texture's
// palette of RGBA5551 colours and its colour indices, laid out as a TextureRecord holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"
#include "record/texture_record.h"

namespace visograft {

// The size the header gives, and whether the rows are stored top row first (a negative height).
struct BitmapSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
};
// Reads the information header's width and height; a file too short for them gives 0 x 0.
BitmapSize ReadBitmapSize(std::span<const uint8_t> file);

enum class EncodeResult : int32_t { Ok = 0, NotABitmap = 1, TooManyColors = 2 };

// The most of a file the encoder ever looks at: the pixel-data offset is taken as 16 bits, and
// the largest texture's pixels take 2 bytes each. Anything further in the file is never read.
inline constexpr size_t kBitmapReadLimit = 0x10000 + 2 * size_t(kMaxBitmapPixels);

// texels: at least 1024 words; palette: at least 256 entries. format: the texture's format code,
// whose low four bits ask for 8-bit (9) or 4-bit (8) texels.
// On Ok, colourCount is the number of palette entries the bitmap brings (it may exceed 256 for a
// colour table; only 256 are converted), the first of them are set and the other entries are 0.
// Fails with a sentence for bytes that cannot be used at all: a file too short for the header,
// pixels beyond its end, no colour table, more pixels than a texture holds, or a format with
// neither 8-bit nor 4-bit texels.
Result<EncodeResult> EncodeBitmapBytes(std::span<const uint8_t> file, std::span<uint32_t> texels,
                                       std::span<uint16_t> palette, int32_t& colourCount, int32_t format);

// The same, reading the file at path.
Result<EncodeResult> EncodeBitmap(const std::string& path, std::span<uint32_t> texels, std::span<uint16_t> palette,
                                  int32_t& colourCount, int32_t format);

}  // namespace visograft
