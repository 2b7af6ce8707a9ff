/*
 * Turns a texture into the bytes of a 16-bit bitmap. EncodeTextureBitmap decodes the texels
 * through DecodeTexture, EncodeBitmap16 writes the headers and then two bytes per palette index,
 * and WriteTextureBitmap hands the bytes to WriteFileAtomically. Pixels are stored in texel order.
 */
#include "pictures/texture_bitmap.h"

#include <iterator>

#include "common/byte_order.h"
#include "common/file_io.h"
#include "pictures/texture_decode.h"

namespace visograft {

std::vector<uint8_t> EncodeBitmap16(const TexturePixels& pixels, uint16_t bitsPerPixel) {
  const uint32_t count = uint32_t(pixels.indices.size());
  // Headers plus two bytes per index: a 64 x 64 texture has 4096 indices, so 8192 pixel bytes
  // follow the headers.
  std::vector<uint8_t> out(kBitmapHeaderBytes + 2 * size_t(count));
  StoreFileHeader(out.data(), uint32_t(out.size()), kBitmapHeaderBytes);
  BitmapInfoHeader header;
  header.biSize = kInfoHeaderBytes;
  header.biWidth = pixels.width;
  // A positive height marks the rows as bottom-up, so texel 0, stored first, shows at the bottom
  // left.
  header.biHeight = pixels.height;
  header.biPlanes = 1;
  header.biBitCount = bitsPerPixel;
  header.biSizeImage = 2 * count;
  header.biXPelsPerMeter = 2834;  // 72 dots per inch
  header.biYPelsPerMeter = 2834;
  StoreInfoHeader(out.data() + kFileHeaderBytes, header);

  // RGBA5551 to X1R5G5B5: the alpha bit falls off the right. An index beyond the palette is black.
  uint16_t colours[256] = {};
  // Shifting right by one drops the alpha bit and moves red, green and blue down to bits 10-14,
  // 5-9 and 0-4, with bit 15 clear. At most 256 entries are copied, and entries the palette lacks
  // stay 0.
  for (size_t i = 0; i < pixels.palette.size() && i < std::size(colours); ++i) colours[i] = uint16_t(pixels.palette[i] >> 1);
  uint8_t* at = out.data() + kBitmapHeaderBytes;
  for (uint8_t index : pixels.indices) {
    // An index is a uint8_t, so it always falls within the 256-entry table.
    StoreLe16(at, colours[index]);
    at += 2;
  }
  return out;
}

Result<std::vector<uint8_t>> EncodeTextureBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel,
                                                 std::span<const uint32_t> texels,
                                                 std::span<const uint16_t> palette, int32_t format) {
  auto pixels = DecodeTexture(width, height, texels, palette, format);
  if (!pixels) return Status::Fail(pixels.message());
  return EncodeBitmap16(pixels.value(), bitsPerPixel);
}

Status WriteTextureBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel, std::span<const uint32_t> texels,
                          std::span<const uint16_t> palette, const std::string& path, int32_t format) {
  auto bytes = EncodeTextureBitmap(width, height, bitsPerPixel, texels, palette, format);
  if (!bytes) return Status::Fail(bytes.message());
  return WriteFileAtomically(path, bytes.value());
}

}  // namespace visograft
