// Writes a texture as an uncompressed 16-bit (X1R5G5B5) Windows bitmap, texel 0 as the first
// stored pixel: the format of the cache bitmaps and of "Save As Bitmap".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

inline constexpr uint32_t kBitmapHeaderBytes = 54;

// The whole file. Refuses sizes beyond the 4096-pixel buffer, widths that do not fill whole
// texel words, and formats whose low four bits are neither 8 nor 9.
Result<std::vector<uint8_t>> EncodeTextureBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel,
                                                 std::span<const uint32_t> texels,
                                                 std::span<const uint16_t> palette, int32_t format);

// Creates or replaces the file at path; a reader never sees it half-written.
Status WriteTextureBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel, std::span<const uint32_t> texels,
                          std::span<const uint16_t> palette, const std::string& path, int32_t format);

}  // namespace visograft
