/*
 * Turns a texture's packed texel words and palette into one palette index per pixel. It reads the
 * depth from the format, checks the size and the word count, copies the part of the palette that
 * depth uses, and unpacks the indices.
 */
#include "pictures/texture_decode.h"

#include <string>

#include "record/texel_depth.h"
#include "record/texel_words.h"

namespace visograft {

Result<TexturePixels> DecodeTexture(int32_t width, int32_t height, std::span<const uint32_t> texels,
                                    std::span<const uint16_t> palette, int32_t format, int32_t paletteCount) {
  using R = Result<TexturePixels>;
  const TexelDepth depth = FormatTexelDepth(format);
  if (depth == TexelDepth::None)
    return R::Fail("Texture format " + std::to_string(format) + " has no 4-bit or 8-bit texels.");
  // The 64-bit product keeps a size like 100000 x 100000 from wrapping before it is compared.
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxBitmapPixels)
    return R::Fail("A texture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " does not fit the 4096-pixel bitmap buffer.");
  const int bits = TexelBits(depth);
  const uint32_t pixels = uint32_t(width) * uint32_t(height);
  const uint32_t texelsPerWord = 32 / uint32_t(bits);
  if (pixels % texelsPerWord != 0 || pixels / texelsPerWord > texels.size() || palette.size() < kPaletteEntries)
    return R::Fail("A texture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " does not fill whole texel words.");

  TexturePixels picture;
  picture.width = width;
  picture.height = height;
  picture.bitsPerTexel = bits;
  picture.paletteCount = paletteCount;
  // Keeps only the first 16 or 256 entries, as the depth says.
  picture.palette.assign(palette.begin(), palette.begin() + (size_t(1) << bits));
  picture.indices.resize(pixels);
  UnpackTexels(texels, bits, picture.indices);
  return picture;
}

Result<TexturePixels> DecodeTexture(const TextureRecord& record) {
  return DecodeTexture(record.width, record.height, record.texels, record.palette, record.format, record.paletteCount);
}

}  // namespace visograft
