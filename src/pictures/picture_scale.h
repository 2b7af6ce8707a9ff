// Scales a picture to another size with filters that suit each direction: area averaging when
// shrinking (every source pixel counts by the share of it an output pixel covers) and a Mitchell
// cubic when enlarging (smooth, with little of the ringing that would cost colours later).
#pragma once

#include <cstdint>

#include "pictures/rgba_image.h"

namespace visograft {

// Colours are blended weighted by their alpha, so that transparent pixels lend no colour to their
// neighbours. width and height must be at least 1; so must the picture's.
RgbaImage ScalePicture(const RgbaImage& picture, int32_t width, int32_t height);

}  // namespace visograft
