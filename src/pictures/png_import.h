// "Replace With Bitmap" for a PNG: the same checks and messages as for a bitmap, and an exact
// import of a PNG whose palette fits the texture, so that a face saved as PNG comes back unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pictures/texture_pixels.h"

namespace visograft {

// What the user is told when a picture may not replace a texture.
struct PictureRefusal {
  std::string text;                    // may hold "\r\n" line breaks
  std::optional<std::string> caption;  // none: the application's name stands as caption
};

struct PictureImport {
  std::optional<PictureRefusal> refusal;  // set: the texture must stay as it is
  // Without a refusal: the texture's indices in texel order, and a palette of 16 or 256 entries
  // whose first paletteCount (the colours the picture brings) are set, the others 0.
  TexturePixels pixels;
};

// Checks the picture's size against width x height, then its colours against paletteCount.
// An indexed PNG whose used indices fit the palette keeps its indices and palette as they are
// (8-bit channels back to 5 bits with >> 3, alpha bit from alpha >= 128; every alpha bit clear
// when a tRNS chunk leaves every entry opaque, as the writer marks such a palette). Any other
// PNG gets a palette of its distinct RGBA5551 colours in the order the texels first use them.
PictureImport ImportPngForTexture(std::span<const uint8_t> file, int32_t width, int32_t height, int bitsPerTexel,
                                  int32_t paletteCount);

}  // namespace visograft
