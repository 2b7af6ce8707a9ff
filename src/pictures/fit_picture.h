// "Replace With Picture": any picture scaled to a texture's size and reduced to its colour count.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "pictures/rgba_image.h"
#include "pictures/texture_pixels.h"

namespace visograft {

struct FitOptions {
  // Kept: the picture is scaled to fit inside the texture and centred, and the rest is filled by
  // stretching the picture's edge pixels outward. Not kept: the picture is stretched to fill it.
  bool keepAspect = true;
  bool dither = true;
};

// The texture's indices in texel order (the picture's bottom row first, as a bottom-up BMP stores
// them) and a palette of 16 or 256 entries whose first paletteCount are the colours used: at most
// the texture's paletteCount, capped at 16 for 4-bit and 256 for 8-bit textures. Alpha becomes the
// alpha bit from half opacity up. The same picture and options always give the same result.
Result<TexturePixels> FitPicture(const RgbaImage& picture, int32_t width, int32_t height, int bitsPerTexel,
                                 int32_t paletteCount, FitOptions options = {});

}  // namespace visograft
