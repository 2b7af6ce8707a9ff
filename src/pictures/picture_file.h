// A picture file of any kind PictureFormats() lists and of any size, as 8-bit RGBA, for fitting
// to a face: what "replace --fit" and the window's "Replace With Picture..." both read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"
#include "pictures/rgba_image.h"

namespace visograft {

// The most of a picture file that is read: far beyond any photo a modder would fit to a face.
inline constexpr size_t kPictureReadLimit = size_t(64) << 20;

// The kind is known by the file's first bytes, whatever its name. Refuses, with a sentence, a file
// of no kind listed or one its kind cannot read.
Result<RgbaImage> DecodePictureFile(std::span<const uint8_t> file);

// The same for the file at path, read up to kPictureReadLimit; a refusal's sentence names the
// file, ready to be shown.
Result<RgbaImage> ReadPictureFile(const std::string& path);

}  // namespace visograft
