#include "pictures/texture_bitmap.h"

#include "common/file_io.h"
#include "textures/texture_record.h"

namespace visograft {

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = uint8_t(value);
  out[at + 1] = uint8_t(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

}  // namespace

Result<std::vector<uint8_t>> EncodeTextureBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel,
                                                 std::span<const uint32_t> texels,
                                                 std::span<const uint16_t> palette, int32_t format) {
  using R = Result<std::vector<uint8_t>>;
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

  std::vector<uint8_t> out(kBitmapHeaderBytes + 2 * size_t(pixels));
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, uint32_t(out.size()));
  Put32(out, 10, kBitmapHeaderBytes);
  Put32(out, 14, 40);
  Put32(out, 18, uint32_t(width));
  Put32(out, 22, uint32_t(height));
  Put16(out, 26, 1);
  Put16(out, 28, bitsPerPixel);
  Put32(out, 34, 2 * pixels);
  Put32(out, 38, 2834);
  Put32(out, 42, 2834);

  // RGBA5551 to X1R5G5B5: the alpha bit falls off the right.
  size_t at = kBitmapHeaderBytes;
  for (uint32_t t = 0; t < pixels; t += texelsPerWord) {
    uint32_t word = texels[t / texelsPerWord];
    uint32_t bits = 32 / texelsPerWord;
    for (uint32_t k = 0; k < texelsPerWord; ++k) {
      uint32_t index = (word >> (32 - bits * (k + 1))) & ((1u << bits) - 1);
      Put16(out, at, uint16_t(palette[index] >> 1));
      at += 2;
    }
  }
  return out;
}

Status WriteTextureBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel, std::span<const uint32_t> texels,
                          std::span<const uint16_t> palette, const std::string& path, int32_t format) {
  auto bytes = EncodeTextureBitmap(width, height, bitsPerPixel, texels, palette, format);
  if (!bytes) return Status::Fail(bytes.message());
  return WriteFileAtomically(path, bytes.value());
}

}  // namespace visograft
