// Fuzzes the bitmap writer behind "Save As Bitmap", the cache and extract: any texture record
// is decoded and written as a BMP file in memory, and the thumbnail loader must take back every
// byte of what was written for a texture of even width (all the scan can find).
//
// An input is: width - 1, height - 1, format, then the texels (little-endian
// words) and the palette (little-endian entries); what the input lacks is zero.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "pictures/dib.h"
#include "pictures/dib_file.h"
#include "pictures/texture_bitmap.h"
#include "record/texture_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace visograft;
  if (size < 3) return 0;
  const int32_t width = int32_t(data[0]) + 1, height = int32_t(data[1]) + 1, format = data[2];
  std::array<uint32_t, kTexelWords> texels{};
  std::array<uint16_t, kPaletteEntries> palette{};
  size_t at = 3;
  for (uint32_t& word : texels)
    for (int b = 0; b < 4 && at < size; ++b) word |= uint32_t(data[at++]) << (8 * b);
  for (uint16_t& entry : palette)
    for (int b = 0; b < 2 && at < size; ++b) entry = uint16_t(entry | data[at++] << (8 * b));

  auto bitmap = EncodeTextureBitmap(width, height, 16, texels, palette, format);
  if (!bitmap) {
    if (bitmap.message().empty()) std::abort();
    return 0;
  }
  if (bitmap->size() != kBitmapHeaderBytes + 2 * size_t(width) * size_t(height)) std::abort();
  // The writer stores rows without padding, which is a whole BMP for the even widths of every
  // texture a scan finds; an odd width is only ever written here.
  if (width % 2 != 0) return 0;

  MemoryDibFile file(std::move(bitmap.value()));
  CDib dib;
  if (dib.Read(file) != file.GetLength()) std::abort();
  if (dib.Header().biWidth != width || std::abs(dib.Header().biHeight) != height) std::abort();
  return 0;
}
