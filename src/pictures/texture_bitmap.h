// Writes a texture as an uncompressed 16-bit (X1R5G5B5) Windows bitmap, texel 0 as the first
// stored pixel: the format of the cache bitmaps and of "Save As Bitmap".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "pictures/bmp_headers.h"
#include "pictures/texture_pixels.h"

namespace visograft {

// The whole file of a decoded texture. bitsPerPixel is what the header says; every pixel takes
// two bytes.
std::vector<uint8_t> EncodeBitmap16(const TexturePixels& pixels, uint16_t bitsPerPixel = 16);

// Decodes the texels (texture_decode.h, which says what is refused) and encodes the result.
Result<std::vector<uint8_t>> EncodeTextureBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel,
                                                 std::span<const uint32_t> texels,
                                                 std::span<const uint16_t> palette, int32_t format);
// Creates or replaces the file at path; a reader never sees it half-written.
Status WriteTextureBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel, std::span<const uint32_t> texels,
                          std::span<const uint16_t> palette, const std::string& path, int32_t format);

}  // namespace visograft
