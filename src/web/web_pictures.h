// The pictures the page draws of a face: the face at its own size as its bitmap shows it, and
// the 64 x 64 thumbnail cell on black of the window's list.
#pragma once

#include <cstdint>
#include <span>

#include "pictures/rgba_image.h"
#include "pictures/texture_pixels.h"

namespace visograft {

inline constexpr int kThumbnailSide = 64;
inline constexpr size_t kThumbnailBytes = size_t(kThumbnailSide) * kThumbnailSide * 4;

// Texel 0 at the bottom left, each colour's 5-bit channels widened, every pixel opaque: the
// picture a face's bitmap shows (its alpha bit falls off in the bitmap, too).
RgbaImage FaceImage(const TexturePixels& pixels);

// Fills cell (kThumbnailBytes) with the list's thumbnail of face: a larger picture scaled down to
// fit, proportions kept, rows and columns dropped rather than blended; a smaller one centred on
// black.
void DrawThumbnail(const RgbaImage& face, std::span<uint8_t> cell);

}  // namespace visograft
