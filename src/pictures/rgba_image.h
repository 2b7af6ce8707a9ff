// A picture as most files and toolkits hand it over: 8-bit red, green, blue and alpha per pixel,
// top row first. The exchange type between picture readers and the fit.
#pragma once

#include <cstdint>
#include <vector>

namespace visograft {

struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom, no padding
};

// An 8-bit colour as the console's RGBA5551: each channel keeps its top five bits, and the alpha
// bit is set from half opacity up. Widen5To8 then gives back a channel that was widened from five bits.
inline uint16_t PackRgba5551(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  return uint16_t((red >> 3) << 11 | (green >> 3) << 6 | (blue >> 3) << 1 | (alpha >= 128 ? 1 : 0));
}

}  // namespace visograft
