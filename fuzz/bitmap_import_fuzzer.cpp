// Fuzzes the import of a bitmap offered for a face: the header checks of "Replace With Bitmap"
// and the encoder, on the file's bytes, for textures of every depth; and the picture reader that
// "replace --fit" takes bitmaps of any size and depth with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "common/byte_order.h"
#include "pictures/picture_file.h"
#include "replace/bitmap_import.h"
#include "replace/encode_bitmap.h"

namespace {

struct Shape {
  int32_t width, height, format, paletteCount;
};

// One texture of each kind the encoder lays out differently, and the largest.
constexpr std::array<Shape, 6> kShapes = {{
    {32, 32, 0xC8, 16}, {32, 32, 0x09, 256}, {48, 32, 0x69, 64}, {64, 64, 0x28, 16}, {128, 16, 0xA8, 16}, {8, 32, 0xA9, 256},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace visograft;
  const std::span<const uint8_t> file(data, size);
  const uint16_t width = LoadLe16(file, 18);
  // A top-down bitmap's height is negative; its rows count.
  const uint16_t height = uint16_t(std::abs(int16_t(LoadLe16(file, 22))));

  for (const Shape& shape : kShapes) {
    // Shapes of the bitmap's own size get past the size check to the encoder; the others
    // exercise the refusals.
    if (shape.width != width || shape.height != height) {
      if (&shape != &kShapes[0]) continue;
    }
    TextureRecord record;
    record.width = shape.width;
    record.height = shape.height;
    record.format = shape.format;
    record.paletteCount = shape.paletteCount;
    BitmapImport import = ImportBitmapForTexture(file, record);
    if (import.refusal) {
      if (import.refusal->text.empty()) std::abort();
      continue;
    }
    if (import.colourCount < 0 || import.colourCount > shape.paletteCount) std::abort();
  }

  // The encoder alone, whatever size the header claims.
  for (int32_t format : {0x09, 0x08}) {
    std::array<uint32_t, kTexelWords> texels{};
    std::array<uint16_t, kPaletteEntries> palette{};
    int32_t colourCount = -1;
    auto result = EncodeBitmapBytes(file, texels, palette, colourCount, format);
    if (result.ok() && result.value() == FaceBitmapResult::Ok && colourCount < 0) std::abort();
  }

  auto picture = DecodePictureFile(file);
  if (picture.ok() && picture.value().rgba.size() != size_t(picture.value().width) * picture.value().height * 4)
    std::abort();
  return 0;
}
