// A picture file of any size as 8-bit RGBA, for fitting to a texture: a PNG of any colour type,
// or a Windows bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel (plain, run-length or bit fields,
// bottom-up or top-down).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result.h"
#include "pictures/rgba_image.h"

namespace visograft {

// The most of a picture file that is read: far beyond any photo a modder would fit to a face.
inline constexpr size_t kPictureReadLimit = size_t(64) << 20;

// Bitmap pixels are opaque; only a PNG brings alpha. Refuses, with a sentence, anything else.
Result<RgbaImage> DecodePictureFile(std::span<const uint8_t> file);

}  // namespace visograft
