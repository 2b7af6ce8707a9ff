// Draws a cartoon face as palette indices, so that sample save states show faces a person
// recognises in the thumbnails.
#pragma once

#include <cstdint>
#include <vector>

namespace visograft {

struct FacePicture {
  std::vector<uint8_t> indices;   // width x height, texel row 0 first
  std::vector<uint16_t> palette;  // RGBA5551, as many entries as asked for
};

// Texel row 0 is the bottom row of the picture, as a bitmap of the texture shows it.
// paletteSize is 16 or more; seed varies skin, hair, eyes, mouth and background.
FacePicture PaintFace(int width, int height, int paletteSize, uint64_t seed);

}  // namespace visograft
