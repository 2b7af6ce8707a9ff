// Writes a texture as an indexed PNG that holds the texture's own palette, so that reading it back
// gives every index and palette entry, alpha bit included, exactly as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"
#include "pictures/texture_pixels.h"

namespace visograft {

// The whole file: bit depth 4 for a 4-bit texture and 8 for an 8-bit one; a palette of the
// texture's paletteCount entries (more when an index reaches beyond them), each 5-bit channel
// widened with Widen5To8; a tRNS chunk, alpha 0 or 255, when any of those entries has its alpha
// bit clear, except that a palette with its every alpha bit clear shows opaque: its tRNS chunk
// holds 255 for every entry. The rows are laid out so that the PNG shows the picture the texture's BMP shows:
// texel 0 at the bottom left.
Result<std::vector<uint8_t>> EncodeTexturePng(const TexturePixels& texture);

}  // namespace visograft
