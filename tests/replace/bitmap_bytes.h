// Small Windows bitmaps built in code for the import tests, and the picture that the
// ImageMagick fixtures in fixtures/ hold (see fixtures/make_fixtures.sh).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace visograft::testing {

inline void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

inline void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  PutLe16(bytes, at, value & 0xFFFF);
  PutLe16(bytes, at + 2, value >> 16);
}

// The 54 bytes of headers, then afterHeader (a colour table, or colour masks), then the pixels,
// which start right after: the pixel-data offset is 54 + afterHeader.size().
inline std::vector<uint8_t> MakeBitmap(uint16_t bitsPerPixel, int32_t width, int32_t height,
                                       const std::vector<uint8_t>& afterHeader, const std::vector<uint8_t>& pixels,
                                       uint32_t compression = 0) {
  std::vector<uint8_t> file(54, 0);
  file[0] = 'B';
  file[1] = 'M';
  const uint32_t offset = 54 + uint32_t(afterHeader.size());
  PutLe32(file, 2, offset + uint32_t(pixels.size()));
  PutLe32(file, 10, offset);
  PutLe32(file, 14, 40);
  PutLe32(file, 18, uint32_t(width));
  PutLe32(file, 22, uint32_t(height));
  PutLe16(file, 26, 1);
  PutLe16(file, 28, bitsPerPixel);
  PutLe32(file, 30, compression);
  file.insert(file.end(), afterHeader.begin(), afterHeader.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

inline std::vector<uint8_t> Pixels16(const std::vector<uint16_t>& values) {
  std::vector<uint8_t> bytes(2 * values.size());
  for (size_t i = 0; i < values.size(); ++i) PutLe16(bytes, 2 * i, values[i]);
  return bytes;
}

// A colour table of entries given as 0xRRGGBB, each stored blue, green, red, 0.
inline std::vector<uint8_t> ColourTable(const std::vector<uint32_t>& colours) {
  std::vector<uint8_t> bytes;
  for (uint32_t rgb : colours) bytes.insert(bytes.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0});
  return bytes;
}

inline std::filesystem::path FixtureDir() {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures";
}

// The fixtures' picture as X1R5G5B5: cells of 4 x 4 pixels, y counted from the top row.
inline uint16_t FixtureColour(int x, int y, int colours) {
  const int c = (x / 4 + 8 * (y / 4)) % colours;
  return uint16_t((c % 32) << 10 | (4 + 8 * (c / 32)) << 5 | (3 * c) % 32);
}

}  // namespace visograft::testing
