// PNG files offered for a face or a fit: any bytes must give a picture or a refusal, never a crash,
// a leak or an out-of-bounds access. The limits are lower than the defaults so that each run stays
// fast; the code paths are the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pictures/png_import.h"
#include "pictures/png_reader.h"

using namespace visograft;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  auto decoded = DecodePng(file, PngLimits{1024, 1024, 1u << 18});
  if (decoded.ok()) {
    const size_t pixels = size_t(decoded->rgba.width) * size_t(decoded->rgba.height);
    if (decoded->rgba.rgba.size() != 4 * pixels) std::abort();
    if (decoded->indexed) {
      if (decoded->indexed->indices.size() != pixels) std::abort();
      for (uint8_t index : decoded->indexed->indices)
        if (index >= decoded->indexed->palette.size()) std::abort();
    }
  }
  for (int bits : {4, 8}) {
    PictureImport import = ImportPngForTexture(file, 16, 16, bits, bits == 4 ? 16 : 256);
    if (!import.refusal) {
      if (import.pixels.indices.size() != 256) std::abort();
      for (uint8_t index : import.pixels.indices)
        if (index >= import.pixels.paletteCount) std::abort();
    }
  }
  return 0;
}
