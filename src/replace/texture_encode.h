// A picture's indices and palette put in a texture's place, laid out as the console holds them.
#pragma once

#include "common/result.h"
#include "pictures/texture_pixels.h"
#include "record/texture_record.h"

namespace visograft {

// Packs the indices into the record's texels (the first texel in the most significant bits of
// each word; a 4-bit texture keeps the low four bits of each index) and copies the record's
// paletteCount entries of the palette. Texel words up to width x height / 4 are rewritten, as
// the bitmap import does, so both imports leave the same bytes. Refuses a picture that is not
// the record's size or whose palette is short, leaving the record as it was.
Status PutTexturePixels(const TexturePixels& pixels, TextureRecord& record);

}  // namespace visograft
