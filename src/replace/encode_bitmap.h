// Turns a user's Windows bitmap (pictures/face_bitmap.h says which) into one texture's palette of
// RGBA5551 colours and its texel words, laid out as a TextureRecord holds them.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.h"
#include "pictures/face_bitmap.h"

namespace visograft {

// texels: at least 1024 words; palette: at least 256 entries. format: the texture's format code,
// whose texel depth (record/texel_depth.h) the texels are packed at.
// On Ok, colourCount is the number of palette entries the bitmap brings (it may exceed 256 for a
// colour table; only 256 are converted), the first of them are set and the other entries are 0.
// Fails with a sentence for bytes that cannot be used at all: a file too short for the header,
// pixels beyond its end, no colour table, more pixels than a texture holds, or a format with
// neither 8-bit nor 4-bit texels. Nothing is written unless the result is Ok.
Result<FaceBitmapResult> EncodeBitmapBytes(std::span<const uint8_t> file, std::span<uint32_t> texels,
                                           std::span<uint16_t> palette, int32_t& colourCount, int32_t format);

}  // namespace visograft
