#include "pictures/texture_decode.h"

#include <string>

namespace visograft {

Result<TexturePixels> DecodeTexture(int32_t width, int32_t height, std::span<const uint32_t> texels,
                                    std::span<const uint16_t> palette, int32_t format, int32_t paletteCount) {
  using R = Result<TexturePixels>;
  const int depth = format & 0x0F;
  if (depth != 8 && depth != 9)
    return R::Fail("Texture format " + std::to_string(format) + " has no 4-bit or 8-bit texels.");
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels)
    return R::Fail("A texture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " does not fit the 4096-pixel bitmap buffer.");
  const uint32_t pixels = uint32_t(width) * uint32_t(height);
  const uint32_t texelsPerWord = depth == 9 ? 4 : 8;
  if (pixels % texelsPerWord != 0 || pixels / texelsPerWord > texels.size() || palette.size() < kPaletteEntries)
    return R::Fail("A texture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " does not fill whole texel words.");

  TexturePixels picture;
  picture.width = width;
  picture.height = height;
  picture.bitsPerTexel = depth == 9 ? 8 : 4;
  picture.paletteCount = paletteCount;
  picture.palette.assign(palette.begin(), palette.begin() + (depth == 9 ? 256 : 16));
  picture.indices.resize(pixels);
  const uint32_t bits = 32 / texelsPerWord;
  const uint32_t mask = (1u << bits) - 1;
  // Texel 0 is in the word's top bits.
  for (uint32_t t = 0; t < pixels; t += texelsPerWord) {
    const uint32_t word = texels[t / texelsPerWord];
    for (uint32_t k = 0; k < texelsPerWord; ++k) picture.indices[t + k] = uint8_t((word >> (32 - bits * (k + 1))) & mask);
  }
  return picture;
}

Result<TexturePixels> DecodeTexture(const TextureRecord& record) {
  return DecodeTexture(record.width, record.height, record.texels, record.palette, record.format, record.paletteCount);
}

}  // namespace visograft
