// A texture's texels and palette as a picture: one palette index per pixel. Every picture writer
// starts from here, so no writer decodes texels of its own.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.h"
#include "pictures/texture_pixels.h"
#include "record/texture_record.h"

namespace visograft {

// Refuses sizes beyond the 4096-pixel buffer, widths that do not fill whole texel words, and
// formats whose low four bits are neither 8 (4-bit texels) nor 9 (8-bit texels).
Result<TexturePixels> DecodeTexture(int32_t width, int32_t height, std::span<const uint32_t> texels,
                                    std::span<const uint16_t> palette, int32_t format, int32_t paletteCount = 0);
Result<TexturePixels> DecodeTexture(const TextureRecord& record);

}  // namespace visograft
