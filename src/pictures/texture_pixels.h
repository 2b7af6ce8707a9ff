// A texture as a picture: one palette index per pixel and the texture's own palette. Decoding a
// texture gives this; every picture writer (BMP, PNG) takes it, and every picture reader that
// imports a face gives it back.
#pragma once

#include <cstdint>
#include <vector>

namespace visograft {

struct TexturePixels {
  int32_t width = 0;
  int32_t height = 0;
  int bitsPerTexel = 8;          // 4 or 8
  // width * height indices in texel order: index 0 is texel 0, rows follow one another as the
  // texture stores them (a bottom-up BMP shows texel 0 at its bottom left).
  std::vector<uint8_t> indices;
  // RGBA5551 as the console holds them: 16 entries for a 4-bit texture, 256 for an 8-bit one.
  std::vector<uint16_t> palette;
  int32_t paletteCount = 0;      // the entries the texture's descriptor says it uses
};

// A 5-bit channel widened to 8 bits, so that 0 stays 0 and 31 becomes 255.
inline uint8_t Widen5To8(uint16_t channel) { return uint8_t((channel << 3) | (channel >> 2)); }

// The channels of an RGBA5551 entry: red in bits 11-15, green 6-10, blue 1-5, alpha bit 0.
inline uint8_t Red5(uint16_t entry) { return uint8_t((entry >> 11) & 0x1F); }
inline uint8_t Green5(uint16_t entry) { return uint8_t((entry >> 6) & 0x1F); }
inline uint8_t Blue5(uint16_t entry) { return uint8_t((entry >> 1) & 0x1F); }
inline bool Opaque(uint16_t entry) { return (entry & 1) != 0; }

}  // namespace visograft
